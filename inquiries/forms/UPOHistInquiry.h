#pragma once
// TPOHistInquiry ("Order History Inquiry"): the order inquiry over the
// history files, with the orders, their lines and change orders, and the
// receipts and invoices moved to history under them. Several may be open at
// once. Its own steps: the locate dialog instead of the order search and no
// order card; its notes (plain, without a notes flag, none on change-order
// lines) follow from the files it reads.

#include "inquiries/forms/UPOInquiry.h"

class TPOHistInquiry final : public TPOInquiry {
    Q_OBJECT
public:
    explicit TPOHistInquiry(QWidget* parent = nullptr);

    void SearchClick() override;
    void OrderDoubleClick() override { }
};
