#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "picture/PictureParams.h"
#include "platform/Services.h"
#include "video/DiveVideo.h"
#include "video/VideoFile.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace veltrin::ui {

class ProgressPanel;

// Zoom Video: a dive from a start radius into the window's view, made by
// the same steps as the --video command on a thread of its own, with the
// stage, the time left and the last frame made. Its work folder sits beside
// the video: Cancel keeps it, and Start with the same settings resumes.
class VideoDialog : public QDialog {
    Q_OBJECT
public:
    VideoDialog(QWidget* parent, platform::Services services, const QString& folder);
    ~VideoDialog() override;  // cancels a running video and waits for it

    // Where the window's picture is read when the dialog is shown and when
    // a video starts: its view is the dive's target.
    void SetSource(std::function<picture::PictureParams()> source) { source_ = std::move(source); }
    bool Running() const { return worker_ != nullptr; }

    void StartVideo();
    void CancelVideo();
    // The length, strips and disk line from the fields as they are.
    void UpdateSummary();
    // Called on the worker's thread with every step, before the dialog
    // shows it: lets a test act at a given stage.
    void SetProgressHook(video::DiveProgressFn hook) { progressHook_ = std::move(hook); }

signals:
    void RunningChanged();
    // Emitted on the worker's thread when the video has ended; queued to
    // Finish on the dialog's.
    void WorkerEnded();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void OnPreset(int index);
    void OnFormat(int index);
    void Browse();
    void ShowProgress();
    void Finish();
    void SetSettingsEnabled(bool on);
    video::VideoFormat Format() const;
    QString NameForFormat(QString name) const;
    // The dive the fields and the window's view make, or why there is none.
    std::optional<video::DiveVideoJob> Settings(QString& why) const;

    platform::Services services_;
    platform::FileDialogState fileDialog_;
    std::function<picture::PictureParams()> source_;
    video::DiveProgressFn progressHook_;
    QLineEdit* start_ = nullptr;
    QComboBox* preset_ = nullptr;
    QSpinBox* width_ = nullptr;
    QSpinBox* height_ = nullptr;
    QSpinBox* fps_ = nullptr;
    QDoubleSpinBox* speed_ = nullptr;
    QSpinBox* samples_ = nullptr;
    QComboBox* format_ = nullptr;
    QLineEdit* file_ = nullptr;
    QPushButton* browse_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* stage_ = nullptr;
    ProgressPanel* progress_ = nullptr;
    QLabel* preview_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* go_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool syncing_ = false;
    QString confirmed_;  // the name the save dialog asked about replacing
    bool startOver_ = false;  // the next Start removes another dive's work first

    struct Job {
        video::DiveVideoJob job;
        std::atomic<bool> cancel{false};
        std::mutex lock;  // guards what follows until the worker has ended
        video::DiveProgress progress;
        bool progressed = false;
        QImage frame;
        bool newFrame = false;
        QString note;
        video::DiveVideoResult result;  // read once the worker has ended
    };
    std::unique_ptr<Job> job_;
    std::unique_ptr<std::thread> worker_;
    QString jobPath_;
    QTimer progressTimer_;
};

}  // namespace veltrin::ui
