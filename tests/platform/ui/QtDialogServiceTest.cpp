/*
 * Opens real modal dialogs through QtDialogService and answers them from within their own event
 * loop. The service's calls block until the dialog closes, so each test first queues an action
 * with whenShown and only then makes the call. The action closes the dialog, and what it notes in
 * captured local variables is checked once the call has returned.
 */
#include "platform/ui/QtDialogService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Runs act on the modal dialog as soon as it is shown.
template <typename Dialog> void whenShown(std::function<void(Dialog&)> act)
{
    // The zero timer fires only when an event loop runs, which here is the dialog's own, so the
    // dialog is already the active modal widget.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

}

TEST(QtDialogService, MessageBoxShowsKindTextAndButtonsAndReturnsTheClickedOne)
{
    QtDialogService service;
    // The box may be gone once ask returns, so its properties are copied here, and the two button
    // pointers are only compared.
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttonCount = 0;
    QAbstractButton* defaultButton = nullptr;
    QAbstractButton* noButton = nullptr;
    whenShown<QMessageBox>([&](QMessageBox& box) {
        text = box.text();
        caption = box.windowTitle();
        icon = box.icon();
        buttonCount = static_cast<int>(box.buttons().size());
        defaultButton = box.defaultButton();
        noButton = box.button(QMessageBox::No);
        box.button(QMessageBox::No)->click();
    });

    // The carriage return must arrive as a line feed and "<line>" as plain characters. No caption
    // is passed; "Warning" comes from the message kind.
    const DialogButton reply = service.ask(MessageKind::Warning, QStringLiteral("First line\rSecond <line>"),
        DialogButton::Yes | DialogButton::No | DialogButton::Cancel, DialogButton::No);

    EXPECT_EQ(reply, DialogButton::No);
    EXPECT_EQ(text, QStringLiteral("First line\nSecond <line>"));
    EXPECT_EQ(caption, QStringLiteral("Warning"));
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(buttonCount, 3);
    EXPECT_EQ(defaultButton, noButton);
}

TEST(QtDialogService, AMessageOfAModalDialogStandsOverIt)
{
    QtDialogService service;
    QWidget main;
    main.show();
    QDialog dialog(&main);
    // A modal dialog opened with show() does not block, so the test can go on to ask while it
    // stands open.
    dialog.setModal(true);
    dialog.show();
    QWidget* owner = nullptr;
    whenShown<QMessageBox>([&](QMessageBox& box) {
        owner = box.parentWidget();
        box.accept();
    });
    service.ask(MessageKind::Information, QStringLiteral("Finished Importing Orders"), DialogButton::Ok);
    // The message must belong to the open dialog, not to the main window behind it.
    EXPECT_EQ(owner, &dialog);
}

TEST(QtDialogService, ClosingAQuestionGivesItsEscapeButton)
{
    QtDialogService service;
    // Rejecting the box is what Escape does, so the answer must be Cancel, although no button is
    // clicked.
    whenShown<QMessageBox>([](QMessageBox& box) { box.reject(); });
    EXPECT_EQ(service.ask(MessageKind::Confirmation, QStringLiteral("Continue?"),
                  DialogButton::Ok | DialogButton::Cancel),
        DialogButton::Cancel);
}

TEST(QtDialogService, InputBoxReturnsTypedTextOrNothingOnCancel)
{
    QtDialogService service;
    whenShown<QInputDialog>([](QInputDialog& dialog) {
        dialog.setTextValue(QStringLiteral("NEW-1"));
        dialog.accept();
    });
    EXPECT_EQ(service.inputText(
                  { QStringLiteral("New ItemCode"), QStringLiteral("Enter a code"), QStringLiteral("OLD") }),
        QStringLiteral("NEW-1"));

    // On cancel inputBox returns the initial text it was given.
    whenShown<QInputDialog>([](QInputDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(service.inputBox(
                  QStringLiteral("New ItemCode"), QStringLiteral("Enter a code"), QStringLiteral("OLD")),
        QStringLiteral("OLD"));
}
