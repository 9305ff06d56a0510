/*
 * Checks the round trip between a report module and its e-mail dialog: the dialog opens with the
 * module's values, the test changes the widgets, and StoreChoices writes them back. The module is
 * handed in by reference and read again at the end.
 */
#include "reports/UEmailRpt.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/report/MemoryRowSource.h"
#include "platform/ui/ScriptedDialogService.h"
#include "reports/UCRPEDM.h"

TEST(EmailRpt, StartsFromTheModuleAndStoresTheChoices)
{
    TCRPEDM module(std::make_shared<report::MemoryRowSource>());
    module.EmailTo = "orders@granite.example";
    module.EmailSubject = "Issues Journal";
    TEmailRpt dialog(module);
    dialog.show();
    EXPECT_EQ(dialog.EmailToID->text(), "orders@granite.example");
    EXPECT_EQ(dialog.EmailSubject->text(), "Issues Journal");
    EXPECT_EQ(dialog.FileFmt->currentText(), "PDF");
    EXPECT_EQ(dialog.FileFmt->count(), 9);

    dialog.EmailToID->setText("a@x.example, b@y.example");
    dialog.EmailMessage->setPlainText("Please confirm.");
    // The format is chosen by its text, not by position. findText gives -1 for a missing entry,
    // which would clear the box and make the stored type differ from 4.
    dialog.FileFmt->setCurrentIndex(dialog.FileFmt->findText("Excel 5"));
    dialog.StoreChoices();
    EXPECT_EQ(module.EmailTo, "a@x.example, b@y.example");
    EXPECT_EQ(module.EmailMessage, "Please confirm.");
    EXPECT_EQ(module.EmailFileType, 4);
}

TEST(EmailRpt, WithoutAContactsListTheAddressBookWarnsAndTheAddressIsTyped)
{
    ScriptedDialogService script;
    TCRPEDM module(std::make_shared<report::MemoryRowSource>());
    module.EmailTo = "orders@granite.example";
    TEmailRpt dialog(module);
    dialog.AddressBookClick();
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages().first().startsWith("Could not create interface to contacts list."));
    // The click empties the box even though the module had an address, so what is stored below can
    // only be the typed one.
    EXPECT_TRUE(dialog.EmailToID->text().isEmpty());
    dialog.EmailToID->setText("typed@vendor.example");
    dialog.StoreChoices();
    EXPECT_EQ(module.EmailTo, "typed@vendor.example");
}
