#pragma once
// data/: the data layer shared by every subsystem.
//
// TQZDM is the central data module over the system's own files in the data
// folder. Its database component KQDATA (alias "QZData") carries every table
// of those files and the one transaction of each multi-file operation; the
// users, locks, sessions and posting flags live on a second component of
// their own, so a rollback here never undoes them. The module is created each
// time the company data are opened: its creation repairs what an interrupted
// run can leave behind (blank keys, non-positive line numbers, line counters
// behind the data), loads the company settings into program-wide variables
// (ControlSettings.h) and hands over to special processing when the data
// folder still lacks some of its steps.
//
// Transaction pattern of every multi-file operation:
//     TransactionGuard guard(QZDM->KQDATA);
//     ... reads and writes through tables on KQDATA ...
//     guard.Commit();
// and on an exception: the guard has rolled back; show the operation's own
// "has been rolled back" message and return normally. Transactions never
// nest: work that needs its own transaction runs after the first has ended.

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "data/TransactionCounter.h"
#include "platform/db/Database.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class TQZDM final {
public:
    // Assumes the alias "QZData" names the data folder (DataFolder) and the
    // table definitions are installed. Connects KQDATA, whose writes refuse
    // (the message shown, then EAbort) once the data folder opened is no
    // longer the company's (DataFolderReplacedRefusal), runs the start-up
    // repair and LoadControlSettings (failures end them silently, leaving the
    // settings as they were) and then the special-processing hand-off.
    // Throws EDatabaseError when KQDATA cannot connect.
    TQZDM();
    // Closes the tables and disconnects KQDATA (rolling back an open transaction).
    ~TQZDM();
    TQZDM(const TQZDM&) = delete;
    TQZDM& operator=(const TQZDM&) = delete;

    // Copies the company settings of CONTROL, POCTRL and SYSDESC into the
    // program-wide variables (ControlSettings.h); makes sure order type 1 is
    // in use when none is. Throws EDatabaseError when a control file cannot be
    // read or written; the variables set before the failure keep their new values.
    void LoadControlSettings();

    // The start-up repair, as run by the constructor. Throws on the first
    // failure; the steps after it are skipped.
    void RepairKeysAndCounters();

    TtbDatabase KQDATA;

    TtbTable POCtl { &KQDATA };
    TtbTable POH { &KQDATA };
    TtbTable sysdesc { &KQDATA };
    TtbTable POAuth { &KQDATA };
    TtbTable Retentions { &KQDATA };
    TtbTable Locations { &KQDATA };
    TtbTable Currency { &KQDATA };
    TtbTable CurrRateType { &KQDATA };
    TtbTable currrates { &KQDATA };
    TtbTable Control { &KQDATA };
    // The cost layers' numbers (CONTROL iccostseq), stored once per transaction.
    TransactionCounter CostLayerNumbers { Control, "iccostseq" };
    TtbTable ICContract { &KQDATA };
    TtbTable SupplierItems { &KQDATA };
    TtbTable StdText { &KQDATA };
    TtbTable Items { &KQDATA };
    TDataSource dsItems { &Items };
    TtbTable UOM { &KQDATA };
    TtbTable ICCat { &KQDATA };
    TtbTable ubICCat { &KQDATA };
    TtbTable APVShipto { &KQDATA };
    TtbTable ItemLocations { &KQDATA };
    TtbTable DelCond { &KQDATA };
    TtbTable Addons { &KQDATA };
    TtbTable terms { &KQDATA };
    TtbTable Pricelists { &KQDATA };
    TtbTable ICPrices { &KQDATA };
    TtbTable jobpricelist { &KQDATA };
    TtbTable icItmset { &KQDATA };
    TtbTable icvtrans { &KQDATA };
    TtbTable PODUser1 { &KQDATA };
    TtbTable PODUser2 { &KQDATA };
    TtbTable recuser1 { &KQDATA };
    TtbTable recuser2 { &KQDATA };
    TtbTable PoMail { &KQDATA };
    TDataSource DSPoMail { &PoMail };
    TtbTable PODetail { &KQDATA };
    TtbTable rectrans { &KQDATA };
    TtbTable recaddon { &KQDATA };
    TtbTable recheader { &KQDATA };
    TtbTable APCtl { &KQDATA };
    // The invoice lines' numbers (APCTL nextinvlineno), stored once per transaction.
    TransactionCounter InvoiceLineNumbers { APCtl, "nextinvlineno", TransactionCounter::Holds::NextFree };
    // The receipt lines' numbers (APCTL nextreclineno), stored once per transaction.
    TransactionCounter ReceiptLineNumbers { APCtl, "nextreclineno", TransactionCounter::Holds::NextFree };
    TtbTable apintrans { &KQDATA };
    TtbTable apinaddon { &KQDATA };
    TtbTable UOM2 { &KQDATA };
    TtbTable RecDetail { &KQDATA };
    TtbTable podetnt { &KQDATA };
    TtbTable podtatch { &KQDATA };
    TtbTable pohatch { &KQDATA };
    TtbTable pofob { &KQDATA };
    TtbTable poshpvia { &KQDATA };
    TtbTable povdnt { &KQDATA };
    TtbTable povatch { &KQDATA };
    TtbTable povdatch { &KQDATA };
    TtbTable racodes { &KQDATA };
    TtbTable radatch { &KQDATA };
    TtbTable radnote { &KQDATA };
    TtbTable rahatch { &KQDATA };
    TtbTable Stduom { &KQDATA };
    TtbTable itematch { &KQDATA };
    TtbTable icclassdisc { &KQDATA };
    TtbTable HISTPOH { &KQDATA };

private:
    void SetUpTables();
    void SetUpHandlers();
    void ControlNewRecord(TDataSet& dataSet);
    void ControldefaultlocationValidate(TField& field);
    void SpecialProcessingHandOff();
};

// The one instance, created by the main window when it opens the company data.
extern std::unique_ptr<TQZDM> QZDM;

// The special-processing step still to run for the data folder: 1 without
// "sp.ver", else one more than the number of its lines (0 or 1 line: 2), none
// from 6 lines on. Throws Exception when the file exists but cannot be read.
std::optional<int> PendingSpecialProcessingStep(const QString& dataFolder);

// Shows special processing at a step over the module being created (the
// global QZDM is not set yet). Installed by the program at start; without
// one, the hand-off shows nothing.
using SpecialProcessingLauncher = std::function<void(TQZDM& data, int step)>;
void SetSpecialProcessingLauncher(SpecialProcessingLauncher launcher);

// Enables or disables the SM Synchronization command from CONTROL syncsm.
// Installed by the main window, which knows whether the host has service
// management; without one, LoadControlSettings leaves the command alone.
using SMSyncCommandUpdater = std::function<void(bool syncsm)>;
void SetSMSyncCommandUpdater(SMSyncCommandUpdater updater);
