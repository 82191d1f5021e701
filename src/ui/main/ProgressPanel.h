#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

namespace veltrin::ui {

// A sunken panel with a filled percentage bar and a caption. It repaints
// only when what it shows changes, never synchronously, and at most about
// 60 times a second however fast its value moves.
class ProgressPanel : public QWidget {
    Q_OBJECT
public:
    explicit ProgressPanel(QWidget* parent = nullptr);

    void SetValue(int percent);
    int Value() const { return value_; }
    void SetCaption(const QString& caption);
    QString Caption() const { return caption_; }
    void SetBoldCaption(bool bold);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void ScheduleRepaint();

    int value_ = 0;
    QString caption_;
    QTimer repaintTimer_;
};

}  // namespace veltrin::ui
