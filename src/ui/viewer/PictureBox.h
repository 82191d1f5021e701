#pragma once

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace veltrin::ui {

// A picture box: a fixed-size drawing surface with a persistent image of its
// pixel size, cleared to a background colour. Colours are packed
// (red in the low byte), as the engine writes them.
class PictureBox : public QWidget {
public:
    PictureBox(QColor background, QWidget* parent);

    // Gives the surface exactly the widget's current pixel size, cleared.
    void ResizeSurface();
    void Clear();
    void Fill(std::uint32_t packed);
    // Rows y0..y1 (inclusive, clipped) across the whole width.
    void FillRows(int y0, int y1, std::uint32_t packed);
    std::uint32_t PixelAt(int x, int y) const;  // clamped into the surface

    const QImage& Image() const { return image_; }
    QColor Background() const { return background_; }

    // Pointer moves (in pixels) and clicks (press and release inside).
    std::function<void(QPointF)> onMouseMove;
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QColor background_;
    QImage image_;
    bool pressed_ = false;
};

// A label that acts as a web link: blue and underlined, a hand pointer, red
// while pressed. A click (or Enter/Space with the focus) runs onClick.
class LinkLabel : public QLabel {
public:
    LinkLabel(const QString& text, QWidget* parent);
    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void SetTextColor(const QColor& c);
    bool pressed_ = false;
};

}  // namespace veltrin::ui
