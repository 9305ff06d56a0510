#pragma once
// The order inquiry's data, without a window: every order (POHEADER, or
// HISTPOH for the history inquiry) with its lines and their notes and file links, its change orders with their
// lines, the receipts posted against it with their lines, and the supplier
// invoices of those receipts with their lines, each a detail of the one
// above. Everything is read-only but the notes: the header note, the
// change-order note and the line's notes flag may be edited, and Finish posts
// what is still being edited.
//
// The history inquiry reads the same over the files the moves to history
// fill; history keeps no change-order line notes or files, and no notes flag
// on the lines, and its lines are never edited.

#include <QString>

#include "inquiries/OrderFiles.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class TtbDatabase;

class POInquiryData final {
public:
    // Names the tables on database (the central data module's KQDATA) and
    // links them; nothing is opened.
    explicit POInquiryData(TtbDatabase& database, OrderFiles files = OrderFiles::Live);

    OrderFiles Files() const { return files_; }
    ~POInquiryData();
    POInquiryData(const POInquiryData&) = delete;
    POInquiryData& operator=(const POInquiryData&) = delete;

    // Opens the tables in the window's order. Throws what opening throws.
    void Open();

    // A title click of the order or line grid: sorts the order list by the
    // field OrderSortField names (by its key, or without one where the
    // order file keeps none) and returns true; false (nothing changes) for
    // any other title.
    bool SortByTitle(const QString& fieldName);
    // The search dialog's choice: the order list in order-number order, on
    // the order when it still exists (exact key); false when it does not.
    bool GoToOrder(const QString& ponumber);
    // The filter dialog: the orders whose field holds text anywhere ("%" a
    // wildcard), a code as the user sees it (FilterAnywhere); an empty text
    // removes the filter.
    void FilterOrders(const QString& field, const QString& text);
    // The locate dialog: the first order in the list's current order whose
    // field begins with text, a code as the user sees it (LocateTyped);
    // false (the list stays) when none does.
    bool LocateOrder(const QString& field, const QString& text);

    // The hidden incremental search on the order list: key extends the text
    // (when the list takes it) and the list moves to the first order whose
    // current sort key begins with it (a code as the user sees it,
    // LocateTyped). ClearSearch forgets the text.
    bool TypeSearchKey(QChar key);
    void ClearSearch() { searchText_.clear(); }
    const QString& SearchText() const { return searchText_; }

    // Posts the edits still pending: the line-note and line-file tables when
    // open and not browsing, then the order line, the change order and the
    // order header when they are being edited.
    void PostPendingEdits();

    TtbTable poh, pod, podetnt, podtatch, POVar, povd, povdnt, povdatch, recdet, rectrans, recheader, apidet,
        apintrans;
    TDataSource dspoh { &poh };
    TDataSource dspod { &pod };
    TDataSource dsPOVar { &POVar };
    TDataSource dspovd { &povd };
    TDataSource dsrecdet { &recdet };
    TDataSource dsrectrans { &rectrans };
    TDataSource dsapidet { &apidet };
    TDataSource dsapintrans { &apintrans };

private:
    void AddCalculatedFields();

    OrderFiles files_;
    QString searchText_;
};
