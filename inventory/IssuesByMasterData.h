#pragma once
// The data of the two windows that list the stock transactions charged to one
// host job (TICIssuesbyJob) or one piece of host equipment (TIssuesbyEquip):
// the host's master list, the transactions of its current record read
// through the matching key of ICTRANS, and the calculated type name and item
// description of each. Nothing here writes.
//
// The master lists are the host modules' shared data sets: two windows on
// the same list move together, and a filter set here stays on the list
// while the window is open; RemoveMasterFilter takes it off.

#include <vector>

#include <QString>

#include "inquiries/InquiryColumns.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class TtbDatabase;

namespace inventory {

enum class IssuesByMaster { Job, Equipment };

class IssuesByMasterData final {
public:
    // master: the host's jobs or equipment; database: the program's data.
    IssuesByMasterData(IssuesByMaster window, TDataSet& master, TtbDatabase& database);
    ~IssuesByMasterData();
    IssuesByMasterData(const IssuesByMasterData&) = delete;
    IssuesByMasterData& operator=(const IssuesByMasterData&) = delete;

    // Opens the master list when closed, then the transactions and items.
    void Open();

    // "JOB" and "JDESC", or "EQUIP" and "EDESC".
    QString CodeField() const;
    QString DescriptionField() const;

    // The incremental search on the master list: a letter or a digit extends
    // the text (for jobs an empty text first takes 10 - jobCodeLength
    // blanks, lining it up with the right-justified keys), then the list
    // moves to the first record whose code begins with it, trying up to
    // eleven more leading blanks. Other keys do nothing; a search that finds
    // nothing leaves the list where it was.
    bool TypeSearchKey(QChar key, int jobCodeLength);
    void ClearSearch() { searchText_.clear(); }
    const QString& SearchText() const { return searchText_; }
    // The text the last key searched for.
    const QString& SoughtText() const { return sought_; }

    // The locate and filter dialogs, over the master list: the first record
    // whose field begins with text; the records whose field holds text ("%"
    // any characters; an empty text removes the filter); a code is typed as
    // the user sees it (LocateTyped, FilterAnywhere).
    bool LocateMaster(const QString& field, const QString& text);
    void FilterMaster(const QString& field, const QString& text);
    void RemoveMasterFilter();

    IssuesByMaster Window() const { return window_; }
    TDataSet& Master;
    TDataSource dsMaster { &Master };
    TtbTable ICTrans;
    TDataSource dsICTrans { &ICTrans };

private:
    IssuesByMaster window_;
    TtbTable items_;
    QString searchText_;
    QString sought_;
};

// The transaction grid's columns of either window.
std::vector<InquiryColumn> IssuesColumns(IssuesByMaster window);

}
