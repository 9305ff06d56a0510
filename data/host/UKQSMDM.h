#pragma once
// TKQSMDM: the host's service-management parts, their quantities by stock
// location and the stock locations, on the SMD database through its data
// dictionary. The module opens nothing itself; callers open, edit and post
// its tables directly (no owner name, no transaction). SMPresent is set by
// the bridge.

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class TtbDatabase;

class TKQSMDM final {
public:
    // Points the tables at the parts ("PARTS"), part locations ("LOCITEMS",
    // following SMItems on SYSPARTNBR) and stock locations ("STOCKLOC").
    explicit TKQSMDM(TtbDatabase& smd);
    ~TKQSMDM();
    TKQSMDM(const TKQSMDM&) = delete;
    TKQSMDM& operator=(const TKQSMDM&) = delete;

    TtbTable SMItems, SMItemLocs, SMLocs;
    TDataSource dsSMItems{&SMItems};
};

// The global instance, owned by the bridge.
extern TKQSMDM* KQSMDM;
