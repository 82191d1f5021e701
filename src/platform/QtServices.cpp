/*
 * Implements the abstract services with Qt: message boxes, a nested busy cursor, event processing,
 * file dialogs and the opening of addresses. QtServices owns one object of each and hands out a
 * struct of plain pointers to them, so those pointers hold only while that QtServices lives.
 * Message boxes and file dialogs block in exec(), which runs its own event loop until the user
 * answers.
 */
#include "platform/QtServices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "texts/Texts.h"

namespace veltrin::platform {

int QtMessageService::Show(const QString& text, texts::MessageStyle style) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QString::fromUtf8(texts::kAppTitle));
    // Two-line messages are joined by a lone carriage return.
    box.setText(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    // Plain text keeps a file name that holds "<" or "&" from being read as markup.
    box.setTextFormat(Qt::PlainText);
    switch (style) {
        case texts::MessageStyle::Critical: box.setIcon(QMessageBox::Critical); break;
        case texts::MessageStyle::Information: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
    }
    if (style == texts::MessageStyle::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        // Anything but Yes, Escape included, counts as No.
        return box.exec() == QMessageBox::Yes ? texts::kResultYes : texts::kResultNo;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return texts::kResultOk;
}

void QtBusyPointer::Set() {
    // Only the step from 0 to 1 pushes a cursor, so two nested Set() calls push one and need two
    // Restore() calls to pop it.
    if (depth_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtBusyPointer::Restore() {
    // The test for > 0 comes first, so a surplus Restore() cannot take the count below 0 and upset
    // the next Set().
    if (depth_ > 0 && --depth_ == 0) QApplication::restoreOverrideCursor();
}

// User input is handled too, so slots can run before this returns; callers must allow for
// re-entry.
void QtEventPump::Pump() { QApplication::processEvents(QEventLoop::AllEvents); }

QStringList QtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts go in pairs; a last description with no patterns is dropped, so "A|*.a|B" gives one
    // entry.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (auto& p : patterns) {
            p = p.trimmed();
            // "All Files (*.*)" means every file; here "*.*" would skip names without a dot.
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        }
        // Qt reads the patterns from the last parentheses of the entry; the
        // description is kept as written in front of them.
        out << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

bool QtFileDialogService::Show(FileDialogState& d, DialogMode mode, QWidget* parent) {
    QFileDialog dlg(parent, d.title, d.initialDir);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    // Show each description as written, without Qt's copy of the patterns.
    dlg.setOption(QFileDialog::HideNameFilterDetails, true);
    dlg.setNameFilters(QtNameFilters(d.filter));
    if (mode == DialogMode::Save) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
    } else {
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::ExistingFile);
    }
    if (!d.fileName.isEmpty()) dlg.selectFile(d.fileName);
    if (dlg.exec() != QDialog::Accepted) return false;
    const QStringList files = dlg.selectedFiles();
    if (files.isEmpty()) return false;
    d.fileName = files.front();
    return true;
}

bool QtUrlOpener::Open(const QString& url) { return QDesktopServices::openUrl(QUrl(url)); }

QtServices::QtServices() {
    services_.messages = &messages_;
    services_.busy = &busy_;
    services_.pump = &pump_;
    services_.clock = &clock_;
    services_.dialogs = &dialogs_;
    services_.urls = &urls_;
}

}  // namespace veltrin::platform
