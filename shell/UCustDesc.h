#pragma once
// "Custom Descriptions": the company's captions, terms and widths (SYSDESC),
// the approval mail texts (POEMAIL) and the requisition mail text (REQCTRL),
// with the four custom lists of user-field values. One workstation at a
// time: the window holds the posting flag of custom descriptions while it is
// open, and one window per program. The values live in CustomDescriptions
// and are stored together when the window closes; a failed store keeps the
// window open with its message.

#include <functional>
#include <map>
#include <memory>

#include <QDialog>
#include <QWidget>

#include "shell/CustomDescriptions.h"

class QAction;
class QComboBox;
class QLineEdit;
class TGFDM;
class TtbDatabase;

class TCustDesc final : public QWidget {
    Q_OBJECT
public:
    // The caller holds the posting flag; the window releases it when it closes.
    TCustDesc(TtbDatabase& database, TGFDM& users, QWidget* parent = nullptr);
    ~TCustDesc() override;

    CustomDescriptions& Values() { return *values_; }

    // "&Load Defaults": asks, then every value back to its default.
    void LoadDefaultsClick();
    // An "Email Text..." button: the text of field in its memo dialog.
    void MailTextClick(const QString& field);
    // "Customize List" on the list of the focused custom-list box.
    void CustomizeListClick();
    // "&Finish": closes the window (storing the values).
    void FinishClick();

    // Shows the modal dialogs (mail texts, custom lists); tests replace it.
    std::function<int(QDialog& dialog)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };

    // The edit of a SYSDESC field, the custom-list boxes by list table.
    QLineEdit* Edit(const QString& field) const { return edits_.at(field); }
    QLineEdit* ItemCodeSize = nullptr;
    std::map<QString, QComboBox*> ListBoxes;
    QAction* LoadDefaultsAction = nullptr;
    QAction* CustomizeListAction = nullptr;
    // The list whose box has the focus ("poduser1" ...); empty for none.
    QString FocusedList;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* CreateRows();
    void ShowValues();
    void FillListBox(const QString& list);
    void ItemCodeSizeExit();

    TtbDatabase& database_;
    TGFDM& users_;
    std::unique_ptr<CustomDescriptions> values_;
    std::map<QString, QLineEdit*> edits_;
    bool flagHeld_ = true;
    // While a refusal of the item-code size is being shown.
    bool refusingSize_ = false;
};

// The menu's factory (the main window brings this program's open window
// forward itself): claims the posting flag of custom descriptions and
// creates the window; when another workstation holds the flag, shows the
// refusal and throws EAbort.
TCustDesc* CreateCustomDescriptions(TtbDatabase& database, TGFDM& users);
