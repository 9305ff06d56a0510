#pragma once
// TPOHistInquiry ("Order History Inquiry"): the order inquiry over the
// history files, with the orders, their lines and change orders, and the
// receipts and invoices moved to history under them. Several may be open at
// once. Its own steps: the locate dialog instead of the order search, the
// plain note dialogs whatever the rich-text setting, line notes without a
// notes flag, no change-order line notes and no order card.

#include "inquiries/forms/UPOInquiry.h"

class TPOHistInquiry final : public TPOInquiry {
    Q_OBJECT
public:
    explicit TPOHistInquiry(QWidget* parent = nullptr);

    void SearchClick() override;
    void OrderDoubleClick() override { }

protected:
    void HeaderNote() override;
    void LineNote() override;
    void ChangeOrderNote() override;
    void ChangeOrderLineNote() override { }
};
