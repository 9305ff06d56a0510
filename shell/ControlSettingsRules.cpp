/*
 * Reads, checks and writes the company's purchasing and inventory settings for an editor that
 * works on plain copies of most values while CONTROL stays in an open edit. A caller first takes
 * the lock with ClaimLock, then OpenEditor fills the public members from the tables, the window
 * changes them, and Accept runs the checks and hands over to Save. Checks answer with an optional
 * refusal naming a page and control, whereas unreadable numbers and failed writes travel as
 * exceptions. CloseEditor must end the session, because OpenEditor hangs handlers and masks on the
 * shared CONTROL fields that outlast a single opening.
 */
#include "shell/ControlSettingsRules.h"

#include <exception>

#include <QFileInfo>

#include "data/FolderSettings.h"
#include "data/MailTexts.h"
#include "data/OrderNumbering.h"
#include "data/PostingFlags.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQTXDM.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/settings/Paths.h"
#include "platform/ui/DialogService.h"

namespace {

// Shown by both OpenControl and ShowAccountDescriptions for whatever exception reaches them, so
// the text does not tell one cause from another.
const QString controlInUse = QStringLiteral("The control file is currently in use. Please try again later.");

// The highest method number a type may store; it has to agree with the length of the list
// NumberingMethodNames builds for the same type.
int methodCount(int orderType) { return orderType == 1 ? 4 : 5; }

QString numberText(qint64 value) { return QString::number(value); }

// Change-order values carry four decimals; trailing zeros are not shown.
QString amountText(double value)
{
    // Fixed notation with four decimals guarantees a decimal point, which stops the loop below
    // before it can eat zeros of the whole part: 100 becomes "100.0000", then "100.", then "100",
    // while 12.5 ends as "12.5".
    QString text = QString::number(value, 'f', 4);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// Accepts surrounding blanks but throws on anything else that is not a whole number, an empty text
// included. Callers therefore test IsBlank first wherever a blank is allowed.
qint64 integerOf(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'") + text + QStringLiteral("' is not a valid integer value"));
    return value;
}

double amountOf(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'") + text + QStringLiteral("' is not a valid floating point value"));
    return value;
}

// Method 4 is "Use Job Sequence" for each order type. The types are examined whether or not they
// are ticked in usepo.
bool usesJobSequence(const POControlValues& values)
{
    for (const OrderNumbering& numbering : values.types)
        if (numbering.method == 4)
            return true;
    return false;
}

// Only the number's text is compared: its width decides whether the
// incrementing section can hold it.
std::optional<SettingsRefusal> checkNumbering(int orderType, const OrderNumbering& numbering)
{
    // A size of "0" counts as blank here because ReadPOControl turns an unset stored size into the
    // text "0"; without that, a type with no prefix and no separator would be refused as half set
    // up.
    const bool prefixSet = !IsBlank(numbering.prefix);
    const bool separatorSet = !IsBlank(numbering.separator);
    const bool sizeSet = !IsBlank(numbering.size);
    if (!prefixSet && !separatorSet && (!sizeSet || numbering.size.trimmed() == QLatin1String("0")))
        return std::nullopt;
    if (prefixSet && separatorSet && sizeSet) {
        // Size is a number of digits, compared with the length of the trimmed text and not with
        // its value. With size 4, "1000" passes (4 >= 4) and "10000" is refused (4 < 5); leading
        // zeros count too, so "00012" needs size 5. A size that is no number throws from integerOf
        // instead of giving a refusal.
        if (integerOf(numbering.size) >= numbering.nextNumber.trimmed().length())
            return std::nullopt;
        return SettingsRefusal { ControlPage::OrderNumberAssignment, OrderTypeField(orderType, "segsize"),
            QStringLiteral("The next order number is bigger than the increment size.\r"
                           "This is not a valid configuration.") };
    }
    // Reached by mixed settings, for example a prefix without a separator, or a size of "4" with
    // neither of the other two. The refusal points at the prefix whichever of the three is the odd
    // one out.
    return SettingsRefusal { ControlPage::OrderNumberAssignment, OrderTypeField(orderType, "prefix"),
        QStringLiteral("Prefix, Separator and the Increment must all either be setup or all blank.\r"
                       "This is not a valid configuration.") };
}

// Both states count as a pending edit, since a record being created is in dsInsert and not in
// dsEdit.
bool inEdit(const TtbTable& table)
{
    return table.State() == TDataSetState::dsEdit || table.State() == TDataSetState::dsInsert;
}

}

// The order is part of the stored data: an entry's position plus one is its method number.
// Position 3 is method 4, which usesJobSequence looks for, and the entry added for types 2-4 is
// method 5, which NumberingEditable looks for. Inserting or reordering entries would change the
// meaning of stored records.
QStringList NumberingMethodNames(int orderType)
{
    QStringList names { QStringLiteral("Use PO Next Number"), QStringLiteral("From Location"),
        QStringLiteral("From User"), QStringLiteral("Use Job Sequence") };
    switch (orderType) {
    case 2:
        names << QStringLiteral("Use Next Blanket Number");
        break;
    case 3:
        names << QStringLiteral("Use Next Unit Rate Number");
        break;
    case 4:
        names << QStringLiteral("Use Next Subcontract Number");
        break;
    default:
        break;
    }
    return names;
}

QStringList InsuranceLevelNames()
{
    return { QStringLiteral("No Message on Orders or Receipts"),
        QStringLiteral("Warnings on Orders and Receipts"),
        QStringLiteral("Warnings on Orders, Errors on Receipts"),
        QStringLiteral("Errors on Orders and Receipts") };
}

// separatorItems in ControlFormWidgets.h puts a blank entry ahead of these, which is how a
// separator can be left unset.
QStringList SeparatorChoices()
{
    return { QStringLiteral("/"), QStringLiteral("\\"), QStringLiteral("-"), QStringLiteral("_") };
}

// The result serves twice: as a POCTRL field name when reading and writing, and as the object name
// of a control in a refusal. A change here affects both uses.
QString OrderTypeField(int orderType, const char* suffix)
{
    return QStringLiteral("po") + QString::number(orderType) + QLatin1String(suffix);
}

QString NextNumberField(int orderType)
{
    return orderType == 1 ? QStringLiteral("ponextno") : OrderTypeField(orderType, "nextno");
}

QString MethodField(int orderType)
{
    return orderType == 1 ? QStringLiteral("poassignmeth") : OrderTypeField(orderType, "assignmeth");
}

bool NumberingEditable(int orderType, int method) { return orderType == 1 ? method == 1 : method == 5; }

// Works on the copied values only; nothing reaches the table until WritePOControl. Under an
// editable method it leaves everything as it is, so it may be called repeatedly.
void ApplyNumberingMethod(int orderType, OrderNumbering& numbering)
{
    if (NumberingEditable(orderType, numbering.method))
        return;
    numbering.prefix.clear();
    numbering.separator.clear();
    numbering.size.clear();
    // Type 1's next number is the company's order counter, shown on its own page.
    if (orderType != 1)
        numbering.nextNumber.clear();
}

POControlValues ReadPOControl(TtbTable& poctrl)
{
    const TableScope scope(poctrl);
    POControlValues values;
    // Returns before any field is read. Apart from the first order number, the defaults are those
    // of the structs: method 1, insurance level 1 and no order type in use, which CheckPOControl
    // will refuse until one is ticked.
    if (poctrl.IsEmpty()) {
        values.types[0].nextNumber = QStringLiteral("1");
        return values;
    }
    poctrl.First();
    const auto text = [&](const QString& name) { return poctrl.FieldByName(name).AsString(); };
    const auto flag = [&](const QString& name) { return poctrl.FieldByName(name).AsBoolean(); };
    const auto integer = [&](const QString& name) { return poctrl.FieldByName(name).AsLargeInt(); };
    for (int type = 1; type <= 4; ++type) {
        OrderNumbering& numbering = values.types[std::size_t(type - 1)];
        const qint64 method = integer(MethodField(type));
        // The range is tested on the 64-bit value before it is narrowed to int, so a huge stored
        // number cannot wrap into a valid method. A stored 5 is kept for type 2 but reads as 1 for
        // type 1, whose list ends at 4.
        numbering.method = method >= 1 && method <= methodCount(type) ? int(method) : 1;
        numbering.nextNumber = numberText(integer(NextNumberField(type)));
        numbering.prefix = text(OrderTypeField(type, "prefix"));
        numbering.separator = text(OrderTypeField(type, "sep"));
        numbering.size = numberText(integer(OrderTypeField(type, "segsize")));
        // Has to come after the fields above are filled, as it blanks some of them again. A type 2
        // record with method 1 loses its prefix, separator, size and next number in the copy.
        ApplyNumberingMethod(type, numbering);
        values.usepo[std::size_t(type - 1)] = flag(QStringLiteral("usepo") + QString::number(type));
        // Clamped to 1-4 while still 64 bits wide: 0 gives 1, 3 stays 3 and 9 gives 4.
        const qint64 level = integer(QStringLiteral("subins") + QString::number(type));
        values.subins[std::size_t(type - 1)] = level < 1 ? 1 : int(std::min<qint64>(level, 4));
    }
    values.ranextno = numberText(integer(QStringLiteral("ranextno")));
    values.jobinclength = numberText(integer(QStringLiteral("jobinclength")));
    values.jobsep = text(QStringLiteral("jobsep"));
    values.poformmenu = text(QStringLiteral("poformmenu"));
    values.coformmenu = text(QStringLiteral("coformmenu"));
    values.subformmenu = text(QStringLiteral("subformmenu"));
    values.raformmenu = text(QStringLiteral("raformmenu"));
    values.autocopo = flag(QStringLiteral("autocopo"));
    values.autocosub = flag(QStringLiteral("autocosub"));
    values.autocommit = flag(QStringLiteral("autocommit"));
    values.showcodlg = flag(QStringLiteral("showcodlg"));
    values.mincovalue = amountText(poctrl.FieldByName(QStringLiteral("mincovalue")).AsFloat());
    values.maxcovalue = amountText(poctrl.FieldByName(QStringLiteral("maxcovalue")).AsFloat());
    values.comodlines = flag(QStringLiteral("comodlines"));
    values.showpricelists = flag(QStringLiteral("showpricelists"));
    values.estovrwarn = flag(QStringLiteral("estovrwarn"));
    // Any stored status but 1 reads as unticked, and WritePOControl then stores 2, so a record
    // holding 0 is normalised to 2 by the next save.
    values.commitUnapprovedSubcontractCOs = integer(QStringLiteral("subapprvstatus")) == 1;
    return values;
}

// Stops at the first problem, so the user is sent to one control at a time. Nothing is written,
// but the two job-number questions open dialogs, which means a call can wait for the user and
// should be made once per OK.
std::optional<SettingsRefusal> CheckPOControl(const POControlValues& values)
{
    // The value-initialised array is all false, so this is true when no type is ticked.
    if (values.usepo == std::array<bool, 4> {})
        return SettingsRefusal { ControlPage::OrderTypes, QStringLiteral("usepo1"),
            QStringLiteral("You must select at least 1 order type") };
    // Both questions may follow each other when length and separator are missing. Yes accepts the
    // setting as it is and moves on; any other answer returns a refusal with an empty message,
    // because the user has already read the text and only needs to be taken to the control.
    if (usesJobSequence(values)) {
        const QString intro
            = QStringLiteral("You have selected to use the job number to derive at least one "
                             "type of order number.\rTo allow this to work you need to define ");
        if (IsBlank(values.jobinclength) || values.jobinclength.trimmed() == QLatin1String("0")) {
            if (dialogs().ask(MessageKind::Warning,
                    intro
                        + QStringLiteral(
                            "the length of the incrementing section of the number.\rThis length is "
                            "currently set to nil which will disable this feature.  Do you want to "
                            "proceed?"),
                    DialogButton::Yes | DialogButton::No)
                != DialogButton::Yes)
                return SettingsRefusal { ControlPage::OrderTypes, QStringLiteral("jobinclength"), QString() };
        }
        if (IsBlank(values.jobsep)) {
            if (dialogs().ask(MessageKind::Warning,
                    intro
                        + QStringLiteral(
                            "a separator for the incrementing section of the number.\rThis separator "
                            "is not currently set which will disable this feature.  Do you want to "
                            "proceed?"),
                    DialogButton::Yes | DialogButton::No)
                != DialogButton::Yes)
                return SettingsRefusal { ControlPage::OrderTypes, QStringLiteral("jobsep"), QString() };
        }
    }
    // Runs over all four types before the "RA" test starts, so an incomplete setup of type 4 is
    // reported ahead of a reserved prefix on type 1.
    for (int type = 1; type <= 4; ++type)
        if (auto refusal = checkNumbering(type, values.types[std::size_t(type - 1)]))
            return refusal;
    // The comparison is exact and case-sensitive: "RA" is refused, while "ra" and "RA1" are not.
    for (int type = 1; type <= 4; ++type)
        if (values.types[std::size_t(type - 1)].prefix == QLatin1String("RA"))
            return SettingsRefusal { ControlPage::OrderNumberAssignment, OrderTypeField(type, "prefix"),
                QStringLiteral("Prefix can not be \"RA\". This is reservered for Return Authorizations.") };
    return std::nullopt;
}

// Takes the text and not the table, so Accept must first bring the pending CONTROL edit up to date
// and pass the field's value.
std::optional<SettingsRefusal> CheckDefaultLocation(const QString& defaultLocation)
{
    if (!IsBlank(defaultLocation))
        return std::nullopt;
    // The picker, where the location is chosen: the stored value beside it is read-only.
    return SettingsRefusal { ControlPage::FileLocations, QStringLiteral("LocationPicker"),
        QStringLiteral("The Default Stock Location can not be blank.") };
}

// Expects values that passed CheckPOControl and a transaction opened by the caller, since
// integerOf and amountOf can still throw between Edit and Post.
void WritePOControl(TtbTable& poctrl, const POControlValues& values)
{
    const TableScope scope(poctrl);
    poctrl.First();
    poctrl.Edit();
    const auto setText
        = [&](const QString& name, const QString& value) { poctrl.FieldByName(name).SetAsString(value); };
    const auto setFlag
        = [&](const QString& name, bool value) { poctrl.FieldByName(name).SetAsBoolean(value); };
    // The blank test protects integerOf, which throws on an empty text, and it keeps counters
    // alive: ApplyNumberingMethod blanks the next number of a locked type 2-4, and the stored one
    // must survive that.
    const auto setNumberWhenGiven = [&](const QString& name, const QString& value) {
        if (!IsBlank(value))
            poctrl.FieldByName(name).SetAsInteger(integerOf(value));
    };
    for (int type = 1; type <= 4; ++type) {
        const OrderNumbering& numbering = values.types[std::size_t(type - 1)];
        setNumberWhenGiven(NextNumberField(type), numbering.nextNumber);
        poctrl.FieldByName(MethodField(type)).SetAsInteger(numbering.method);
        setText(OrderTypeField(type, "prefix"), numbering.prefix);
        setText(OrderTypeField(type, "sep"), numbering.separator);
        // Unlike the next number, a blank size is stored as 0, so switching to a locked method
        // really removes the old size, just as prefix and separator are overwritten with blanks.
        // ReadPOControl shows the 0 as "0", which checkNumbering accepts as unset.
        poctrl.FieldByName(OrderTypeField(type, "segsize"))
            .SetAsInteger(IsBlank(numbering.size) ? 0 : integerOf(numbering.size));
        setFlag(QStringLiteral("usepo") + QString::number(type), values.usepo[std::size_t(type - 1)]);
        poctrl.FieldByName(QStringLiteral("subins") + QString::number(type))
            .SetAsInteger(values.subins[std::size_t(type - 1)]);
    }
    setNumberWhenGiven(QStringLiteral("ranextno"), values.ranextno);
    setNumberWhenGiven(QStringLiteral("jobinclength"), values.jobinclength);
    setText(QStringLiteral("jobsep"), values.jobsep);
    setText(QStringLiteral("poformmenu"), values.poformmenu);
    setText(QStringLiteral("coformmenu"), values.coformmenu);
    setText(QStringLiteral("subformmenu"), values.subformmenu);
    setText(QStringLiteral("raformmenu"), values.raformmenu);
    setFlag(QStringLiteral("comodlines"), values.comodlines);
    setFlag(QStringLiteral("autocopo"), values.autocopo);
    setFlag(QStringLiteral("autocosub"), values.autocosub);
    setFlag(QStringLiteral("autocommit"), values.autocommit);
    setFlag(QStringLiteral("showpricelists"), values.showpricelists);
    poctrl.FieldByName(QStringLiteral("subapprvstatus"))
        .SetAsInteger(values.commitUnapprovedSubcontractCOs ? 1 : 2);
    setFlag(QStringLiteral("showcodlg"), values.showcodlg);
    // Stored values are left alone when the text is blank; to set a limit to zero the user has to
    // type 0.
    if (!IsBlank(values.mincovalue))
        poctrl.FieldByName(QStringLiteral("mincovalue")).SetAsFloat(amountOf(values.mincovalue));
    if (!IsBlank(values.maxcovalue))
        poctrl.FieldByName(QStringLiteral("maxcovalue")).SetAsFloat(amountOf(values.maxcovalue));
    setFlag(QStringLiteral("estovrwarn"), values.estovrwarn);
    poctrl.Post();
}

// Visits every user and posts each record, changed or not. Save runs it in the workstation
// transaction, so a failure halfway through takes the earlier users back as well.
void CleanUserOrderTypeRights(TtbTable& users, const std::array<bool, 4>& usepo)
{
    const TableScope scope(users);
    for (users.First(); !users.Eof(); users.Next()) {
        users.Edit();
        for (int type = 1; type <= 4; ++type) {
            if (usepo[std::size_t(type - 1)])
                continue;
            // With only type 2 out of use, a user whose default is 2 ends with potype2 off and
            // default 0, while a user whose default is 3 loses just potype2. Once set to 0, the
            // default matches none of the remaining types.
            users.FieldByName(QStringLiteral("potype") + QString::number(type)).SetAsBoolean(false);
            TField& defaultType = users.FieldByName(QStringLiteral("defaultpotype"));
            if (defaultType.AsInteger() == type)
                defaultType.SetAsInteger(0);
        }
        users.Post();
    }
}

// Positions in this list are what REQCTRL stores: 0 is "None", 1 "Location", and caption n sits at
// n + 1, so wbs1 is 2 and wbs12 is 13.
QStringList RequisitionMappingNames(TtbTable& sysdesc)
{
    const TableScope scope(sysdesc);
    sysdesc.First();
    QStringList names { QStringLiteral("None"), QStringLiteral("Location") };
    // Blank captions are added too, even when SYSDESC has no record; skipping them would shift the
    // later entries and change what a stored position means.
    for (int wbs = 1; wbs <= 12; ++wbs)
        names << (sysdesc.IsEmpty()
                ? QString()
                : sysdesc.FieldByName(QStringLiteral("wbs") + QString::number(wbs)).AsString());
    return names;
}

// Case is ignored, so "std" passes when the list holds "STD". A blank passes so that the default
// group can be cleared.
QString TaxGroupRefusal(const QString& value, const QStringList& groups)
{
    if (IsBlank(value) || groups.contains(value, Qt::CaseInsensitive))
        return {};
    return QStringLiteral("\"") + value
        + QStringLiteral("\" is not a valid tax group. Please select from the drop down list.");
}

QStringList ReportMenuGroups(TtbTable& rmenu)
{
    const TableScope scope(rmenu);
    rmenu.SetFilter(QStringLiteral("RType = 1"));
    rmenu.SetFiltered(true);
    QStringList groups;
    for (rmenu.First(); !rmenu.Eof(); rmenu.Next()) {
        const QString group = rmenu.FieldByName(QStringLiteral("menugroup")).AsString();
        // Keeps the first occurrence of each group, which preserves the table's order. The
        // comparison is case-sensitive, so "Orders" and "ORDERS" would both be listed.
        if (!groups.contains(group))
            groups << group;
    }
    return groups;
}

// Only references are kept, so both data modules must outlive the editor. No table is touched
// before OpenEditor.
ControlSettingsEditor::ControlSettingsEditor(TQZDM& data, TGFDM& users)
    : data_(data)
    , users_(users)
{
}

bool ControlSettingsEditor::Purchasing() { return ModeKey.toLower() == QLatin1String("orders"); }

// Static, so it can run before an editor exists. OpenEditor does not claim the lock itself, yet
// CloseEditor releases it, so go on to open an editor only after this returned true.
bool ControlSettingsEditor::ClaimLock(TGFDM& users)
{
    if (ClaimPostingFlag(users, PostingFlag::DataFolderSettings))
        return true;
    dialogs().showMessage(PostingFlagRefusal(PostingFlag::DataFolderSettings));
    return false;
}

void ControlSettingsEditor::OpenEditor(AccountLabelWriter writeLabel)
{
    // Not fatal: the user is told, and the other settings can still be edited.
    if (!OpenAccountLookup())
        dialogs().showMessage(LedgerUnavailable);
    // Replaces a missing writer with one that does nothing, so the code rules always receive
    // something callable.
    if (!writeLabel)
        writeLabel = [](const QString&, const QString&) {};
    InstallControlCodeRules(data_.Control, std::move(writeLabel));
    for (const ControlAccount& account : ControlAccounts())
        data_.Control.FieldByName(account.field).SetEditMask(ControlAccountMask());
    // Comes before the steps that read CONTROL, such as LoadJournalDesigns. It shows its own
    // failures, so a return does not prove that CONTROL is open.
    OpenControl();
    if (!data_.Locations.Active())
        data_.Locations.Open();
    {
        // Without a SYSDESC record the captions stay blank instead of reading a field of a record
        // that is not there.
        const TableScope scope(data_.sysdesc);
        data_.sysdesc.First();
        const auto caption = [this](const QString& field) {
            return data_.sysdesc.IsEmpty() ? QString() : data_.sysdesc.FieldByName(field).AsString();
        };
        for (int type = 1; type <= 4; ++type)
            insuranceTypes[std::size_t(type - 1)]
                = caption(QStringLiteral("instype") + QString::number(type));
        userInvoiceReport = caption(QStringLiteral("apinvuserrpt"));
    }
    // The copy has to be filled first, because in Purchasing the peeked number then replaces type
    // 1's next number. When the peek returns nothing, the stored number stays.
    po = ReadPOControl(data_.POCtl);
    // Without a prefix the counter stays on the last number given, which the
    // next draw passes by: the clerk is shown the number the next order gets.
    if (Purchasing())
        if (const std::optional<qint64> next = PeekNextOrderSequence())
            po.types[0].nextNumber = QString::number(*next);
    journalDesigns = LoadJournalDesigns(users_.sysjrnls, data_.Control);
    // Must precede ReadRequisitionMappings, which checks the stored positions against the length
    // of this list.
    requisitionMappings = RequisitionMappingNames(data_.sysdesc);
    ReadRequisitionMappings();
    // A table of its own: the filter must not reach the report menu's users.
    TtbTable rmenu(&users_.GFDATA);
    rmenu.SetTableName(QStringLiteral("rmenu"));
    menuGroups = ReportMenuGroups(rmenu);
    // Appends to taxGroups, so it counts on the list being empty, as it is on a newly built
    // editor.
    ReadTaxGroups();
    // Done ahead of ReadGridTerms so that captions filled in here are already there when the
    // column labels are read.
    FillCompanyTextDefaults(data_.sysdesc, data_.PoMail);
    ReadGridTerms();
}

void ControlSettingsEditor::ReadGridTerms()
{
    gridTerms.job = JobTerm;
    gridTerms.extra = ExtraTerm;
    gridTerms.costCode = CostCodeTerm;
    gridTerms.category = CategoryTerm;
    gridTerms.equipment = EquipmentTerm;
    gridTerms.eqCostCode = EqCostCodeTerm;
    {
        const TableScope scope(data_.sysdesc);
        data_.sysdesc.First();
        const auto caption
            = [this](const QString& field) { return data_.sysdesc.FieldByName(field).AsString(); };
        gridTerms.itemCode = caption(QStringLiteral("itemcoden"));
        gridTerms.retainage = caption(QStringLiteral("retainagen"));
        // Field names count from 1 and the array from 0: podetusr1 goes to detailUser[0].
        for (int n = 1; n <= 4; ++n)
            gridTerms.detailUser[n - 1] = caption(QStringLiteral("podetusr") + QString::number(n));
    }
    gridFeatures.taxInterface = TaxInUse();
    gridFeatures.extras = ExtrasInUse;
    gridFeatures.standardCategories = StdCategoriesExist;
    gridFeatures.jobCost = JCPresent;
    gridFeatures.equipment = EQPresent;
}

void ControlSettingsEditor::ShowAccountDescriptions(const AccountLabelWriter& writeLabel)
{
    try {
        for (const ControlAccount& account : ControlAccounts()) {
            // A blank account makes no call, so its label keeps the text it had. An account
            // without a description gets an empty text, which clears an older one.
            const QString value = data_.Control.FieldByName(account.field).AsString();
            if (IsBlank(value))
                continue;
            writeLabel(account.field, AccountDescription(value).value_or(QString()));
        }
    } catch (const Exception&) {
        dialogs().showMessage(controlInUse);
    }
}

void ControlSettingsEditor::ReadTaxGroups()
{
    // Without the host tax interface the list stays empty and no validator is installed, so any
    // group is accepted. Installing it regardless would refuse every group that is not blank.
    if (!TaxInUse() || !KQTXDM)
        return;
    TtbTable& groups = KQTXDM->TAXGROUPS;
    const TableScope scope(groups);
    for (groups.First(); !groups.Eof(); groups.Next())
        taxGroups << groups.FieldByName(QStringLiteral("GGROUP")).AsString();
    // The handler captures this and stays on a field of the shared CONTROL table, so CloseEditor
    // has to remove it before the editor goes away. Throwing is how the field is made to reject
    // the value.
    data_.Control.FieldByName(QStringLiteral("defaulttaxgrp")).OnValidate = [this](TField& field) {
        const QString refusal = TaxGroupRefusal(field.AsString(), taxGroups);
        if (!refusal.isEmpty())
            throw Exception(refusal);
    };
}

void ControlSettingsEditor::OpenControl()
{
    TtbTable& control = data_.Control;
    try {
        if (control.Active())
            control.Refresh();
        else
            control.Open();
        control.First();
        const QStringList folders { QStringLiteral("exporttextfile"), QStringLiteral("macrofilelocation") };
        // Starting from IsEmpty keeps the loop from reading fields when there is no record, since
        // the || stops at the first true.
        bool missing = control.IsEmpty();
        for (const QString& name : folders)
            missing = missing || IsBlank(control.FieldByName(name).AsString());
        // Leaves without an edit when both folders are set, so an ordinary opening writes nothing
        // to CONTROL.
        if (!missing)
            return;
        // A new data folder has no CONTROL record yet: Edit creates it.
        control.Edit();
        // Tested again per folder, so that filling one blank folder does not overwrite the other.
        for (const QString& name : folders)
            if (IsBlank(control.FieldByName(name).AsString()))
                control.FieldByName(name).SetAsString(CompanyFolder);
        control.Post();
    } catch (const Exception&) {
        // A failed Post can leave the record in edit; without Cancel, Save would later take that
        // leftover for the user's own edit and post it.
        if (control.Active() && inEdit(control))
            control.Cancel();
        dialogs().showMessage(controlInUse);
    }
}

void ControlSettingsEditor::ReadRequisitionMappings()
{
    TtbTable reqctrl(&data_.KQDATA);
    reqctrl.SetTableName(QStringLiteral("reqctrl"));
    const TableScope scope(reqctrl);
    reqctrl.First();
    const auto index = [&](const char* name) {
        const int value = reqctrl.IsEmpty() ? -1 : reqctrl.FieldByName(QLatin1String(name)).AsInteger();
        // Anything outside the list becomes -1, meaning no selection: with fourteen entries 0 to
        // 13 are kept and 14 is not. The -1 is also what Save stores if the user picks nothing.
        return value >= 0 && value < requisitionMappings.size() ? value : -1;
    };
    reqpouser1 = index("reqpouser1");
    reqpouser2 = index("reqpouser2");
}

std::optional<SettingsRefusal> ControlSettingsEditor::Accept()
{
    TtbTable& control = data_.Control;
    // In Inventory mode the order settings are neither checked here nor written by Save.
    if (Purchasing())
        if (auto refusal = CheckPOControl(po))
            return refusal;
    // Brings what the bound controls still hold into the record, so that the location check below
    // sees the value on screen and not an older one.
    if (inEdit(control))
        control.UpdateRecord();
    if (auto refusal
        = CheckDefaultLocation(control.FieldByName(QStringLiteral("defaultlocation")).AsString()))
        return refusal;
    Save();
    return std::nullopt;
}

void ControlSettingsEditor::Save()
{
    TtbTable& control = data_.Control;
    // Set only after Post has succeeded. It lets the handler tell a refused CONTROL record, whose
    // edit must stay open, from a later failure, after which the posted values are no longer the
    // stored ones.
    bool controlPosted = false;
    try {
        // Both guards live inside the try block, so they are destroyed, and uncommitted work
        // rolled back, before the handler runs. Moving them outside would make the Refresh there
        // read the values about to be undone.
        TransactionGuard documents(data_.KQDATA);
        TransactionGuard workstation(users_.GFDATA);
        if (Purchasing()) {
            WritePOControl(data_.POCtl, po);
            CleanUserOrderTypeRights(users_.Users, po.usepo);
        }
        {
            // The local table ends with this block, before either transaction is committed.
            TtbTable reqctrl(&data_.KQDATA);
            reqctrl.SetTableName(QStringLiteral("reqctrl"));
            const TableScope scope(reqctrl);
            reqctrl.First();
            reqctrl.Edit();
            reqctrl.FieldByName(QStringLiteral("reqpouser1")).SetAsInteger(reqpouser1);
            reqctrl.FieldByName(QStringLiteral("reqpouser2")).SetAsInteger(reqpouser2);
            reqctrl.Post();
        }
        SaveJournalDesigns(users_.sysjrnls, journalDesigns);
        // Last, so that a refusal of the record itself leaves the edit open
        // for the user to correct.
        if (inEdit(control)) {
            control.Post();
            controlPosted = true;
        }
        // Nothing is committed until all writes of both databases have gone through.
        documents.Commit();
        workstation.Commit();
    } catch (const Exception&) {
        // The rollback undid the posted record: show what is stored again.
        if (controlPosted)
            control.Refresh();
        throw;
    }
}

bool ControlSettingsEditor::CloseRefused()
{
    TtbTable& control = data_.Control;
    // A CONTROL table that is not open never blocks closing. Otherwise closing is refused only if
    // there is a location to choose, so a company without locations is not trapped in the window.
    if (!control.Active() || !IsBlank(control.FieldByName(QStringLiteral("defaultlocation")).AsString()))
        return false;
    const TableScope scope(data_.Locations);
    return !data_.Locations.IsEmpty();
}

void ControlSettingsEditor::CloseEditor()
{
    std::exception_ptr firstFailure;
    // Runs a step and remembers just the first exception, so a failed clean-up cannot keep the
    // lock from being released. Within one step, whatever follows the failing line is skipped.
    const auto attempt = [&](const auto& step) {
        try {
            step();
        } catch (const Exception&) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    };
    attempt([&] {
        // Handlers, code rules and masks come off before the edit is cancelled, and the cancel
        // precedes LoadControlSettings below, so the reload does not meet an abandoned edit.
        data_.Control.FieldByName(QStringLiteral("defaulttaxgrp")).OnValidate = nullptr;
        RemoveControlCodeRules(data_.Control);
        for (const ControlAccount& account : ControlAccounts())
            data_.Control.FieldByName(account.field).SetEditMask(QString());
        if (data_.Control.Active() && inEdit(data_.Control))
            data_.Control.Cancel();
    });
    attempt([&] { ReleasePostingFlag(users_, PostingFlag::DataFolderSettings); });
    attempt([&] { data_.LoadControlSettings(); });
    if (firstFailure)
        std::rethrow_exception(firstFailure);
}

void ControlSettingsEditor::SetFolder(const QString& field, const std::optional<QString>& folder)
{
    if (!folder)
        return;
    // The record must be in edit before a field is set. The edit stays open, which is what makes
    // Save post CONTROL.
    data_.Control.Edit();
    data_.Control.FieldByName(field).SetAsString(Paths::WithTrailingSeparator(*folder));
}

void ControlSettingsEditor::SetMacroFile(const QString& field, const std::optional<QString>& path)
{
    if (!path)
        return;
    data_.Control.Edit();
    // Drops the folder part: "C:/macros/post.mac" is stored as "post.mac".
    data_.Control.FieldByName(field).SetAsString(QFileInfo(*path).fileName());
}

void ControlSettingsEditor::SetDefaultLocation(const QString& location)
{
    TField& field = data_.Control.FieldByName(QStringLiteral("defaultlocation"));
    // Choosing the same location again opens no edit, so Save has nothing to post for it.
    if (field.AsString() == location)
        return;
    data_.Control.Edit();
    field.SetAsString(location);
}
