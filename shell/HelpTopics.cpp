/*
 * Turns the window that has the focus into a help page and opens it with the desktop. The viewer
 * gathers class names from the focused widget up through its parents, HelpPageFor looks them up in
 * a fixed table, nearest first, and a match becomes a ".htm" path beside HelpFile. HelpFile itself
 * is opened when no name matches or the page is not on disk. Nothing is remembered between
 * requests, so each one goes by the focus and the folder of that moment.
 */
#include "shell/HelpTopics.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include "platform/os/DesktopLauncher.h"
#include "shell/StartupHandOffs.h"

namespace {

// The first strings must equal the class names Qt's meta-objects report, so a renamed window class
// quietly loses its page and gets the index. The second ones must equal HeadingAnchor of the
// guide's heading, since the pages are named by it; a reworded heading therefore needs a change
// here. Classes may share an anchor.
constexpr std::pair<const char*, const char*> windowTopics[] = {
    { "TPOEntry", "a-first-order-on-the-sample-company" },
    { "TPOCard", "a-first-order-on-the-sample-company" },
    { "TPOVar", "a-change-order-on-the-sample-order" },
    { "TPOVarAuto", "a-change-order-on-the-sample-order" },
    { "TCommitorders", "approving-committing-and-printing-an-order" },
    { "TPostPO", "sending-the-sample-order-to-job-cost" },
    { "TPORecPost", "posting-the-receipt" },
    { "TPORec", "receiving-the-sample-order" },
    { "TImportReceipts", "importing-receipts-from-a-file-on-the-sample-company" },
    { "TAPInv", "a-first-supplier-invoice-on-the-sample-company" },
    { "TAddCharges", "a-first-supplier-invoice-on-the-sample-company" },
    { "TPostAPIF", "sending-the-sample-invoice-to-accounts-payable" },
    { "TRAEntry", "a-return-authority-on-the-sample-company" },
    { "TRACodes", "a-return-authority-on-the-sample-company" },
    { "TRAInquiry", "a-return-authority-on-the-sample-company" },
    { "TRequisition", "a-first-requisition-on-the-sample-company" },
    { "TCustDesc", "custom-descriptions-and-setup-lists-on-the-sample-company" },
    { "TStdTextMaint", "custom-descriptions-and-setup-lists-on-the-sample-company" },
    { "TAPVShiptoMaint", "custom-descriptions-and-setup-lists-on-the-sample-company" },
    { "TICJobPricelist", "custom-descriptions-and-setup-lists-on-the-sample-company" },
    { "TUpgradefiles", "file-tools-and-data-upgrade-on-the-sample-company" },
    { "TBackup", "file-tools-and-data-upgrade-on-the-sample-company" },
    { "TPostIC", "sending-inventory-costs-to-job-cost" },
    { "TCategories", "item-classes-locations-and-cost-layers-on-the-sample-company" },
    { "TLocMaint", "item-classes-locations-and-cost-layers-on-the-sample-company" },
    { "TPriceList", "price-lists-price-breaks-and-the-price-list-spreadsheet-on-the-sample-company" },
    { "TStockPrepare", "a-physical-count-on-the-sample-company" },
    { "TStockCount", "a-physical-count-on-the-sample-company" },
    { "TPostSt", "a-physical-count-on-the-sample-company" },
    { "TItemMaster", "the-item-master-and-the-item-list-spreadsheet-on-the-sample-company" },
    { "TTfrsCtrl", "stock-transfers-and-stock-receipts-on-the-sample-company" },
    { "TTransferEntry", "stock-transfers-and-stock-receipts-on-the-sample-company" },
    { "TICRecptCtrl", "stock-transfers-and-stock-receipts-on-the-sample-company" },
    { "TICReceipts", "stock-transfers-and-stock-receipts-on-the-sample-company" },
    { "TIssuesCtrl", "stock-issues-on-the-sample-company" },
    { "TIssues", "stock-issues-on-the-sample-company" },
    { "TImportIssues", "stock-issues-on-the-sample-company" },
    { "TSMSync", "service-parts-and-billing-on-the-sample-company" },
    { "Tsenditems", "service-parts-and-billing-on-the-sample-company" },
    { "TSNInterface", "service-parts-and-billing-on-the-sample-company" },
    { "TICInquiry", "item-inquiry-issues-by-job-and-the-transaction-archive-on-the-sample-company" },
    { "TICIssuesbyJob", "item-inquiry-issues-by-job-and-the-transaction-archive-on-the-sample-company" },
    { "TIssuesbyEquip", "item-inquiry-issues-by-job-and-the-transaction-archive-on-the-sample-company" },
    { "TICArchive", "item-inquiry-issues-by-job-and-the-transaction-archive-on-the-sample-company" },
    { "TPOInquiry", "order-inquiries-on-the-sample-company" },
    { "TPObyJob", "order-inquiries-on-the-sample-company" },
    { "TPObySupplier", "order-inquiries-on-the-sample-company" },
    { "TPObyEquip", "order-inquiries-on-the-sample-company" },
    { "TImportPo", "importing-and-exporting-orders-and-change-orders-on-the-sample-company" },
    { "TBuyout", "importing-and-exporting-orders-and-change-orders-on-the-sample-company" },
    { "TExportXml", "importing-and-exporting-orders-and-change-orders-on-the-sample-company" },
    { "TImportCOs", "importing-and-exporting-orders-and-change-orders-on-the-sample-company" },
    { "TPOClose", "closing-the-sample-order" },
    { "TPOToHist", "moving-the-sample-order-to-history" },
    { "TMoveRecToHistory", "moving-the-sample-receipts-and-invoices-to-history" },
    { "TPOHistInquiry", "moving-the-sample-receipts-and-invoices-to-history" },
};

// The comparison is exact, including case, and the first match wins; an empty result means the
// class has no walk-through.
QString topicOf(const QString& windowClass)
{
    for (const auto& [name, anchor] : windowTopics)
        if (windowClass == QLatin1String(name))
            return QString::fromLatin1(anchor);
    return {};
}

}

std::span<const std::pair<const char*, const char*>> WindowHelpTopics() { return windowTopics; }

// The walk does not stop at a window's edge: a dialog's owner follows the dialog, so a dialog
// without a topic falls back to its owner's. A null widget gives an empty list.
QStringList WindowClassesAround(const QWidget* widget)
{
    QStringList classes;
    for (; widget != nullptr; widget = widget->parentWidget())
        classes << QString::fromLatin1(widget->metaObject()->className());
    return classes;
}

QString HelpPageFor(int context, const QStringList& windowClasses)
{
    if (context == HelpContentsContext)
        return HelpFile;
    // For { "QLineEdit", "TPORec" } the first name has no topic and is passed over; the second
    // gives "receiving-the-sample-order.htm" in HelpFile's folder.
    for (const QString& windowClass : windowClasses) {
        const QString topic = topicOf(windowClass);
        if (topic.isEmpty())
            continue;
        const QString page = QFileInfo(HelpFile).dir().filePath(topic + QStringLiteral(".htm"));
        // The search ends at the nearest window with a topic even when its page is missing: a page
        // found farther out would describe another window.
        return QFileInfo::exists(page) ? page : HelpFile;
    }
    return HelpFile;
}

// The returned function captures nothing and may be kept; the focus is looked up when it is
// called.
HelpViewer ProgramHelpViewer()
{
    return [](int context) {
        const QWidget* focused = QApplication::focusWidget();
        // A window may be active with no widget focused. If there is no active window either, the
        // class list is empty and HelpFile opens.
        if (focused == nullptr)
            focused = QApplication::activeWindow();
        desktopLauncher().openDocument(HelpPageFor(context, WindowClassesAround(focused)));
    };
}
