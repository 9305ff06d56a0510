#pragma once
// TControlForm, "Data Folder Settings": the window over the company-wide
// settings of the data set. CONTROL is edited through controls bound to
// TQZDM::Control; the POCTRL values, the requisition mappings and the report
// sub-menus are plain controls copied to and from ControlSettingsEditor,
// which holds every rule (ControlSettingsRules.h). The window shows the pages
// of the current mode only.

#include <functional>

#include <QDialog>

#include "data/UQZDM.h"
#include "shell/ControlSettingsRules.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TGFDM;
class TGridDefaultsPage;

class TControlForm final : public QDialog {
    Q_OBJECT
public:
    // The menu command: claims the settings lock (a lock held elsewhere is
    // refused with its message), shows the editor modally over the open
    // company data (QZDM, GFDM) and frees it. Returns whether it closed with OK.
    // An opening failure is thrown after the lock is released again.
    static bool Execute(QWidget* parent);

    // Assumes the caller holds the settings lock (ControlSettingsEditor::ClaimLock);
    // the form releases it when it closes or is destroyed. Runs the opening
    // steps; throws what they throw (the lock then released).
    TControlForm(TQZDM& data, TGFDM& users, QWidget* parent = nullptr);
    ~TControlForm() override;

    // OK: checks and saves; a refusal shows its page, focuses its control and
    // shows its message; a failed save is shown; either leaves the form open.
    void OKBtnClick();

    // Whether the user may maintain locations: by the user's right to the
    // main menu's Setup > Location command of either view (UserHasRight).
    std::function<bool()> CanMaintainLocations;
    // Opens location maintenance (the window registered as TLocMaint,
    // modally) unless replaced.
    std::function<void(QWidget* owner)> OpenLocationMaintenance;
    // Runs the lookup dialogs of the host codes: exec() unless replaced.
    std::function<int(QDialog& dialog)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };

    // The name of the entry of journal kind jrnid on the Purchasing page
    // ("pojrn7") or the Inventory page ("ivjrn13"); kind 26 has both.
    static QString JournalField(int jrnid, bool purchasingPage);

    ControlSettingsEditor& Editor() { return editor_; }
    // The page of that caption, visible or not; null when there is none.
    QWidget* Page(const QString& caption) const;
    // The captions of the visible pages, in tab order.
    QStringList VisiblePages() const;

    QTabWidget* PageControl = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    TGridDefaultsPage* GridDefaultsPage = nullptr;

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPages();
    void ShowPagesOfMode();
    void LoadUnboundControls();
    void CollectUnboundControls();
    void UpdateNumberingControls(int orderType);
    void UpdateDependentControls();
    void RefreshLocations();
    void LocationButtonClick();
    void PickFolder(const QString& field);
    void PickMacro(const QString& field);
    bool PressPickerOfFocus();
    void FinishEditing();
    void ShowControl(const QString& page, const QString& control);
    void ShowAccountLabel(const QString& field, const QString& description);
    void AccountLookupClick(const QString& field);
    void HostCodeLookupClick(const QString& field);
    void PickJournalDesign(int jrnid);
    void LoadJournalFields();
    void CollectJournalFields();
    void PageChanged(int index);
    void SaveGridDefaultsOnClose();

    QWidget* BuildPOSettings();
    QWidget* BuildInsurance();
    QWidget* BuildFileLocations();
    QWidget* BuildGLAccounts();
    QWidget* BuildInterface();
    QWidget* BuildOrderTypes();
    QWidget* BuildNumberAssignment();
    QWidget* BuildAutoCO();
    QWidget* BuildReportMenus();
    QWidget* BuildSMIntegration();
    QWidget* BuildJournals(bool purchasingPage);
    QWidget* AccountRow(const ControlAccount& account);
    QWidget* BuildGridDefaults();

    TQZDM& data_;
    ControlSettingsEditor editor_;
    TDataSource dsControl_;
    bool finished_ = false;
    int shownPage_ = -1;
};
