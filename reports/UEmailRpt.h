#pragma once
// The e-mail options of a report sent by mail: recipients, subject, message
// and the format of the attached report. Reads and writes the e-mail values
// of the report-engine module.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TCRPEDM;

class TEmailRpt final : public QDialog {
    Q_OBJECT
public:
    explicit TEmailRpt(TCRPEDM& module, QWidget* parent = nullptr);

    // Shows the dialog modally; on OK stores its fields in the module.
    // Returns false when cancelled (nothing stored).
    static bool Execute(TCRPEDM& module);

    QLineEdit* EmailToID = nullptr;
    QLineEdit* EmailSubject = nullptr;
    QPlainTextEdit* EmailMessage = nullptr;
    QComboBox* FileFmt = nullptr;
    QPushButton* AddressBookBtn = nullptr;

    // The address book: clears EmailTo, lets the user pick a contact and puts
    // EmailTo into "Email to". This system has no mail client's contacts list
    // to open, so it shows the warning of a missing contacts interface and
    // the address is typed.
    void AddressBookClick();
    static QString ContactsUnavailableMessage();

    // OK: the fields into the module's EmailTo, EmailSubject, EmailMessage
    // and EmailFileType.
    void StoreChoices();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TCRPEDM& module_;
};
