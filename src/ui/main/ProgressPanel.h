#pragma once

#include <QString>
#include <QWidget>

namespace veltrin::ui {

// A sunken panel with a filled percentage bar and a caption. It repaints
// only when what it shows changes, and never synchronously.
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
    int value_ = 0;
    QString caption_;
};

}  // namespace veltrin::ui
