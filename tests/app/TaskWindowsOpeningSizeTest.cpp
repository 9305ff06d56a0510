// The task windows of the guide's walk-throughs, each opened as the main
// window opens it at its opening size on the sample company: every caption
// whole, no raw field name as a grid title, and its line grid showing several
// rows.

#include <functional>
#include <utility>

#include <QDate>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "inquiries/forms/UExportXml.h"
#include "inquiries/forms/UPOInquiry.h"
#include "inquiries/forms/UPObyEquip.h"
#include "inquiries/forms/UPObyJob.h"
#include "inquiries/forms/UPObySupplier.h"
#include "inventory/forms/UIcReceiptsBtch.h"
#include "inventory/forms/UIssuesCtrl.h"
#include "inventory/forms/UTfrsBtch.h"
#include "invoices/forms/UApInvoice.h"
#include "orders/forms/UCommitOrd.h"
#include "orders/forms/UCommitPendingIDFilter.h"
#include "orders/forms/UPOEntry.h"
#include "orders/forms/UPOVar.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ScriptedDialogService.h"
#include "receiving/forms/UPORec.h"
#include "requisitions/forms/URequ.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/CaptionFit.h"

namespace {

// Turns a pointer to a grid member into an opener that builds the window and hands back both. The
// lambda copies the member pointer, so it stays usable after this function returns. Some entries
// name Window explicitly, because the type of &Derived::member is that of the class declaring it;
// deduction would then pick the base class and construct that instead of the window meant.
template <typename Window>
std::function<std::pair<QWidget*, TDBGrid*>(QMdiArea&)> opening(TDBGrid* Window::*grid)
{
    return [grid](QMdiArea& area) {
        auto* window = new Window(&area);
        // The grid is read from the finished object, so the constructor must already have set it.
        return std::pair<QWidget*, TDBGrid*> { window, window->*grid };
    };
}

}

TEST(TaskWindowsOpeningSize, WholeCaptionsAndSeveralLines)
{
    // Each entry pairs a title with a way to open the window. Building the table opens nothing:
    // QZDM is dereferenced when an opener runs, which is inside the loop below, after that pass
    // has set up its company.
    const std::pair<const char*, std::function<std::pair<QWidget*, TDBGrid*>(QMdiArea&)>> windows[] = {
        { "Enter Orders", opening(&TPOEntry::PODetailGrid) },
        { "Enter Change Orders", opening(&TPOVar::PODetGrid) },
        { "Process Pending Orders",
            [](QMdiArea& area) {
                // The selection the window opens with, kept as offered.
                auto* window = new TCommitorders(&area, [](TCommitPendingIDFilter&) { return int(QDialog::Accepted); });
                return std::pair<QWidget*, TDBGrid*> { window, window->Grid };
            } },
        { "Receipting", opening(&TPORec::PODetailGrid) },
        { "AP Invoices", opening(&TAPInv::ReceiptGrid) },
        { "AP Invoices with a receipt number typed",
            [](QMdiArea& area) {
                auto* window = new TAPInv(&area);
                // The number is typed before the window is handed back, so this state is judged
                // apart from the untouched window of the entry before it.
                window->ReceiptBox->setText(QStringLiteral("000001"));
                return std::pair<QWidget*, TDBGrid*> { window, window->ReceiptGrid };
            } },
        { "Export Orders as XML",
            [](QMdiArea& area) {
                // The null grid marks a window that offers no line grid, so the pair keeps one
                // shape for all entries.
                return std::pair<QWidget*, TDBGrid*> { new TExportXml(QZDM->KQDATA, &area), nullptr };
            } },
        { "Requisition", opening(&TRequisition::ReqGrid) },
        { "Order Inquiry", opening(&TPOInquiry::pohgrid) },
        { "Orders by Job", opening<TPObyJob>(&TPObyJob::PODetailGrid) },
        { "Orders by Vendor", opening<TPObySupplier>(&TPObySupplier::PODetailGrid) },
        { "Orders by Equipment", opening<TPObyEquip>(&TPObyEquip::PODetailGrid) },
        { "Stock Transfers Control", opening<TTfrsCtrl>(&TTfrsCtrl::BtchGrid) },
        { "Stock Receipts Control", opening<TICRecptCtrl>(&TICRecptCtrl::BtchGrid) },
        { "Stock Issues Control", [](QMdiArea& area) {
              auto* window = new TIssuesCtrl(*QZDM, &area);
              return std::pair<QWidget*, TDBGrid*> { window, window->Btchgrid };
          } },
    };
    for (const auto& [title, open] : windows) {
        // Script, installation and company are new for each window, so a message or a record from
        // one cannot affect the next. They are destroyed in reverse order, which keeps the script
        // alive until the installation that refers to it is gone.
        ScriptedDialogService script;
        DialogServiceInstallation installation { script };
        OrderEntryCompany company;
        // An order of ACME, which the inquiries list by vendor name and date.
        company.appendOrder({ { QStringLiteral("ponumber"), QStringLiteral("000001") },
            { QStringLiteral("supplier"), QStringLiteral("ACME") },
            { QStringLiteral("supname"), QStringLiteral("Acme Lumber & Supply") },
            { QStringLiteral("podate"), QDate(2026, 3, 9) }, { QStringLiteral("postatus"), 2 },
            { QStringLiteral("potype"), QStringLiteral("1") } });
        // The opener is passed rather than a window. Comparing with an empty list makes a failure
        // print the faults themselves, with the title telling which window has them.
        EXPECT_EQ(OpeningSizeFaults(open), QStringList()) << title;
        EXPECT_EQ(script.failures(), QStringList()) << title;
    }
}
