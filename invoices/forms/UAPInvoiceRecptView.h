#pragma once
// TAPInvoiceRecptView ("Receipt Details"): one receipt's header figures and
// its lines, read-only, in the words and code widths of the host, without
// the columns of host modules that are missing.

#include <QDialog>
#include <QStringList>

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class QLabel;
class TDBGrid;

class TAPInvoiceRecptView final : public QDialog {
    Q_OBJECT
public:
    // receipt: a RECHEADER record, current.
    explicit TAPInvoiceRecptView(const TtbTable& receipt, QWidget* parent = nullptr);
    ~TAPInvoiceRecptView() override;

    // The line columns as the host's modules, terms and code widths ask.
    static QStringList LineColumns();

    QLabel* ReceiptNo = nullptr;
    QLabel* Supplier = nullptr;
    QLabel* Date = nullptr;
    QLabel* Value = nullptr;
    TDBGrid* Lines = nullptr;

private:
    TtbTable lines_;
    TDataSource dsLines_ { &lines_ };
};
