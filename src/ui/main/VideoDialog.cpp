/*
 * Turns the form's fields and the window's current picture into a dive video, and shows the video
 * being made. The summary line and the start both get their job from Settings, so they apply the
 * same checks. StartVideo hands the job to a worker thread, whose callbacks leave steps, notes and
 * a small frame in the shared Job under its lock; a timer on the dialog's thread copies them into
 * the widgets. When the worker ends, a queued signal runs Finish, which joins the thread before it
 * reads the result. A non-null worker_ is what counts as running, so Finish resets it before
 * anything that may start again.
 */
#include "ui/main/VideoDialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <cmath>
#include <cstdio>

#include "engine/Location.h"
#include "platform/Widgets.h"
#include "texts/DiveTexts.h"
#include "texts/Texts.h"
#include "ui/main/ProgressPanel.h"
#include "video/VideoFile.h"

namespace veltrin::ui {

using platform::Named;
using platform::T;

namespace {
constexpr QSize kPresets[] = {{640, 360}, {1280, 720}, {1920, 1080}, {3840, 2160}};
// The format box's index picks from this table, from kEndings and from the texts' names and
// filters, so all of them must keep one order.
constexpr video::VideoFormat kFormats[] = {video::VideoFormat::Mp4, video::VideoFormat::Mkv, video::VideoFormat::Webm,
                                           video::VideoFormat::Folder};
// The folder format's empty ending matches every name, so loops over this table have to skip it.
constexpr const char* kEndings[] = {".mp4", ".mkv", ".webm", ""};
constexpr int kPreviewWidth = 160;

// Rounds to the nearest second and shows negative times as 0: 3661.6 becomes 3662, which is
// 1:01:02. Hours are neither padded nor wrapped at 24.
QString Clock(double seconds) {
    const long long s = static_cast<long long>(std::max(0.0, seconds) + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return QString::fromLatin1(text);
}

QString Bytes(std::int64_t b) {
    return QLocale().formattedDataSize(b, 1, QLocale::DataSizeSIFormat);
}

// A name with any of the video endings taken off.
QString Bare(QString name) {
    while (name.size() > 1 && name.endsWith(QLatin1Char('/'))) name.chop(1);
    // At most one ending comes off, whatever its case: "a.mp4.mkv" gives "a.mp4". The slashes went
    // first, so "dive.mp4/" gives "dive".
    for (const char* e : kEndings) {
        const QString ending = QString::fromLatin1(e);
        if (!ending.isEmpty() && name.endsWith(ending, Qt::CaseInsensitive)) return name.chopped(ending.size());
    }
    return name;
}
}  // namespace

VideoDialog::VideoDialog(QWidget* parent, platform::Services services, const QString& folder)
    : QDialog(parent), services_(services) {
    setObjectName(QStringLiteral("VideoDialog"));
    setWindowTitle(T(texts::kVideoTitle));
    setAccessibleName(T(texts::kVideoTitle));
    setFont(platform::ProgramFont(9));
    setModal(false);

    auto* grid = new QGridLayout(this);
    auto label = [&](const char* text, QWidget* buddy, int row) {
        auto* l = new QLabel(T(text), this);
        l->setBuddy(buddy);
        grid->addWidget(l, row, 0);
    };
    start_ = Named(new QLineEdit(QStringLiteral("2"), this), "videoStart", T(texts::kVideoStartRadius));
    preset_ = Named(new QComboBox(this), "videoPreset", T(texts::kVideoSize));
    for (QSize s : kPresets) preset_->addItem(T(texts::kExportPresetSize).arg(s.width()).arg(s.height()), s);
    // The invalid size marks the entry for typed sizes; OnPreset leaves the fields alone when it
    // meets it. It must stay last, because a change of width or height selects the last entry.
    preset_->addItem(T(texts::kVideoSizeTyped), QSize());
    width_ = Named(new QSpinBox(this), "videoWidth", T(texts::kVideoWidth));
    height_ = Named(new QSpinBox(this), "videoHeight", T(texts::kVideoHeight));
    width_->setRange(video::kMinSide, video::kMaxWidth);
    height_->setRange(video::kMinSide, video::kMaxHeight);
    for (QSpinBox* s : {width_, height_}) s->setSingleStep(2);
    fps_ = Named(new QSpinBox(this), "videoFps", T(texts::kVideoFps));
    fps_->setRange(1, video::kMaxFps);
    fps_->setValue(60);
    speed_ = Named(new QDoubleSpinBox(this), "videoSpeed", T(texts::kVideoSpeed));
    speed_->setRange(video::kMinSpeed, video::kMaxSpeed);
    speed_->setDecimals(2);
    speed_->setSingleStep(0.25);
    speed_->setValue(1);
    samples_ = Named(new QSpinBox(this), "videoSamples", T(texts::kVideoSamples));
    samples_->setRange(1, 8);
    samples_->setValue(2);
    format_ = Named(new QComboBox(this), "videoFormat", T(texts::kVideoFormat));
    for (const char* f : texts::kVideoFormats) format_->addItem(T(f));
    file_ = Named(new QLineEdit(QDir(folder).filePath(T(texts::kVideoDefaultName)), this), "videoFile",
                  T(texts::kVideoFile));
    file_->setMinimumWidth(320);
    browse_ = Named(new QPushButton(T(texts::kExportBrowse), this), "videoBrowse", T(texts::kExportBrowse));
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("videoSummary"));
    stage_ = new QLabel(this);
    stage_->setObjectName(QStringLiteral("videoStage"));
    progress_ = Named(new ProgressPanel(this), "videoProgress", T(texts::kAccVideoProgress));
    progress_->setMinimumHeight(18);
    progress_->SetCaption(T(texts::kProgressStart));
    preview_ = Named(new QLabel(this), "videoPreview", T(texts::kVideoPreview));
    preview_->setFixedSize(kPreviewWidth, kPreviewWidth * 9 / 16);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setFrameShape(QFrame::StyledPanel);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("videoStatus"));
    status_->setWordWrap(true);
    go_ = Named(new QPushButton(T(texts::kVideoGo), this), "videoGo", T(texts::kVideoGo));
    cancel_ = Named(new QPushButton(T(texts::kExportClose), this), "videoCancel", T(texts::kExportClose));
    go_->setDefault(true);

    int row = 0;
    label(texts::kVideoStartRadius, start_, row);
    grid->addWidget(start_, row++, 1);
    label(texts::kVideoSize, preset_, row);
    grid->addWidget(preset_, row++, 1);
    label(texts::kVideoWidth, width_, row);
    grid->addWidget(width_, row++, 1);
    label(texts::kVideoHeight, height_, row);
    grid->addWidget(height_, row++, 1);
    label(texts::kVideoFps, fps_, row);
    grid->addWidget(fps_, row++, 1);
    label(texts::kVideoSpeed, speed_, row);
    grid->addWidget(speed_, row++, 1);
    label(texts::kVideoSamples, samples_, row);
    grid->addWidget(samples_, row++, 1);
    // Here row is 7, so the preview spans the seven setting rows in the third column. The format
    // and file rows below it stretch over that column instead.
    grid->addWidget(preview_, 0, 2, row, 1, Qt::AlignTop | Qt::AlignRight);
    label(texts::kVideoFormat, format_, row);
    grid->addWidget(format_, row++, 1, 1, 2);
    label(texts::kVideoFile, file_, row);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(browse_);
    grid->addLayout(fileRow, row++, 1, 1, 2);
    grid->addWidget(summary_, row++, 0, 1, 3);
    grid->addWidget(stage_, row++, 0, 1, 3);
    grid->addWidget(progress_, row++, 0, 1, 3);
    grid->addWidget(status_, row++, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(go_);
    buttons->addWidget(cancel_);
    grid->addLayout(buttons, row, 0, 1, 3);

    fileDialog_.title = T(texts::kVideoTitle);
    fileDialog_.initialDir = folder;

    // No source is set yet, so the summary worked out here is only a placeholder until showEvent
    // refreshes it.
    preset_->setCurrentIndex(1);
    OnPreset(1);
    // The activated signal comes only from the user's choice, so selecting the typed entry from
    // code does not run OnPreset again.
    connect(preset_, &QComboBox::activated, this, &VideoDialog::OnPreset);
    for (QSpinBox* s : {width_, height_})
        connect(s, &QSpinBox::valueChanged, this, [this] {
            // A side changed by hand no longer belongs to a preset. Without syncing_, OnPreset's
            // own first setValue would throw the list from the chosen preset to the typed entry.
            if (!syncing_) preset_->setCurrentIndex(preset_->count() - 1);
            UpdateSummary();
        });
    connect(fps_, &QSpinBox::valueChanged, this, &VideoDialog::UpdateSummary);
    connect(speed_, &QDoubleSpinBox::valueChanged, this, &VideoDialog::UpdateSummary);
    connect(start_, &QLineEdit::textChanged, this, &VideoDialog::UpdateSummary);
    // StartVideo also sets the format from code, which does not trigger this, so it calls
    // NameForFormat itself.
    connect(format_, &QComboBox::activated, this, &VideoDialog::OnFormat);
    connect(browse_, &QPushButton::clicked, this, &VideoDialog::Browse);
    connect(go_, &QPushButton::clicked, this, &VideoDialog::StartVideo);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (Running()) {
            CancelVideo();
        } else {
            hide();
        }
    });
    progressTimer_.setInterval(50);
    connect(&progressTimer_, &QTimer::timeout, this, &VideoDialog::ShowProgress);
    // Finish joins the worker, so it has to run on the dialog's thread: called directly from the
    // signal, the worker would be joining itself.
    connect(this, &VideoDialog::WorkerEnded, this, &VideoDialog::Finish, Qt::QueuedConnection);
}

// The worker uses this dialog and its Job until it returns, so it must be joined before the
// members go. Destroying a thread that is still joinable would also end the program.
VideoDialog::~VideoDialog() {
    if (worker_) {
        job_->cancel = true;
        worker_->join();
    }
}

// The window's view may have changed while the dialog was hidden, and no signal here reports that.
void VideoDialog::showEvent(QShowEvent* e) {
    UpdateSummary();
    QDialog::showEvent(e);
}

void VideoDialog::OnPreset(int index) {
    const QSize s = preset_->itemData(index).toSize();
    if (!s.isValid()) return;  // a typed size keeps the fields
    syncing_ = true;
    width_->setValue(s.width());
    height_->setValue(s.height());
    syncing_ = false;
    // Boxes that already hold the preset's values emit nothing, so the summary is refreshed here
    // in any case.
    UpdateSummary();
}

// The index is -1 when nothing is selected; that counts as the first format.
video::VideoFormat VideoDialog::Format() const { return kFormats[std::max(0, format_->currentIndex())]; }

// With ".webm" chosen, "dive.mkv" becomes "dive.webm" and "dive.old" becomes "dive.old.webm"; with
// the folder format, "dive.mkv" becomes "dive".
QString VideoDialog::NameForFormat(QString name) const {
    const int f = std::max(0, format_->currentIndex());
    return Bare(name) + QString::fromLatin1(kEndings[f]);
}

void VideoDialog::OnFormat(int) { file_->setText(NameForFormat(file_->text())); }

void VideoDialog::Browse() {
    fileDialog_.filter = T(texts::kVideoFilters[std::max(0, format_->currentIndex())]);
    fileDialog_.fileName = file_->text();
    if (!services_.dialogs->Show(fileDialog_, platform::DialogMode::Save, this)) return;
    // StartVideo compares this with the final name exactly. If the dialog gives "dive" and the
    // start makes it "dive.mp4", the answer does not carry over and the user is asked about the
    // file really written.
    confirmed_ = fileDialog_.fileName;
    file_->setText(fileDialog_.fileName);
}

// Without a source the result is empty and why stays untouched; the other failures fill it.
// CheckSettings comes last because it judges the settings as a whole.
std::optional<video::DiveVideoJob> VideoDialog::Settings(QString& why) const {
    if (!source_) return std::nullopt;
    const picture::PictureParams p = source_();
    if (p.mode == ColorMode::Colors256) {
        why = T(texts::kVideoNo256);
        return std::nullopt;
    }
    video::DiveVideoJob job;
    video::DiveSettings& s = job.settings;
    // A view of doubles dives into its location.
    const Location l = p.location ? *p.location : LocationOf(p, p.width, p.height);
    s.re = l.re;
    s.im = l.im;
    s.radius = l.radius;
    s.julia = p.kind == FractalKind::JuliaSet;
    // The location's own text for the constant is preferred, as it can hold more digits than a
    // double. Otherwise 17 significant digits are enough for the double to read back unchanged.
    if (s.julia) {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", p.cx);
        s.cre = l.cre.empty() ? text : l.cre;
        std::snprintf(text, sizeof text, "%.17g", p.cy);
        s.cim = l.cim.empty() ? text : l.cim;
    }
    s.limit = p.limit;
    const DecimalText start = ReadRadius(start_->text().trimmed().toStdString());
    if (start.error != LocationError::kNone) {
        why = T(texts::kVideoBadStart);
        return std::nullopt;
    }
    s.radiusStart = start.text;
    s.width = width_->value();
    s.height = height_->value();
    s.fps = fps_->value();
    s.speed = speed_->value();
    s.samples = samples_->value();
    s.exact = p.exact;
    // The window's colouring, as --mode, --density, --transfer and the
    // shading record it; what is automatic is settled when the video starts.
    video::DiveColouring& c = job.colour;
    c.mode = p.Smooth() ? ColorMode::SmoothColors : p.mode;
    c.style = p.Style();
    // An automatic choice is passed on only when the colouring it steers is in use: density with
    // Smooth Colors, depth with the distance shading.
    job.autoDensity = p.autoDensity && c.mode == ColorMode::SmoothColors;
    job.autoDepth = p.autoDepth && c.style.distance;
    s.distance = c.style.distance;  // strips carry the estimate the shading reads
    // Made from c, so c's mode and style must be final by this point.
    s.colouring = video::ColouringText(c);
    if (const std::string bad = video::CheckSettings(s); !bad.empty()) {
        why = QString::fromStdString(bad);
        return std::nullopt;
    }
    return job;
}

void VideoDialog::UpdateSummary() {
    // While a video runs, the line keeps what it said before, even if the dialog is shown again.
    if (Running()) return;
    QString why;
    const auto s = Settings(why);
    if (!s) {
        summary_->setText(T(texts::kVideoSummaryBad).arg(why));
        return;
    }
    const video::DiveEstimate e = video::EstimateDive(s->settings);
    summary_->setText(
        T(texts::kVideoSummary).arg(Clock(e.seconds), QLocale().toString(static_cast<qlonglong>(e.frames)),
                                   QLocale().toString(e.strips), Bytes(e.workBytes)));
}

// The cancel button is left out of the list on purpose: it must work during a run, when it reads
// Cancel instead of Close.
void VideoDialog::SetSettingsEnabled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{start_, preset_, width_, height_, fps_, speed_, samples_, format_,
                                                      file_, browse_, go_})
        w->setEnabled(on);
    const char* cancel = on ? texts::kExportClose : texts::kExportCancel;
    cancel_->setText(T(cancel));
    cancel_->setAccessibleName(T(cancel));
}

void VideoDialog::StartVideo() {
    if (Running()) return;
    QString name = file_->text().trimmed();
    if (name.isEmpty()) {
        services_.messages->Show(T(texts::kCannotMakeVideo) + T(texts::kNoFileName), texts::MessageStyle::Critical);
        return;
    }
    // A name that ends as a video does chooses the format; any other gets
    // the format's ending.
    for (int f = 0; f < format_->count(); ++f)
        if (*kEndings[f] && name.endsWith(QString::fromLatin1(kEndings[f]), Qt::CaseInsensitive))
            format_->setCurrentIndex(f);
    // The format now agrees with the name: "a.MKV" typed while MP4 was chosen has selected MKV and
    // becomes "a.mkv" here. The checks below, the messages and the job all use this final name.
    name = NameForFormat(name);
    file_->setText(name);
    auto fault = [&](const QString& why) {
        services_.messages->Show(platform::FileFault(texts::kCannotMakeVideo, name, why), texts::MessageStyle::Critical);
    };
    QString why;
    const auto settings = Settings(why);
    if (!settings) {
        fault(why);
        return;
    }
    const video::VideoFormat format = Format();
    const QFileInfo info(name);
    if (format != video::VideoFormat::Folder && info.isDir()) {
        fault(T(texts::kIsFolder));
        return;
    }
    // The work folder is no reason to ask: it is what resumes. The video,
    // or frames already in the folder, are replaced only when the user says so.
    const bool asked = name == confirmed_;
    // An answer given in the save dialog is good for one start; starting the same name again asks
    // again.
    confirmed_.clear();
    if (format == video::VideoFormat::Folder) {
        // A plain file in the folder's place is refused before any question, since agreeing to
        // replace frames would not turn it into a folder. A missing or empty folder needs no
        // question.
        if (info.exists() && !info.isDir()) {
            fault(T(texts::kVideoNotFolder));
            return;
        }
        if (!asked && info.isDir() && !QDir(name).isEmpty() &&
            services_.messages->Show(platform::FileFault(texts::kVideoFolderNotEmpty, name, {}),
                                     texts::MessageStyle::YesNo) != texts::kResultYes)
            return;
    } else if (!asked && info.exists() &&
               services_.messages->Show(platform::FileFault(texts::kReplaceExport, name, {}),
                                        texts::MessageStyle::YesNo) != texts::kResultYes) {
        return;
    }
    auto job = std::make_unique<Job>();
    job->job = *settings;
    // The flag goes to this one job and is then cleared, so later starts do not inherit it.
    job->job.fresh = startOver_;
    startOver_ = false;
    // Only the video's path gets the folder's slash. The work folder comes from the name without
    // it, just as Finish derives it for its message.
    job->job.video = platform::LocalPath(name) + (format == video::VideoFormat::Folder ? "/" : "");
    job->job.work = video::DefaultWorkFolder(platform::LocalPath(name));
    job_ = std::move(job);
    jobPath_ = name;
    progress_->SetValue(0);
    progress_->SetCaption(T(texts::kProgressStart));
    stage_->clear();
    status_->clear();
    preview_->clear();
    SetSettingsEnabled(false);
    // The worker holds a plain pointer; it stays valid because job_ is reset only after the join.
    Job* j = job_.get();
    // Even a worker that ends at once cannot reach Finish before worker_ is set, as the queued
    // signal waits for the event loop.
    worker_ = std::make_unique<std::thread>([this, j] {
        video::DiveVideoEvents events;
        events.progress = [this, j](const video::DiveProgress& p) {
            // Runs before the lock is taken, so a slow hook does not hold up the dialog's reading
            // of the Job.
            if (progressHook_) progressHook_(p);
            const std::lock_guard hold(j->lock);
            j->progress = p;
            j->progressed = true;
        };
        // Only the latest line is kept; one that arrives before the timer has read the last
        // replaces it.
        events.note = [j](const std::string& line) {
            const std::lock_guard hold(j->lock);
            j->note = QString::fromStdString(line);
        };
        // While a frame still waits to be shown, new ones are dropped before the costly scaling.
        // The scaling itself runs without the lock, so the dialog's thread never waits for it.
        events.frame = [j](std::int64_t, int w, int h, const std::vector<std::uint8_t>& rgb) {
            {
                const std::lock_guard hold(j->lock);
                if (j->newFrame) return;  // the last one is not shown yet
            }
            // The rows are packed without padding, so their length must be given: QImage would
            // otherwise expect multiples of four bytes, 4100 instead of 4098 for a width of 1366.
            const QImage whole(rgb.data(), w, h, w * 3, QImage::Format_RGB888);
            QImage small = whole.scaled(kPreviewWidth, kPreviewWidth * 9 / 16, Qt::KeepAspectRatio,
                                        Qt::SmoothTransformation);
            const std::lock_guard hold(j->lock);
            j->frame = std::move(small);
            j->newFrame = true;
        };
        j->result = video::MakeDiveVideo(j->job, j->cancel, events);
        emit WorkerEnded();
    });
    progressTimer_.start();
    emit RunningChanged();
}

// Only raises the flag and returns. The fields stay disabled until the worker has noticed it and
// Finish has run.
void VideoDialog::CancelVideo() {
    if (job_) job_->cancel = true;
}

// Copies what it needs under the lock and touches the widgets after releasing it, so the worker is
// not held up by drawing.
void VideoDialog::ShowProgress() {
    if (!job_) return;
    video::DiveProgress p;
    QImage frame;
    QString note;
    {
        const std::lock_guard hold(job_->lock);
        // Nothing clears progressed during a job, so after the first step each tick passes. That
        // is also how a note, which sets no flag of its own, gets shown.
        if (!job_->progressed && !job_->newFrame) return;
        p = job_->progress;
        if (job_->newFrame) frame = job_->frame;
        // Lets the worker prepare the next preview.
        job_->newFrame = false;
        note = job_->note;
    }
    if (!frame.isNull()) preview_->setPixmap(QPixmap::fromImage(frame));
    if (!note.isEmpty()) status_->setText(note);
    double fraction = 0;
    QString stage;
    using Stage = video::DiveProgress::Stage;
    if (p.stage == Stage::Reference) {
        fraction = p.fraction;
        stage = T(texts::kVideoStageReference);
    } else if (p.stage == Stage::Encoding) {
        fraction = 1;
        stage = T(texts::kVideoStageEncoding);
    } else {
        fraction = p.total > 0 ? static_cast<double>(p.done) / p.total : 0;
        stage = T(p.stage == Stage::Strips ? texts::kVideoStageStrips : texts::kVideoStageFrames)
                    .arg(p.done)
                    .arg(p.total);
        // A negative time means there is no estimate, so none is shown.
        if (p.secondsLeft >= 0) stage += T(texts::kVideoLeft).arg(Clock(p.secondsLeft));
    }
    stage_->setText(stage);
    // Rounds down, so 119 of 120 frames show 99 and a full bar needs a fraction of 1.
    const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100);
    if (percent != progress_->Value()) {
        progress_->SetValue(percent);
        progress_->SetCaption(QString::number(percent) + T(texts::kPercentSuffix));
    }
}

void VideoDialog::Finish() {
    if (!worker_) return;
    progressTimer_.stop();
    // The join makes the result, written without the lock, fit to read. Resetting worker_ then
    // ends Running(), which StartVideo and the listeners of RunningChanged go by.
    worker_->join();
    worker_.reset();
    // The timer has stopped, so the last steps, note and frame are fetched here, while job_ still
    // exists.
    ShowProgress();
    const video::DiveVideoResult result = job_->result;
    job_.reset();
    SetSettingsEnabled(true);
    emit RunningChanged();
    // The user asked for this end, so the status line is enough and no message box appears.
    if (result.outcome.status == 3) {
        status_->setText(T(texts::kVideoCancelled));
        return;
    }
    // The work folder holds another dive's: the user chooses between it and this one.
    if (result.outcome.status == 2 && result.outcome.message.find(texts::kDivePlanDiffers) != std::string::npos) {
        status_->setText(T(texts::kVideoFailed));
        const QString work = QString::fromStdString(video::DefaultWorkFolder(platform::LocalPath(jobPath_)));
        if (services_.messages->Show(platform::FileFault(texts::kVideoOtherDive, work, {}),
                                     texts::MessageStyle::YesNo) == texts::kResultYes) {
            // StartVideo reads the fields again and can run from here because worker_ is already
            // null. Both flags are set first: one has the other dive's work removed, the other
            // skips the question about replacing.
            startOver_ = true;
            confirmed_ = jobPath_;  // asked already, when it started
            StartVideo();
        }
        return;
    }
    if (result.outcome.status != 0) {
        status_->setText(T(texts::kVideoFailed));
        services_.messages->Show(
            platform::FileFault(texts::kCannotMakeVideo, jobPath_, QString::fromStdString(result.outcome.message)),
            texts::MessageStyle::Critical);
        return;
    }
    progress_->SetValue(100);
    progress_->SetCaption(QString::number(100) + T(texts::kPercentSuffix));
    QString written = QString::fromStdString(result.written);
    // The status line shows the text's carriage returns as spaces; the message box below keeps
    // them as line breaks.
    status_->setText(T(texts::kVideoComplete).replace(QLatin1Char('\r'), QLatin1Char(' ')) + written);
    QString text = T(texts::kVideoComplete) + written;
    if (!result.workLeft.empty()) text += QLatin1Char('\r') + QString::fromStdString(result.workLeft);
    services_.messages->Show(text, texts::MessageStyle::Information);
}

// Escape arrives here. During a run it cancels the video and leaves the dialog open, so the
// outcome can still be seen.
void VideoDialog::reject() {
    if (Running()) {
        CancelVideo();
        return;
    }
    QDialog::reject();
}

void VideoDialog::closeEvent(QCloseEvent* e) {
    if (Running()) {
        CancelVideo();
        // An accepted event would close the window under the running worker; the user can close it
        // once Finish has run.
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

}  // namespace veltrin::ui
