#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>

#include "picture/PictureFile.h"
#include "platform/Services.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace veltrin::ui {

class ProgressPanel;

// Export Picture: the size (presets or free, the aspect kept unless
// unlocked), the format and the file; then the export on a thread of its
// own with its progress, Cancel, and the elapsed time at the end. The main
// window stays usable meanwhile: the export has its own copy of the view.
class ExportDialog : public QDialog {
    Q_OBJECT
public:
    ExportDialog(QWidget* parent, platform::Services services, const QString& folder);
    ~ExportDialog() override;  // cancels a running export and waits for it

    // The picture to export at the size chosen; the presets follow its size.
    void SetPicture(const picture::PictureParams& p);
    bool Running() const { return worker_ != nullptr; }

    void StartExport();
    void CancelExport();

signals:
    // An export has started or is over: the window's commands that are
    // refused while one runs are told.
    void RunningChanged();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void OnPreset(int index);
    void OnWidth(int w);
    void OnHeight(int h);
    void OnFormat(int index);
    void Browse();
    void Poll();
    void Finish();
    picture::PictureFormat Format() const;

    platform::Services services_;
    platform::FileDialogState fileDialog_;
    picture::PictureParams params_;
    QComboBox* preset_ = nullptr;
    QSpinBox* width_ = nullptr;
    QSpinBox* height_ = nullptr;
    QCheckBox* keepAspect_ = nullptr;
    QComboBox* format_ = nullptr;
    QLineEdit* file_ = nullptr;
    QPushButton* browse_ = nullptr;
    ProgressPanel* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* go_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool syncing_ = false;

    // The running export.
    struct Job {
        picture::PictureParams params;
        std::string path;
        picture::PictureFormat format = picture::PictureFormat::Png;
        std::atomic<bool> cancel{false};
        std::atomic<long long> rows{0};
        std::atomic<bool> done{false};
        picture::ExportResult result;
    };
    std::unique_ptr<Job> job_;
    std::unique_ptr<std::thread> worker_;
    QString jobPath_;
    double started_ = 0;
    QTimer poll_;
};

}  // namespace veltrin::ui
