/*
 * Carries out dialog requests with Qt's dialogs and translates between the program's own types and
 * Qt's in both directions. Each call blocks until the user answers. Texts, files and folders come
 * back as an optional that is empty when the user backed out; message instead turns backing out
 * into one of the buttons, and choosePrinter returns false. The helpers above the methods settle
 * the parent window, the button mapping and the start path for them.
 */
#include "platform/ui/QtDialogService.h"

#include <array>
#include <utility>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/ui/FileFilter.h"
#include "platform/ui/Help.h"

namespace {

// Read both ways by toQt and fromQt, and by message to add the buttons: a DialogButton without an
// entry here would not appear in a box. Help is left out on purpose of the reply, since message
// handles it itself.
constexpr std::array<std::pair<DialogButton, QMessageBox::StandardButton>, 7> buttonMap = { {
    { DialogButton::Ok, QMessageBox::Ok },
    { DialogButton::Cancel, QMessageBox::Cancel },
    { DialogButton::Yes, QMessageBox::Yes },
    { DialogButton::No, QMessageBox::No },
    { DialogButton::Abort, QMessageBox::Abort },
    { DialogButton::Retry, QMessageBox::Retry },
    { DialogButton::Ignore, QMessageBox::Ignore },
} };

QMessageBox::StandardButton toQt(DialogButton button)
{
    for (const auto& [ours, qt] : buttonMap) {
        if (ours == button)
            return qt;
    }
    return QMessageBox::NoButton;
}

// Gives None for a Qt button outside the table, NoButton included; message takes that as a box
// closed without an answer.
DialogButton fromQt(int button)
{
    for (const auto& [ours, qt] : buttonMap) {
        if (qt == button)
            return ours;
    }
    return DialogButton::None;
}

QMessageBox::Icon iconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information:
        return QMessageBox::Information;
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Confirmation:
        return QMessageBox::Question;
    case MessageKind::Plain:
        break;
    }
    return QMessageBox::NoIcon;
}

// The screens break lines with carriage returns, line feeds or both.
QString withNewlines(QString text)
{
    // The pairs go first: were single returns replaced before them, "a\r\nb" would become "a\n\nb"
    // and show an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The reply of a box closed without a button (Escape, the close box): the
// button that backs out, else the default one.
DialogButton closeReply(DialogButtons buttons)
{
    // The order decides when several are present: Yes, No and Cancel give Cancel, Yes and No give
    // No, and a box with Ok alone falls through to defaultButtonOf.
    if (buttons.testFlag(DialogButton::Cancel))
        return DialogButton::Cancel;
    if (buttons.testFlag(DialogButton::No))
        return DialogButton::No;
    if (buttons.testFlag(DialogButton::Abort))
        return DialogButton::Abort;
    return defaultButtonOf(buttons);
}

// The window a box belongs to: the modal dialog running, whose own messages
// must stand over it, else the active window.
QWidget* ownerWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    // May be null when no window of the program is active; the dialog then opens without a parent.
    return QApplication::activeWindow();
}

// Folder "/data" and name "a.txt" give "/data/a.txt". An absolute name ignores the folder, and
// without a name the dialog starts in the folder.
QString startPath(const FileRequest& request)
{
    if (request.fileName.isEmpty())
        return request.startFolder;
    if (request.startFolder.isEmpty() || QDir::isAbsolutePath(request.fileName))
        return request.fileName;
    return QDir(request.startFolder).filePath(request.fileName);
}

// Qt's own dialog, not the desktop's: its filters match regardless of case,
// which the file names of the host suite need.
std::optional<QString> runFileDialog(const FileRequest& request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(
        ownerWindow(), request.caption, startPath(request), qtFileFilter(request.filter));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    if (mode == QFileDialog::AcceptOpen) {
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setFileMode(QFileDialog::AnyFile);
        // A name that exists already is returned without a question, so a caller that has to ask
        // before overwriting asks itself.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        // Completes a name typed without an extension: "report" with "csv" becomes "report.csv".
        dialog.setDefaultSuffix(request.defaultExtension);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

}

DialogButton QtDialogService::message(const MessageRequest& request)
{
    const QString caption = request.caption.isEmpty() ? defaultCaption(request.kind) : request.caption;
    QMessageBox box(iconOf(request.kind), caption, withNewlines(request.text), QMessageBox::NoButton,
        ownerWindow());
    // Left to itself, Qt would guess the format and could render a text containing tags as rich
    // text.
    box.setTextFormat(Qt::PlainText);
    for (const auto& [ours, qt] : buttonMap) {
        if (request.buttons.testFlag(ours))
            box.addButton(qt);
    }
    const DialogButton defaultButton = request.defaultButton != DialogButton::None
        ? request.defaultButton
        : defaultButtonOf(request.buttons);
    // This call and the next look their button up among those in the box, so they must follow the
    // loop that adds them.
    box.setDefaultButton(toQt(defaultButton));
    // Qt finds an escape button by itself only in clear cases; a box with just Ok and Help has
    // none, and Escape would do nothing.
    box.setEscapeButton(toQt(closeReply(request.buttons)));
    QAbstractButton* help = request.helpContext != 0 ? box.addButton(QMessageBox::Help) : nullptr;
    // Help shows its topic; the question stays until it is answered.
    box.exec();
    // The null test is needed: with no Help button and no button clicked, both pointers can be
    // null, and the comparison alone would show the box again and again.
    while (help != nullptr && box.clickedButton() == help) {
        ShowHelpContext(request.helpContext);
        box.exec();
    }
    // Without a clicked button the lookup yields NoButton, hence None, and closeReply supplies the
    // answer.
    const DialogButton reply = fromQt(box.standardButton(box.clickedButton()));
    return reply == DialogButton::None ? closeReply(request.buttons) : reply;
}

std::optional<QString> QtDialogService::inputText(const InputRequest& request)
{
    bool accepted = false;
    const QString text
        = QInputDialog::getText(ownerWindow(), request.caption, withNewlines(request.prompt),
            request.password ? QLineEdit::Password : QLineEdit::Normal, request.defaultText, &accepted);
    // Tells Cancel from an empty text that was confirmed, which is returned as an empty string.
    if (!accepted)
        return std::nullopt;
    return text;
}

std::optional<QString> QtDialogService::chooseOpenFile(const FileRequest& request)
{
    return runFileDialog(request, QFileDialog::AcceptOpen);
}

std::optional<QString> QtDialogService::chooseSaveFile(const FileRequest& request)
{
    return runFileDialog(request, QFileDialog::AcceptSave);
}

std::optional<QString> QtDialogService::chooseFolder(const FolderRequest& request)
{
    const QString folder = QFileDialog::getExistingDirectory(ownerWindow(), request.caption,
        request.startFolder, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // Qt reports a cancelled choice as an empty path.
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

// choice is both the starting state and the result. It is written only after the dialog was
// accepted, so cancelling leaves the caller's values as they were.
bool QtDialogService::choosePrinter(PrinterChoice& choice)
{
    QPrinter printer;
    // The name is set first, so that the settings below are made on the chosen printer; an empty
    // name keeps the default one.
    if (!choice.printerName.isEmpty())
        printer.setPrinterName(choice.printerName);
    printer.setCopyCount(choice.copies > 0 ? choice.copies : 1);
    printer.setCollateCopies(choice.collate);
    // The optional settings hold Qt's enum values as plain numbers; one that is not set leaves the
    // printer's own.
    if (choice.orientation)
        printer.setPageOrientation(static_cast<QPageLayout::Orientation>(*choice.orientation));
    if (choice.pageSize)
        printer.setPageSize(QPageSize(static_cast<QPageSize::PageSizeId>(*choice.pageSize)));
    if (choice.paperSource)
        printer.setPaperSource(static_cast<QPrinter::PaperSource>(*choice.paperSource));
    // Pages 2 to 5 preselect a range; 0 and 0, or an end before the start, leave the print range
    // alone.
    if (choice.fromPage > 0 && choice.toPage >= choice.fromPage) {
        printer.setFromTo(choice.fromPage, choice.toPage);
        printer.setPrintRange(QPrinter::PageRange);
    }

    QPrintDialog dialog(&printer, ownerWindow());
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCollateCopies
        | QAbstractPrintDialog::PrintShowPageSize);
    if (dialog.exec() != QDialog::Accepted)
        return false;

    // The dialog has put the user's choices into printer, so they are read back from there.
    choice.printerName = printer.printerName();
    choice.copies = printer.copyCount();
    choice.collate = printer.collateCopies();
    const bool range = printer.printRange() == QPrinter::PageRange;
    // Zeros stand for "no range", which the test above understands when the same choice is passed
    // in again.
    choice.fromPage = range ? printer.fromPage() : 0;
    choice.toPage = range ? printer.toPage() : 0;
    // These are filled even when they came in unset, so a later call starts from this printer's
    // settings.
    choice.orientation = static_cast<int>(printer.pageLayout().orientation());
    choice.pageSize = static_cast<int>(printer.pageLayout().pageSize().id());
    choice.paperSource = static_cast<int>(printer.paperSource());
    return true;
}
