#pragma once

#include <QImage>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace veltrin::ui {

// What the zoom needs from the render window's mouse. Buttons follow the
// classic numbering: 1 left, 2 right, 4 middle (added for several held).
class RenderMouseHandler {
public:
    virtual ~RenderMouseHandler() = default;
    virtual void RenderMouseDown(int button, float x, float y) = 0;
    virtual void RenderMouseMove(int buttons, float x, float y) = 0;
    virtual void RenderMouseUp(int button, float x, float y) = 0;
};

// What exploring needs from the render window's mouse, beside the zoom.
class RenderExploreHandler {
public:
    virtual ~RenderExploreHandler() = default;
    // The wheel turned by delta eighths of a degree (positive away from the
    // user) with the pointer at (x, y).
    virtual void RenderWheel(int delta, float x, float y) = 0;
    // A Ctrl+left press at (x, y); true when it was taken, and then neither
    // it nor its drag and release reach the zoom.
    virtual bool RenderPick(float x, float y) = 0;
};

// The render window: a fixed-size drawing surface whose persistent image
// holds the picture, one image pixel per logical pixel.
class RenderWindow : public QWidget {
    Q_OBJECT
public:
    explicit RenderWindow(QWidget* parent = nullptr);

    // Called when the user closes the window; it is only hidden, never
    // destroyed under a render loop.
    std::function<void()> onClosed;

    void SetMouseHandler(RenderMouseHandler* h) { mouse_ = h; }
    void SetExploreHandler(RenderExploreHandler* h) { explore_ = h; }

    // Gives the surface a client area of exactly width x height pixels,
    // cleared to black.
    void PrepareSurface(int width, int height);
    void ClearSurface();

    // Packed colours (red in the low byte) straight into the scan line.
    void SetPixels(int y, int x0, const std::uint32_t* packed, int n);
    std::uint32_t PixelAt(int x, int y) const;

    // Box outline between two corners, both inclusive, drawn in the invert
    // mode with the white foreground: drawing it twice restores the pixels.
    void InvertBox(float x1, float y1, float x2, float y2);

    const QImage& Image() const { return image_; }
    // Whether any render has set a pixel of the surface yet.
    bool HasDrawn() const { return drawn_; }
    int SurfaceWidth() const { return image_.width(); }
    int SurfaceHeight() const { return image_.height(); }

    // Repaints what was drawn since the last repaint now.
    void FlushRepaint();

protected:
    void paintEvent(QPaintEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;

private:
    void MarkDirty(const QRect& r);

    RenderMouseHandler* mouse_ = nullptr;
    RenderExploreHandler* explore_ = nullptr;
    bool picking_ = false;  // a taken Ctrl+left press whose release is still to come
    QImage image_;
    bool drawn_ = false;
    QRect dirty_;
    QTimer repaintTimer_;
};

}  // namespace veltrin::ui
