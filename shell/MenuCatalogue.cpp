/*
 * Builds the main menu tree once as a constant table and answers questions about it by walking
 * that table. Small factory functions each produce one command, wrapper functions add a single
 * property to a finished command, and buildCatalogue nests the results in menu order.
 * MainMenuCatalogue keeps the tree in a function-local static, and the lookups reach it through
 * forEachCommand, which also descends into submenus. The tree is not changed after it is built, so
 * pointers and references into it stay valid while the program runs.
 */
#include "shell/MenuCatalogue.h"

#include <QRegularExpression>

namespace {

// Both names are initialised with this file's other static data, and buildCatalogue copies them
// into the companion commands. The catalogue should therefore not be requested first from another
// file's static initialiser: it is built only once and would keep whatever the names held at that
// moment.
const QString palmLibrary = QStringLiteral("QZPalm.dll");
const QString traserLibrary = QStringLiteral("QZTraser.dll");

// Base of the other factories. Left at its defaults, a command has no right, so it is not
// governed, and it has no action. The view, the flags and the posting guard are not parameters;
// they keep the defaults of MenuCommand until a wrapper changes them.
MenuCommand command(const char* name, const char* caption, const char* right = "",
    Opening opening = Opening::None, const char* window = "")
{
    MenuCommand result;
    result.name = QString::fromUtf8(name);
    result.caption = QString::fromUtf8(caption);
    result.right = QString::fromUtf8(right);
    result.opening = opening;
    result.window = QString::fromUtf8(window);
    return result;
}

// The window name is optional here because the handler in the main window does the opening: "sy1"
// names TControlForm, while "PrintFiles" names nothing.
MenuCommand special(const char* name, const char* caption, const char* right = "", const char* window = "")
{
    return command(name, caption, right, Opening::Special, window);
}

MenuCommand child(const char* name, const char* caption, const char* right, const char* window)
{
    return command(name, caption, right, Opening::Child, window);
}

MenuCommand modal(const char* name, const char* caption, const char* right, const char* window)
{
    return command(name, caption, right, Opening::Modal, window);
}

// The flag ties a command to one window, not to one menu entry. "IC33" and "PO33" both carry
// RequisitionOpen and counter 1, so the two views refer to the same requisition window under
// different rights.
MenuCommand single(const char* name, const char* caption, const char* right, const char* window,
    const char* flag, int counter)
{
    MenuCommand result = command(name, caption, right, Opening::Single, window);
    result.singleFlag = QString::fromUtf8(flag);
    result.counter = counter;
    return result;
}

// Leaves the window empty, since the library and entry pair takes its place as the target.
MenuCommand companion(
    const char* name, const char* caption, const char* right, const QString& library, const char* entry)
{
    MenuCommand result = command(name, caption, right, Opening::Companion);
    result.library = library;
    result.entry = QString::fromUtf8(entry);
    return result;
}

// Like the other wrappers, it receives the command by value, changes that copy and returns it, so
// wrappers can be nested in any order. For "po17", separated(inView(Orders, guarded(4, ...)))
// gives one command with a separator before it, the Orders view and posting flag 4.
MenuCommand hidden(MenuCommand item)
{
    item.hidden = true;
    return item;
}

MenuCommand inView(MenuView view, MenuCommand item)
{
    item.view = view;
    return item;
}

// The posting flag is held beside the right and does not replace it: "ic7" has both right "i7" and
// flag 3.
MenuCommand guarded(int postingFlag, MenuCommand item)
{
    item.postingFlag = postingFlag;
    return item;
}

// A separator is a property of the command that follows it and not an entry of its own, so the
// lookups never meet a nameless item.
MenuCommand separated(MenuCommand item)
{
    item.separatorBefore = true;
    return item;
}

// The head of a submenu has no right and no opening of its own. The view is set on the head alone;
// the commands inside keep Both unless they are wrapped themselves.
MenuCommand submenu(const char* name, const char* caption, MenuView view, std::vector<MenuCommand> items)
{
    MenuCommand result = command(name, caption);
    result.view = view;
    result.submenu = std::move(items);
    return result;
}

// The braces fill MenuDefinition by position, so a change to the order of its fields has to be
// repeated here.
MenuDefinition menu(const char* name, const char* caption, MenuView view, std::vector<MenuCommand> items,
    bool hiddenMenu = false)
{
    return { QString::fromUtf8(name), QString::fromUtf8(caption), view, hiddenMenu, std::move(items) };
}

// The order of the push_back calls is the order of the menus, and also the order in which
// GovernedCommands lists names. Menus that exist once for each view, such as the two captioned
// "&Tasks", are separate definitions with different names and views.
std::vector<MenuDefinition> buildCatalogue()
{
    using enum MenuView;
    std::vector<MenuDefinition> menus;
    menus.push_back(menu("File1", "&File", Both,
        {
            hidden(command("Sy8", "Open Data Folder", "s8")),
            special("sy1", "&Data Folder Settings", "s1", "TControlForm"),
            guarded(7, child("sy2", "&Custom Descriptions", "s2", "TCustDesc")),
            special("PrintFiles", "Print Files"),
            separated(special("Exit1", "E&xit")),
            hidden(modal("TestCode1", "Test Code", "", "TImportReceipts")),
        }));
    menus.push_back(menu("Edit1", "Edit", Both,
        { special("Cut1", "Cu&t"), special("Copy1", "&Copy"), special("Paste1", "&Paste"),
            special("Delete1", "&Delete") }));
    menus.push_back(
        menu("View", "Vi&ew", Both, { special("Orders", "&Orders"), special("Inventory", "In&ventory") }));
    // The spelling of a code is part of its name: "IC33" stands beside "ic1", and FindMenuCommand
    // tells upper from lower case. RightOfCommand does not.
    menus.push_back(menu("TasksIC", "&Tasks", Inventory,
        {
            single("ic1", "Enter Stock &Receipts", "i1", "TICRecptCtrl", "ICRecptCtrlOpen", 2),
            single("ic2", "Enter Stock &Issues", "i2", "TIssuesCtrl", "IssuesCtrlOpen", 2),
            single("ic3", "Enter Stock &Transfers", "i3", "TTfrsCtrl", "TfrsCtrlOpen", 2),
            single("ic4", "Prepare for &Physical", "i4", "TStockPrepare", "StockPrepareOpen", 2),
            single("ic5", "Enter P&hysical Count", "i5", "TStockCount", "StockCountOpen", 2),
            single("ic6", "P&ost Physical", "i6", "TPostSt", "PostStOpen", 2),
            single("IC33", "Enter Re&quisitions", "i33", "TRequisition", "RequisitionOpen", 1),
            companion("ic34", "Administer &Mobile Issues", "", palmLibrary, "show_IVadmin"),
            separated(guarded(3, child("ic7", "&Send Inventory Costs to Job Cost", "i7", "TPostIC"))),
            child("ic12", "Update from Billing", "i12", "TSNInterface"),
        }));
    menus.push_back(menu("TasksPO", "&Tasks", Orders,
        {
            single("po1", "Enter &Orders", "p1", "TPOEntry", "POEntryOpen", 1),
            single("po12", "&Process Pending Orders", "p12", "TCommitorders", "CommitordersOpen", 2),
            single("po2", "Enter &Change Orders", "p2", "TPOVar", "POVarOpen", 1),
            single("po25", "Enter Re&turn Authorities", "p25", "TRAEntry", "RAEntryOpen", 1),
            single("PO33", "Enter Re&quisitions", "p33", "TRequisition", "RequisitionOpen", 1),
            companion("po23", "Administer &Mobile Orders", "p23", palmLibrary, "show_POadmin"),
            separated(single("po3", "Enter &Receipts", "p3", "TPORec", "PORecOpen", 1)),
            single("po4", "Enter &Invoices", "p4", "TAPInv", "APInvOpen", 1),
            separated(guarded(1, child("po5", "Send Orders to &Job Cost", "p5", "TPostPO"))),
            guarded(2, child("po6", "Send Invoices to &Accounts Payable", "p6", "TPostAPIF")),
            separated(child("po27", "Close Orders", "p27", "TPOClose")),
        }));
    menus.push_back(
        menu("importIV", "Import", Both, { command("ImportTRASERItems1", "Import TRA-SER Items") }, true));
    // "ImportXMLOrders" shares right "p21" with "po21", and "ImportCSVOrders" shares right "p17"
    // and posting flag 4 with "po17". A change to one of a pair belongs in the other too.
    menus.push_back(menu("Import", "I&mport", Both,
        {
            // The import-only mode's items need the rights of the Tools items
            // that open the same imports.
            modal("ImportXMLOrders", "Import XML Orders", "p21", "TBuyout"),
            guarded(4, modal("ImportCSVOrders", "Import CSV Orders", "p17", "TImportPo")),
        },
        true));
    // Several windows here are opened from the Inventory setup menu as well, but under that view's
    // own rights: TItemMaster needs "p8" here and "i9" there. In a caption "&&" stands for a
    // visible ampersand and a single "&" marks the access key.
    menus.push_back(menu("POSetup", "&Setup", Orders,
        {
            child("po8", "&Item ...", "p8", "TItemMaster"),
            child("po9", "Item &Class ...", "p9", "TCategories"),
            child("po10", "&Location ...", "p10", "TLocMaint"),
            child("po11", "&Standard Text ...", "p11", "TStdTextMaint"),
            child("po14", "A&ddons ...", "p14", "TAddCharges"),
            child("po29", "&Price List ...", "p29", "TPriceList"),
            child("po30", "&Job && Vendor Price List ...", "p30", "TICJobPricelist"),
            child("po26", "Return Type ...", "p26", "TRACodes"),
            child("po13", "&Retainage Codes ...", "p13", "TRetentions"),
            child("po15", "Vendor &Terms ...", "p15", "TTerms"),
            child("PO16", "&Delivery Conditions ...", "p16", "TRecDelCond"),
            child("PO18", "&Vendor Details ...", "p18", "TAPVShiptoMaint"),
            companion("po24", "&Mobile Profile", "p24", palmLibrary, "show_POprofile"),
        }));
    menus.push_back(menu("IVSetup", "&Setup", Inventory,
        {
            child("ic9", "&Item ...", "i9", "TItemMaster"),
            child("ic10", "Item &Class ...", "i10", "TCategories"),
            child("ic11", "&Location ...", "i11", "TLocMaint"),
            child("ic13", "&Price List ...", "i13", "TPriceList"),
            child("ic14", "&Job && Vendor Price List ...", "i14", "TICJobPricelist"),
            modal("IC16", "Send Items to Billing", "i16", "Tsenditems"),
            companion("IC30", "&Mobile Profile", "", palmLibrary, "show_IVprofile"),
        }));
    menus.push_back(menu("InquiryPO", "&Inquiry", Orders,
        {
            single("po7", "&Orders", "p7", "TPOInquiry", "POInquiryOpen", 2),
            single("po19", "Orders by &Job", "p19", "TPObyJob", "PObyJobOpen", 2),
            child("po35", "Orders by Equipment", "p35", "TPObyEquip"),
            single("po20", "Orders by &Vendor", "p20", "TPObySupplier", "PObySupplierOpen", 2),
            child("po28", "&Return Authorites", "p28", "TRAInquiry"),
            child("po36", "Archived Orders", "p36", "TPOHistInquiry"),
        }));
    menus.push_back(menu("InquiryIC", "&Inquiry", Inventory,
        {
            single("ic8", "I&tems", "i8", "TICInquiry", "ICInquiryOpen", 1),
            child("IC17", "Issues by Job", "i17", "TICIssuesbyJob"),
            child("IC19", "Issues by Equipment", "i19", "TIssuesbyEquip"),
        }));
    // Both Report Manager commands are governed by the same right "s3", so it enables or withholds
    // them in the two views together. clearReportEntries keeps a fixed two leading actions in
    // these menus, so a further command here means checking that count.
    menus.push_back(
        menu("ReportsPO", "&Reports", Orders, { modal("Sy3", "Report Manager", "s3", "TCustomReports") }));
    menus.push_back(
        menu("ReportsIC", "&Reports", Inventory, { modal("Sy7", "Report Manager", "s3", "TCustomReports") }));

    // Built ahead of the menu because no factory or wrapper sets the hint; it is assigned to the
    // finished command, which is then copied into its place in the list.
    MenuCommand importIssues = inView(Inventory, modal("ic18", "Import &Issues", "i18", "TImportIssues"));
    importIssues.hint = QStringLiteral("Import Issues from text file ");
    // The menu itself belongs to both views, so each item that suits only one is narrowed with
    // inView. An item without it, such as "po34" or "po37", keeps Both even though its code begins
    // with "po". The two Move Data submenus are separate entries, one for each view.
    menus.push_back(menu("SysTools", "Too&ls", Both,
        {
            special("Sy5", "&Upgrade Files", "s5", "TUpgradefiles"),
            special("sy9", "File &Tools ", "s9", "TBackup"),
            inView(Inventory, modal("ic20", "SM Synchronization", "i20", "TSMSync")),
            hidden(command("Sy21", "&Estimating Work Files")),
            separated(inView(Orders, guarded(4, modal("po17", "&Import Orders", "p17", "TImportPo")))),
            modal("po34", "Import Receipts", "p34", "TImportReceipts"),
            // Change orders imported, committed or not, are change orders
            // entered: the right of Enter Change Orders.
            modal("po37", "Import CO's", "p2", "TImportCOs"),
            importIssues,
            inView(Orders, modal("po21", "Import XML Orders ", "p21", "TBuyout")),
            inView(Orders, child("po22", "Export Orders as &XML", "p22", "TExportXml")),
            companion("sy10", "Import T&RA-SER Items", "", traserLibrary, "show_traser"),
            separated(submenu("Movedataic", "&Move data", Inventory,
                { modal("IC15", "Move IC Transactions to History", "i15", "TICArchive") })),
            submenu("MoveDataPO", "&Move Data", Orders,
                {
                    modal("po31", "Move &POs && COs To History", "p31", "TPOToHist"),
                    modal("po32", "Move &Receipts && Invoices To History", "p32", "TMoveRecToHistory"),
                }),
            separated(special("Email1", "E-m&ail")),
            special("Calculator1", "&Calculator"),
            companion("sys10", "Barcodes", "", palmLibrary, "show_barcode"),
            separated(guarded(6, child("sy4", "&User Settings", "s4", "Tusermaint"))),
            modal("sy6", "&Customize", "s6", "TToolbarForm"),
            hidden(command("sy20", "Add/Remove &Add On's")),
        }));
    menus.push_back(
        menu("Window", "&Window", Both, { special("Tile1", "&Tile"), special("Cascade1", "&Cascade") }));
    menus.push_back(menu("Help1", "&Help", Both,
        {
            special("contents", "Help Topics"),
            special("ViewReadme1", "Documents..."),
            special("WebSite1", "Web Site"),
            separated(modal("About1", "&About...", "", "TAboutBox")),
        }));
    // Hidden as a whole, and its commands carry no right. The two equipment entries also have
    // Opening::None, unlike the three formats above them.
    menus.push_back(menu("Code1", "Code", Both,
        {
            special("JobFormat1", "Job Format"),
            special("JobCCFormat1", "Job Cost Code Format"),
            special("GLFormat1", "GL Format"),
            command("EquipFormat1", "Equipment Format"),
            command("EquipCCFormat1", "Equipment Cost Code Format"),
        },
        true));
    return menus;
}

// Visits a command before the commands of its submenu, so "Movedataic" comes just ahead of "IC15".
// An empty submenu ends the recursion. The visitor gets a reference to the stored command, not to
// a copy, which is what lets FindMenuCommand return its address.
template <typename Visit> void forEachCommand(const std::vector<MenuCommand>& commands, const Visit& visit)
{
    for (const MenuCommand& item : commands) {
        visit(item);
        forEachCommand(item.submenu, visit);
    }
}

// Hidden menus and hidden commands are visited too, so a lookup finds them whether or not they are
// on the screen.
template <typename Visit> void forEachCommand(const Visit& visit)
{
    for (const MenuDefinition& definition : MainMenuCatalogue())
        forEachCommand(definition.commands, visit);
}

}

// The first call builds the table and later calls return the same object; the language guarantees
// that the initialisation runs once even with several threads.
const std::vector<MenuDefinition>& MainMenuCatalogue()
{
    static const std::vector<MenuDefinition> catalogue = buildCatalogue();
    return catalogue;
}

const MenuCommand* FindMenuCommand(const QString& name)
{
    const MenuCommand* found = nullptr;
    forEachCommand([&](const MenuCommand& item) {
        // The walk cannot be stopped early, so the null test keeps the first match and lets the
        // remaining commands pass.
        if (found == nullptr && item.name == name)
            found = &item;
    });
    return found;
}

// Submenu heads have no right and drop out, while their commands are listed. The result starts
// with "Sy8", "sy1", "sy2"; "PrintFiles" is passed over because its right is empty.
QStringList GovernedCommands()
{
    QStringList names;
    forEachCommand([&](const MenuCommand& item) {
        if (!item.right.isEmpty())
            names << item.name;
    });
    return names;
}

QString RightOfCommand(const QString& command)
{
    QString right;
    forEachCommand([&](const MenuCommand& item) {
        // An empty right also means "still searching", so a match without a right does not end the
        // search, and a later command of the same name with a right would supply the answer. "PO1"
        // matches "po1" and gives "p1".
        if (right.isEmpty() && item.name.compare(command, Qt::CaseInsensitive) == 0)
            right = item.right;
    });
    return right;
}

QString PlainCaption(const QString& caption)
{
    QString text = caption;
    // The doubled ampersands are parked as a control character first, since removing every "&"
    // would lose them as well. "&Job && Vendor Price List ..." loses its access mark, gets one "&"
    // back in place of the parked character, and ends as "Job & Vendor Price List".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    // Anchored at the end, so dots inside a caption stay. Blanks around the dots go with them, and
    // trimmed() handles captions that end in a blank without dots, such as "File &Tools ".
    static const QRegularExpression trailingDots(QStringLiteral("\\s*\\.+\\s*$"));
    return text.remove(trailingDots).trimmed();
}
