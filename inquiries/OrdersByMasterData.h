#pragma once
// The data of the three windows that list the live orders under a host
// master record: by job (the host's jobs), by vendor (the host's vendors) and
// by equipment (the host's equipment). Under a master record come its orders
// and their change orders, or (by job in line mode, and by equipment) its
// order lines and their change-order lines. Nothing here writes.
//
// The master lists are the host modules' shared data sets: a filter set here
// stays on them while the window is open and RemoveMasterFilter takes it off.

#include <QString>
#include <QStringList>

#include "inquiries/InquiryColumns.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class TtbDatabase;

class OrdersByMasterData final {
public:
    // master: the host list (jobs, vendors or equipment); database: the
    // central data module's KQDATA. Names and links the tables; nothing is
    // opened.
    OrdersByMasterData(OrdersByMaster window, TDataSet& master, TtbDatabase& database);
    ~OrdersByMasterData();
    OrdersByMasterData(const OrdersByMasterData&) = delete;
    OrdersByMasterData& operator=(const OrdersByMasterData&) = delete;

    // Opens the master list when closed, then the order tables. Throws what
    // opening throws.
    void Open();

    // The master list's code and description fields ("JOB", "JDESC" ...).
    QString CodeField() const;
    QString DescriptionField() const;

    // By job only: header mode (orders and change orders under a job) or
    // line mode (order lines and their change-order lines). Switch toggles.
    bool LineMode() const { return lineMode_; }
    void Switch();
    // Whether the tree's second level is order lines (line mode, equipment).
    bool TreeOfLines() const { return lineMode_ || window_ == OrdersByMaster::Equipment; }

    // The incremental search on the master list: key extends the text when
    // the list takes it, then the list moves to the first record whose code
    // begins with it (jobs: the text starts with 10 - jobCodeLength blanks
    // and up to eleven more are tried; vendors: trimmed or right-justified to
    // ten). Failures of the search leave the list where it was.
    bool TypeSearchKey(QChar key, int jobCodeLength);
    void ClearSearch() { searchText_.clear(); }
    const QString& SearchText() const { return searchText_; }
    // The text the last key searched for.
    const QString& SoughtText() const { return sought_; }

    // The locate dialog: the first master record whose field holds text (from
    // the start of the value, LocateTyped; anywhere for equipment), a code as
    // the user sees it.
    bool LocateMaster(const QString& field, const QString& text);
    // The filter dialog: the master records whose field holds text anywhere
    // ("%" a wildcard); an empty text removes it. By equipment, the lines are
    // closed while no equipment passes and opened again when some does.
    void FilterMaster(const QString& field, const QString& text);
    void RemoveMasterFilter();

    OrdersByMaster Window() const { return window_; }
    TDataSet& Master;
    TDataSource dsMaster { &Master };
    TtbTable POHeader, POVar, PODetail, POVarDet;
    TDataSource dsPOHeader { &POHeader };
    TDataSource dsPOVar { &POVar };
    TDataSource dsPODetail { &PODetail };
    TDataSource dsPOVarDet { &POVarDet };

private:
    void LinkLines();
    void AddCalculatedFields();

    OrdersByMaster window_;
    bool lineMode_ = false;
    QString searchText_;
    QString sought_;
    // Look-ups of the calculated fields: the changed line, the line's order.
    TtbTable lineLookup_, orderLookup_;
};
