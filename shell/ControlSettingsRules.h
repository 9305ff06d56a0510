#pragma once
// The business rules of the data-folder settings editor, apart from its
// window so that they build and test without a display.
//
// CONTROL is edited in place (the window's controls are bound to
// TQZDM::Control); POCTRL, the two requisition mappings of REQCTRL and the 28
// journal designs are copied into plain values when the editor opens and
// written back on OK. OK runs every check first and only then writes:
// POCTRL, REQCTRL and CONTROL in one KQDATA transaction, the clean-up of the
// users' order-type rights and the journal designs in one GFDATA transaction,
// so a refused or failed OK leaves every file as it was. Each opening also
// fills the blank default captions and mail texts (MailTexts.h).

#include <array>
#include <optional>

#include <QString>
#include <QStringList>

#include "data/GridDefaults.h"
#include "data/JournalDesigns.h"
#include "shell/ControlAccountRules.h"

class TGFDM;
class TQZDM;
class TtbTable;

// The captions of the pages the rules send the user to.
namespace ControlPage {
inline const QString OrderTypes = QStringLiteral("Order Types");
inline const QString OrderNumberAssignment = QStringLiteral("Order Number Assignment");
inline const QString FileLocations = QStringLiteral("File Locations");
inline const QString GLStockAccounts = QStringLiteral("GL Stock Accounts");
inline const QString Interface = QStringLiteral("Sernavo Interface Settings");
inline const QString SMIntegration = QStringLiteral("SM Integration");
inline const QString POFormats = QStringLiteral("PO Formats and Journals");
inline const QString IVJournals = QStringLiteral("IV Journals");
inline const QString GridDefaults = QStringLiteral("Grid Defaults");
}

// The page that holds a CONTROL field, for a refusal of its value; empty for
// a field no page shows.
QString PageOfControlField(const QString& field);

// The numbering of one order type as the editor shows it. Texts are kept as
// typed so that the checks see what the user sees ("" and "0" differ).
struct OrderNumbering {
    int method = 1; // how numbers are assigned (MethodField), 1-4 (type 1) or 1-5 (types 2-4)
    QString nextNumber; // type 1: "Next Order No" (ponextno); else poNnextno
    QString prefix;
    QString separator;
    QString size; // "Increment Section Size"
};

// Every POCTRL value the editor shows, plus the order types in use.
struct POControlValues {
    std::array<OrderNumbering, 4> types;
    QString ranextno;
    QString jobinclength;
    QString jobsep;
    std::array<bool, 4> usepo {};
    QString poformmenu;
    QString coformmenu;
    QString subformmenu;
    QString raformmenu;
    bool autocopo = false;
    bool autocosub = false;
    bool autocommit = false;
    bool showcodlg = false;
    QString mincovalue;
    QString maxcovalue;
    std::array<int, 4> subins { 1, 1, 1, 1 }; // insurance control levels 1-4
    bool comodlines = false;
    bool showpricelists = false;
    bool estovrwarn = false;
    // "Reporting Status of Unapproved" ticked: subapprvstatus 1, else 2.
    bool commitUnapprovedSubcontractCOs = false;
};

// Why OK was refused: the page and control to show (object names as the
// window gives its controls: "po1prefix", "po2segsize", "LocationPicker")
// and the message; an empty message when the user declined a question.
struct SettingsRefusal {
    QString page;
    QString control;
    QString message;
};

// The choices of the "Number Retrieval Method" list of order type 1-4.
QStringList NumberingMethodNames(int orderType);
// The four insurance control levels, level 1 first.
QStringList InsuranceLevelNames();
// The only characters a separator list offers and accepts.
QStringList SeparatorChoices();

// POCTRL's field names of order type 1-4: OrderTypeField(2, "prefix") is
// "po2prefix"; the next number and method of type 1 are "ponextno" and
// "poassignmeth", of the others "poNnextno" and "poNassignmeth".
QString OrderTypeField(int orderType, const char* suffix);
QString NextNumberField(int orderType);
QString MethodField(int orderType);

// Whether prefix, separator and size (and for types 2-4 the next number) of
// the type may be edited under method: type 1 with "Use PO Next Number",
// types 2-4 with their own next number (method 5).
bool NumberingEditable(int orderType, int method);
// Clears the fields NumberingEditable locks under the type's method.
void ApplyNumberingMethod(int orderType, OrderNumbering& numbering);

// Reads POCTRL's record (defaults when the file is empty): a stored method
// outside the type's list reads as 1, an insurance level below 1 as 1, and
// the fields the methods lock are cleared. Throws EDatabaseError when POCTRL
// cannot be read.
POControlValues ReadPOControl(TtbTable& poctrl);

// The order-numbering checks of OK, in order: at least one order type; the
// two questions about job-based numbering (asked through the dialog
// service); per type the prefix / separator / size combination and the size
// against the next number's length; no type prefixed exactly "RA". Returns
// the first refusal, nothing when OK may go on.
std::optional<SettingsRefusal> CheckPOControl(const POControlValues& values);

// The check of the default stock location (both modes).
std::optional<SettingsRefusal> CheckDefaultLocation(const QString& defaultLocation);

// Writes the values into POCTRL's record (creating it in an empty file);
// blank next numbers, job size and change-order values keep the stored ones.
// Throws EDatabaseError.
void WritePOControl(TtbTable& poctrl, const POControlValues& values);

// Takes the rights to order types no longer in use from every user (potypeN
// off, a default type N back to 0). Throws EDatabaseError.
void CleanUserOrderTypeRights(TtbTable& users, const std::array<bool, 4>& usepo);

// The fourteen entries of the requisition-to-order mapping lists: "None",
// "Location" and the twelve WBS captions of SYSDESC.
QStringList RequisitionMappingNames(TtbTable& sysdesc);

// The refusal of a default tax group outside the host's groups, empty when
// the value is blank or one of groups.
QString TaxGroupRefusal(const QString& value, const QStringList& groups);

// The distinct report menu groups of order reports (RMENU rows of type 1), in
// table order. Leaves rmenu filtered on that type.
QStringList ReportMenuGroups(TtbTable& rmenu);

// The editor's state between opening and closing, over the open company data.
class ControlSettingsEditor final {
public:
    // Holds the settings lock (post5) from OpenEditor to CloseEditor.
    ControlSettingsEditor(TQZDM& data, TGFDM& users);
    ControlSettingsEditor(const ControlSettingsEditor&) = delete;
    ControlSettingsEditor& operator=(const ControlSettingsEditor&) = delete;

    // Purchasing (ModeKey "orders", any case) or Inventory.
    static bool Purchasing();

    // Claims the settings lock; when another workstation holds it shows the
    // refusal and returns false. Throws EDatabaseError when USERPOST cannot
    // be written.
    static bool ClaimLock(TGFDM& users);

    // The opening steps: opens the host GL lookups (LedgerUnavailable shown
    // when they cannot be opened) and installs the host code rules on CONTROL
    // (ControlAccountRules.h; descriptions reach writeLabel); opens CONTROL
    // (its record created when missing) and fills the blank folders with
    // CompanyFolder, opens the location list, reads the insurance captions,
    // POCTRL (in Purchasing the next order number of type 1 without prefix
    // as the next draw gives it: PeekNextOrderSequence, over QZDM and GFDM),
    // the journal designs (blank ones filled with their defaults), the
    // requisition mappings and the report menu groups, and with the host tax
    // interface on the host's tax groups, which CONTROL's defaulttaxgrp must
    // then be one of (TaxGroupRefusal raised as an Exception when the field is
    // set); last fills the blank default captions and mail texts and reads the
    // grid column labels. A failure of the CONTROL step is shown as "The
    // control file is currently in use..." and the opening goes on; any other
    // failure throws.
    void OpenEditor(AccountLabelWriter writeLabel = {});

    // OK: every check, then every write. Returns the refusal that stopped it
    // (nothing written), nothing when all is saved. Throws EDatabaseError when
    // a write fails; then nothing is written either.
    std::optional<SettingsRefusal> Accept();

    // The description labels of the nine accounts (writeLabel with each
    // account's title, or empty when it is blank or not in the host GL). A
    // failure is shown as "The control file is currently in use...".
    void ShowAccountDescriptions(const AccountLabelWriter& writeLabel);

    // Whether closing must be refused: no default location while locations exist.
    bool CloseRefused();
    // Cancels unsaved CONTROL edits, releases the lock and reloads the
    // program's settings. Throws the first failure after trying every step.
    void CloseEditor();

    // A folder picked for "exporttextfile" or "macrofilelocation": nothing
    // picked (the picker was cancelled) changes nothing; else the folder, with
    // a trailing separator, goes into the CONTROL edit, saved with OK.
    void SetFolder(const QString& field, const std::optional<QString>& folder);
    // A macro file picked for jcdcmacro, jccmmacro or apinmacro: its file name
    // only, into the CONTROL edit; nothing picked changes nothing.
    void SetMacroFile(const QString& field, const std::optional<QString>& path);
    // The location chosen in the picker, into the CONTROL edit when it differs.
    void SetDefaultLocation(const QString& location);

    POControlValues po;
    int reqpouser1 = -1;
    int reqpouser2 = -1;
    QStringList requisitionMappings;
    QStringList menuGroups;
    // The host's tax groups (GGROUP); empty without the host tax interface.
    QStringList taxGroups;
    // SYSDESC instype1-4.
    std::array<QString, 4> insuranceTypes;
    // The 28 journal designs as the pages show them; saved on OK.
    JournalDesignSet journalDesigns;
    // SYSDESC apinvuserrpt: the caption of journal kind 28 when not blank.
    QString userInvoiceReport;
    // The words the default grid columns are labelled with, and the host
    // features whose columns are offered.
    GridLabelTerms gridTerms;
    GridHostFeatures gridFeatures;

private:
    void OpenControl();
    void ReadRequisitionMappings();
    void ReadTaxGroups();
    void ReadGridTerms();
    void Save();

    TQZDM& data_;
    TGFDM& users_;
};
