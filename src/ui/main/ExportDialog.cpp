#include "ui/main/ExportDialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSize>
#include <QSpinBox>
#include <QFileInfo>
#include <cmath>
#include <new>

#include "picture/PixelShape.h"

#include "platform/Widgets.h"
#include "texts/Texts.h"
#include "ui/main/ProgressPanel.h"

namespace veltrin::ui {

using platform::Named;
using platform::T;

namespace {
// Sizes offered besides the multiples of the window's picture.
constexpr QSize kFixedPresets[] = {{1920, 1080}, {3840, 2160}, {7680, 4320}};
// OnPreset knows a multiple by its index being below this array's length, so SetPicture has to add
// these before the fixed sizes.
constexpr int kMultiples[] = {2, 4, 8};  // the first items of the list

QString SizeText(QSize s) { return T(texts::kExportPresetSize).arg(s.width()).arg(s.height()); }

// The dot is part of the ending, because NameForFormat cuts an old ending off from its dot
// onwards.
QString Extension(picture::PictureFormat f) {
    return f == picture::PictureFormat::Png ? QStringLiteral(".png") : QStringLiteral(".bmp");
}
}  // namespace

ExportDialog::ExportDialog(QWidget* parent, platform::Services services, const QString& folder)
    : QDialog(parent), services_(services) {
    setObjectName(QStringLiteral("ExportDialog"));
    setWindowTitle(T(texts::kExportTitle));
    setAccessibleName(T(texts::kExportTitle));
    setFont(platform::ProgramFont(9));
    setModal(false);

    auto* grid = new QGridLayout(this);
    auto label = [&](const char* text, QWidget* buddy, int row) {
        auto* l = new QLabel(T(text), this);
        l->setBuddy(buddy);
        grid->addWidget(l, row, 0);
    };

    preset_ = Named(new QComboBox(this), "exportPreset", T(texts::kExportPreset));
    width_ = Named(new QSpinBox(this), "exportWidth", T(texts::kExportWidth));
    height_ = Named(new QSpinBox(this), "exportHeight", T(texts::kExportHeight));
    for (QSpinBox* s : {width_, height_}) {
        s->setRange(picture::kMinSide, picture::kMaxSide);
    }
    keepAspect_ = Named(new QCheckBox(T(texts::kExportKeepAspect), this), "exportKeepAspect", T(texts::kExportKeepAspect));
    keepAspect_->setChecked(true);
    format_ = Named(new QComboBox(this), "exportFormat", T(texts::kExportFormat));
    for (const char* f : texts::kExportFormats) format_->addItem(T(f));
    samples_ = Named(new QComboBox(this), "exportSamples", T(texts::kExportSamples));
    for (int n = picture::kMinSamples; n <= picture::kMaxSamples; ++n)
        samples_->addItem(QString::number(n) + T(texts::kExportSamplesBy) + QString::number(n));
    file_ = Named(new QLineEdit(QDir(folder).filePath(T(texts::kExportDefaultName)), this), "exportFile",
                  T(texts::kExportFile));
    file_->setMinimumWidth(320);
    browse_ = Named(new QPushButton(T(texts::kExportBrowse), this), "exportBrowse", T(texts::kExportBrowse));
    progress_ = Named(new ProgressPanel(this), "exportProgress", T(texts::kAccExportProgress));
    progress_->setMinimumHeight(18);
    progress_->SetCaption(T(texts::kProgressStart));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("exportStatus"));
    go_ = Named(new QPushButton(T(texts::kExportGo), this), "exportGo", T(texts::kExportGo));
    cancel_ = Named(new QPushButton(T(texts::kExportClose), this), "exportCancel", T(texts::kExportClose));
    go_->setDefault(true);

    label(texts::kExportPreset, preset_, 0);
    grid->addWidget(preset_, 0, 1, 1, 2);
    label(texts::kExportWidth, width_, 1);
    grid->addWidget(width_, 1, 1);
    label(texts::kExportHeight, height_, 2);
    grid->addWidget(height_, 2, 1);
    grid->addWidget(keepAspect_, 1, 2, 2, 1);
    label(texts::kExportFormat, format_, 3);
    grid->addWidget(format_, 3, 1);
    label(texts::kExportFile, file_, 4);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(browse_);
    grid->addLayout(fileRow, 4, 1, 1, 2);
    label(texts::kExportSamples, samples_, 5);
    grid->addWidget(samples_, 5, 1);
    grid->addWidget(progress_, 6, 0, 1, 3);
    grid->addWidget(status_, 7, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(go_);
    buttons->addWidget(cancel_);
    grid->addLayout(buttons, 8, 0, 1, 3);

    fileDialog_.title = T(texts::kExportTitle);
    fileDialog_.initialDir = folder;

    connect(preset_, &QComboBox::activated, this, &ExportDialog::OnPreset);
    connect(width_, &QSpinBox::valueChanged, this, [this](int v) { OnSide(width_, height_, v); });
    connect(height_, &QSpinBox::valueChanged, this, [this](int v) { OnSide(height_, width_, v); });
    connect(format_, &QComboBox::activated, this, &ExportDialog::OnFormat);
    connect(browse_, &QPushButton::clicked, this, &ExportDialog::Browse);
    connect(go_, &QPushButton::clicked, this, &ExportDialog::StartExport);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (Running()) {
            CancelExport();
        } else {
            hide();
        }
    });
    progressTimer_.setInterval(50);
    connect(&progressTimer_, &QTimer::timeout, this, &ExportDialog::ShowProgress);
    connect(this, &ExportDialog::WorkerEnded, this, &ExportDialog::Finish, Qt::QueuedConnection);
}

// The worker uses both this dialog and its job, so neither may go before it has ended; destroying
// a thread that was not joined would also end the program. The wait lasts until the export notices
// the flag. A set worker_ implies a set job_, as Finish drops the worker first.
ExportDialog::~ExportDialog() {
    if (worker_) {
        job_->cancel = true;
        worker_->join();
    }
}

// Rebuilds the list with each size stored as item data, so OnPreset never parses a caption. For a
// picture of 800 by 600 the multiples are 1600 by 1200, 3200 by 2400 and 6400 by 4800. The first
// one is then selected, which replaces a size typed earlier.
void ExportDialog::SetPicture(const picture::PictureParams& p) {
    params_ = p;
    const QSize base(p.width, p.height);
    preset_->clear();
    for (int m : kMultiples) {
        const QSize s = base * m;
        preset_->addItem(T(texts::kExportPresetMultiple).arg(QString::number(m), SizeText(s)), s);
    }
    for (QSize s : kFixedPresets) preset_->addItem(SizeText(s), s);
    // A default QSize is invalid, and OnPreset takes that as the free size. It has to stay the
    // last item, since OnSide selects it by count() - 1.
    preset_->addItem(T(texts::kExportPresetFree), QSize());
    preset_->setCurrentIndex(0);
    OnPreset(0);
}

void ExportDialog::OnPreset(int index) {
    const QSize s = preset_->itemData(index).toSize();
    if (!s.isValid()) return;  // the free size keeps the fields as they are
    // Without the flag each setValue would enter OnSide, which would move the list to the free
    // size and recompute the other side from the ratio.
    syncing_ = true;
    width_->setValue(s.width());
    height_->setValue(s.height());
    syncing_ = false;
    // Indexes 0 to 2 are multiples and 3 to 5 fixed sizes. The free size returned above and leaves
    // the flag alone, because the size has not changed either.
    multiple_ = index < static_cast<int>(std::size(kMultiples));
}

// With the aspect kept, the other side follows in the ratio of the picture.
void ExportDialog::OnSide(QSpinBox* typed, QSpinBox* other, int value) {
    // A change made by OnPreset, or by this method to the other side, is not typing and ends here;
    // otherwise the two fields would keep correcting each other.
    if (syncing_) return;
    syncing_ = true;
    multiple_ = false;
    preset_->setCurrentIndex(preset_->count() - 1);
    const int base = typed == width_ ? params_.width : params_.height;
    const int otherBase = typed == width_ ? params_.height : params_.width;
    if (keepAspect_->isChecked() && base > 0) {
        // For a picture of 800 by 600, a width of 1000 gives 1000 * 600 / 800 = 750. The product
        // is formed in double, so large sides cannot overflow an int, and base > 0 has ruled out a
        // division by zero. At a limit the clamp wins over the ratio.
        const double v = std::round(static_cast<double>(value) * otherBase / base);
        other->setValue(static_cast<int>(std::clamp<double>(v, picture::kMinSide, picture::kMaxSide)));
    }
    syncing_ = false;
}

picture::PictureFormat ExportDialog::Format() const {
    return format_->currentIndex() == 1 ? picture::PictureFormat::Bmp : picture::PictureFormat::Png;
}

QString ExportDialog::NameForFormat(QString name) const {
    // A picture's ending is replaced by the format's (a BMP may end in .dib
    // too); any other name gets the format's ending after it.
    const auto named = picture::FormatOfPath(platform::LocalPath(name));
    if (named == Format()) return name;
    // Cuts from the last dot to the end: "view.bmp" has 8 characters and its dot at 4, so 4 are
    // removed and "view" takes the new ending.
    if (named) name.chop(name.size() - name.lastIndexOf(QLatin1Char('.')));
    return name + Extension(Format());
}

void ExportDialog::OnFormat(int) {
    // The file name follows the format.
    file_->setText(NameForFormat(file_->text()));
}

void ExportDialog::Browse() {
    fileDialog_.filter = T(Format() == picture::PictureFormat::Png ? texts::kExportPngFilter : texts::kExportBmpFilter);
    fileDialog_.fileName = file_->text();
    // A cancelled dialog leaves the field and confirmed_ as they were.
    if (!services_.dialogs->Show(fileDialog_, platform::DialogMode::Save, this)) return;
    // The save dialog asks before a name of an existing file is taken.
    confirmed_ = fileDialog_.fileName;
    // StartExport may still trim this name or change its ending. The result then differs from
    // confirmed_, and the question about replacing is asked again for the file really written.
    file_->setText(fileDialog_.fileName);
}

// cancel_ is left out of the list, since it must stay usable during an export; only its caption
// and accessible name change.
void ExportDialog::SetSettingsEnabled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{preset_, width_, height_, keepAspect_, format_, file_, browse_, go_})
        w->setEnabled(on);
    const char* cancel = on ? texts::kExportClose : texts::kExportCancel;
    cancel_->setText(T(cancel));
    cancel_->setAccessibleName(T(cancel));
}

void ExportDialog::StartExport() {
    if (Running()) return;
    QString name = file_->text().trimmed();
    if (name.isEmpty()) {
        services_.messages->Show(T(texts::kCannotExport) + T(texts::kNoFileName), texts::MessageStyle::Critical);
        return;
    }
    // The chosen format wins, and the field shows the name written.
    name = NameForFormat(name);
    file_->setText(name);
    const picture::PictureFormat format = Format();

    if (source_) params_ = source_();
    auto job = std::make_unique<Job>();
    job->params = params_;
    job->params.width = width_->value();
    job->params.height = height_->value();
    job->params.samples = picture::kMinSamples + samples_->currentIndex();
    // The window's pixel shape; a multiple of its size keeps its view.
    if (!multiple_) picture::KeepPixelShape(job->params, params_.width, params_.height, width_->value(), height_->value());
    job->path = platform::LocalPath(name);
    job->format = format;
    if (std::string why = picture::Validate(job->params); !why.empty()) {
        // The view is the window's: zoomed in past what doubles can tell apart.
        if (why == texts::kBadView) why = texts::kExportViewCollapsed;
        services_.messages->Show(platform::FileFault(texts::kCannotExport, name, QString::fromStdString(why)),
                                 texts::MessageStyle::Critical);
        return;
    }
    // A folder is no file to replace: said at once, as every command says it.
    if (QFileInfo(name).isDir()) {
        services_.messages->Show(platform::FileFault(texts::kCannotExport, name, T(texts::kIsFolder)),
                                 texts::MessageStyle::Critical);
        return;
    }
    // As Save Picture and the viewer do: an existing file is replaced only
    // when the user says so, unless the save dialog asked already. Its answer
    // is for one export: the next one asks again.
    const bool asked = name == confirmed_;
    confirmed_.clear();
    if (!asked && QFileInfo::exists(name) &&
        services_.messages->Show(platform::FileFault(texts::kReplaceExport, name, {}), texts::MessageStyle::YesNo) !=
            texts::kResultYes)
        return;
    job_ = std::move(job);
    jobPath_ = name;
    started_ = services_.clock->Seconds();
    progress_->SetValue(0);
    progress_->SetCaption(T(texts::kProgressStart));
    status_->clear();
    SetSettingsEnabled(false);
    Job* j = job_.get();
    staged_.Start();
    worker_ = std::make_unique<std::thread>([this, j] {
        // Nothing thrown leaves this thread (it would end the program): it
        // ends the export as a failure, with its reason.
        try {
            picture::RenderOptions o;
            o.cancel = &j->cancel;
            o.progress = [j](long long rows) { j->rows.store(rows, std::memory_order_relaxed); };
            o.deepProgress = [j](DeepStage stage, double fraction) {
                j->fraction.store(fraction, std::memory_order_relaxed);
                j->stage.store(static_cast<int>(stage), std::memory_order_relaxed);
            };
            // A deep view is drawn deep at the export's size, and a view that
            // is finer than doubles at that size too.
            picture::PictureParams p = j->params;
            picture::ResolveDeep(p, o);
            j->result = picture::ExportPicture(p, j->path, j->format, o);
        } catch (const std::bad_alloc&) {
            j->result = {picture::RenderOutcome::OutOfMemory, texts::kDrawOutOfMemory};
        } catch (...) {
            j->result = {picture::RenderOutcome::Failed, texts::kDrawFailed};
        }
        // The end, on the dialog's thread. A dialog destroyed meanwhile has
        // joined this thread first, and its queued call is dropped with it.
        emit WorkerEnded();
    });
    progressTimer_.start();
    emit RunningChanged();
}

// Only raises the flag and returns at once. The export ends later through Finish, like one that
// ran to its end, and until then Running() stays true.
void ExportDialog::CancelExport() {
    if (job_) job_->cancel = true;
}

void ExportDialog::ShowProgress() {
    if (!job_) return;
    const double now = services_.clock->Seconds();
    const long long rows = job_->rows.load(std::memory_order_relaxed);
    const auto stage = static_cast<DeepStage>(job_->stage.load(std::memory_order_relaxed));
    // A deep view's reference and table come before its first row.
    const bool beforeRows = rows == 0 && stage != DeepStage::Pixels;
    if (beforeRows) {
        staged_.Report(stage, job_->fraction.load(std::memory_order_relaxed), now);
    } else {
        staged_.Report(DeepStage::Pixels, static_cast<double>(rows) / job_->params.height, now);
    }
    progress_->SetValue(staged_.Percent());
    progress_->SetCaption(QString::fromStdString(staged_.StageCaption()));
    const QString left = QString::fromStdString(staged_.TimeLeftSuffix(now));
    if (beforeRows) {
        status_->setText(QString::fromStdString(staged_.StageCaption()) + left);
    } else {
        status_->setText(QString::number(rows) + QLatin1Char('/') + QString::number(job_->params.height) +
                         QLatin1Char(' ') + T(texts::kExportRows) + left);
    }
}

// Ends the export on the dialog's thread, whatever its outcome. The worker is joined first, then
// Running() turns false and listeners are told, then the job goes and the fields are unlocked, and
// last the outcome is shown.
void ExportDialog::Finish() {
    if (!worker_) return;
    progressTimer_.stop();
    // The wait is short, since the signal that led here is the last statement of the worker.
    worker_->join();
    worker_.reset();
    emit RunningChanged();
    // Copied out because the job is released before the outcome is reported. jobPath_ is kept
    // apart from the job for the same reason.
    const picture::ExportResult result = job_->result;
    job_.reset();
    SetSettingsEnabled(true);
    if (!result.Ok()) {
        // Nothing like success: the bar back at its start.
        progress_->SetValue(0);
        progress_->SetCaption(T(texts::kProgressStart));
    }
    // Tested before the general failure, so a cancelled export gets a line in the dialog but no
    // error message.
    if (result.outcome == picture::RenderOutcome::Cancelled) {
        status_->setText(T(texts::kExportCancelled));
        return;
    }
    if (!result.Ok()) {
        status_->setText(T(texts::kExportFailed));
        services_.messages->Show(platform::FileFault(texts::kCannotExport, jobPath_, QString::fromStdString(result.error)),
                                 texts::MessageStyle::Critical);
        return;
    }
    progress_->SetValue(100);
    progress_->SetCaption(QString::number(100) + T(texts::kPercentSuffix));
    // The lower bound keeps the time from being shown as negative if the clock has gone back since
    // the start.
    const double elapsed = std::max(0.0, services_.clock->Seconds() - started_);
    const QString text = T(texts::kExportComplete) + QLocale().toString(elapsed, 'f', 2) + T(texts::kSecondsSuffix);
    // The status line gets spaces for the text's carriage returns; the message below keeps them,
    // as the replacement is made on a copy.
    status_->setText(QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')));
    services_.messages->Show(text, texts::MessageStyle::Information);
}

void ExportDialog::reject() {
    // Escape or the close button during an export cancels it first.
    if (Running()) {
        CancelExport();
        return;
    }
    QDialog::reject();
}

// Ignoring the event keeps the dialog open while the worker winds down. The user closes it again
// once Finish has run.
void ExportDialog::closeEvent(QCloseEvent* e) {
    if (Running()) {
        CancelExport();
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

}  // namespace veltrin::ui
