#pragma once

#include <QDialog>
#include <QSize>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "picture/PictureFile.h"
#include "picture/StagedProgress.h"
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
// The export keeps the shape of the window's pixels: at another aspect the
// view is widened along one axis around its centre; the multiples of the
// window's size keep its view exactly.
class ExportDialog : public QDialog {
    Q_OBJECT
public:
    ExportDialog(QWidget* parent, platform::Services services, const QString& folder);
    ~ExportDialog() override;  // cancels a running export and waits for it

    // The picture to export at the size chosen; the presets follow its size.
    void SetPicture(const picture::PictureParams& p);
    // Where the window's picture is read when an export starts, so that a
    // dialog left open exports what the window shows then.
    void SetSource(std::function<picture::PictureParams()> source) { source_ = std::move(source); }
    bool Running() const { return worker_ != nullptr; }
    // The size of the window's picture the presets are made from.
    QSize PictureSize() const { return {params_.width, params_.height}; }

    void StartExport();
    void CancelExport();

signals:
    // An export has started or is over: the window's commands that are
    // refused while one runs are told.
    void RunningChanged();
    // Emitted on the worker's thread when the export has ended; queued to
    // Finish on the dialog's.
    void WorkerEnded();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void OnPreset(int index);
    // A side typed: the other follows with the aspect kept.
    void OnSide(QSpinBox* typed, QSpinBox* other, int value);
    void OnFormat(int index);
    void Browse();
    void ShowProgress();
    void Finish();
    // The settings are locked while an export runs.
    void SetSettingsEnabled(bool on);
    // The name in the field with the chosen format's ending.
    QString NameForFormat(QString name) const;
    picture::PictureFormat Format() const;

    platform::Services services_;
    platform::FileDialogState fileDialog_;
    picture::PictureParams params_;
    QComboBox* preset_ = nullptr;
    QSpinBox* width_ = nullptr;
    QSpinBox* height_ = nullptr;
    QCheckBox* keepAspect_ = nullptr;
    QComboBox* format_ = nullptr;
    QComboBox* samples_ = nullptr;  // N x N samples a pixel
    QLineEdit* file_ = nullptr;
    QPushButton* browse_ = nullptr;
    ProgressPanel* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* go_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool syncing_ = false;
    // The size is a multiple of the window's, chosen from the presets: the
    // view is kept exactly.
    bool multiple_ = true;
    // The name the save dialog of Browse asked about replacing.
    QString confirmed_;
    std::function<picture::PictureParams()> source_;

    // The running export.
    struct Job {
        picture::PictureParams params;
        std::string path;
        picture::PictureFormat format = picture::PictureFormat::Png;
        std::atomic<bool> cancel{false};
        std::atomic<long long> rows{0};
        // A deep view's stage before its rows, and its fraction.
        std::atomic<int> stage{static_cast<int>(DeepStage::Pixels)};
        std::atomic<double> fraction{0};
        picture::ExportResult result;  // read once the worker has ended
    };
    std::unique_ptr<Job> job_;
    std::unique_ptr<std::thread> worker_;
    QString jobPath_;
    double started_ = 0;
    QTimer progressTimer_;  // the progress only: the worker's queued call ends the export
    picture::StagedProgress staged_;
};

}  // namespace veltrin::ui
