#pragma once
// TAPInvoiceAddons: the add-on charges of the invoice, opened modally by the
// invoice window's "&Addons". The rules live in InvoiceAddons; the window
// presents the grid (code, amount, note) and the buttons. Closing stores a
// row still being entered; when it cannot be stored, the refusal is shown
// and the window stays open on it.

#include <functional>

#include <QDialog>

#include "platform/db/DataSource.h"

class APInvData;
class QPushButton;
class TDBGrid;

class TAPInvoiceAddons final : public QDialog {
    Q_OBJECT
public:
    // The grid over data's APINAddons, columns as the user left them, else
    // code, amount and note.
    explicit TAPInvoiceAddons(APInvData& data, QWidget* parent = nullptr);
    ~TAPInvoiceAddons() override;

    // "New": appends an add-on.
    void NewClick();
    // "Delete": the current add-on after the question.
    void DeleteClick();
    // "Add Vendor": "Alternate Vendor Addon Entry" for the current add-on.
    void AddVendorClick();
    // F4 in the code column: its list of add-on codes.
    void LookupClick();
    // F1: the topic of the current column.
    void HelpKey();
    // Shows the modal dialogs; tests replace it.
    std::function<int(QDialog& dialog)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };

    // "OK", Escape and the close button: the rows are stored and totalled
    // first (InvoiceAddons::CloseDown); a refusal keeps the window open.
    void done(int result) override;

    TDBGrid* Grid = nullptr;
    QPushButton* NewBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;
    QPushButton* AddVendorBtn = nullptr;
    QPushButton* OKBtn = nullptr;

private:
    APInvData& data_;
    TDataSource source_;
    // The add-on codes offered in the code column.
    TDataSource codes_;
};
