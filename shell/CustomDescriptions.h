#pragma once
// The company's custom descriptions as the "Custom Descriptions" window edits
// them: the SYSDESC record (captions, terms, widths, default unit), the seven
// approval mail texts of POEMAIL and the requisition mail text of REQCTRL.
// The values are held here while the window is open and stored together on
// closing, in one transaction, so a failure stores none of the three records
// and the user's changes stay on screen.

#include <map>
#include <utility>
#include <vector>

#include <QString>
#include <QVariant>

class TtbDatabase;

// SYSDESC fields and the value "&Load Defaults" writes into each, also the
// fields the window does not show.
const std::vector<std::pair<QString, QVariant>>& CustomDescriptionDefaults();

// REQCTRL's requisition approval mail text and its default.
inline constexpr const char* RequisitionMailField = "EmailMsg";
QString RequisitionMailDefault();

// The mail-text buttons of the window, top to bottom.
struct MailTextButton {
    const char* rowCaption; // the row's caption
    const char* field; // POEMAIL field, or RequisitionMailField
    const char* dialogCaption;
    int helpContext;
};
const std::vector<MailTextButton>& MailTextButtons();

// The item-code size is the display width of the item columns.
inline constexpr int MinItemCodeSize = 1;
inline constexpr int MaxItemCodeSize = 20;

class CustomDescriptions final {
public:
    // Reads the three records through tables of its own on database (the
    // central module's KQDATA). Throws EDatabaseError when one cannot be read.
    explicit CustomDescriptions(TtbDatabase& database);

    // A SYSDESC field's value; an unknown name throws EDatabaseError.
    QVariant Value(const QString& field) const;
    QString Text(const QString& field) const { return Value(field).toString().trimmed(); }
    // Sets a text field; a text longer than the field is cut to it.
    void SetText(const QString& field, const QString& text);
    // Refuses a size outside 1 to 20 with the field's range message.
    void SetItemCodeSize(int size);
    int FieldSize(const QString& field) const;

    // A mail text: a POEMAIL field name or RequisitionMailField.
    QString MailText(const QString& field) const;
    void SetMailText(const QString& field, const QString& text);

    // Every SYSDESC value of CustomDescriptionDefaults and the eight mail
    // texts back to their defaults; stored by Store.
    void LoadDefaults();

    // SYSDESC, POEMAIL and REQCTRL in one transaction (each record created
    // when its file is empty). Throws what the store throws; nothing is
    // stored then and the values here stay as they are.
    void Store();
    // The program-wide values read from SYSDESC at start-up (the insurance
    // type names) take the values held here, so that the windows opened
    // after a store show them.
    void ApplyProgramWide() const;

private:
    TtbDatabase& database_;
    std::map<QString, QVariant> sysdesc_;
    std::map<QString, int> sizes_;
    std::map<QString, QString> mails_;
};
