#pragma once
// platform/db: the record manager and its data sets.
//
// Every folder the program opens as a database (the data folder, each host
// ledger folder) holds SQLite stores beside a lock file:
//   documents.qzdb        the folder's dictionary (files, fields, keys, owner
//                         names; readable as FILE.DDF) and every file but the
//                         workstation files
//   workstation.qzdb      USERS, USERGRP, USERLOCK, USERPOST, USERCURR, RMENU,
//                         SYSJRNLS: session rows and document claims are
//                         written often and outside the documents'
//                         transactions, so they never wait for them
//   documents.qzdb-locks  file opens and turns at the stores between
//                         processes
//   documents.qzdb-locks.d/00..15
//                         record locks between processes, spread over 64
//                         files (LockFile.h)
// A file X of the folder is the table X of its store: typed columns from the
// record layout (FieldCodec.h), its keys as indexes, and a record id that
// orders duplicates by insertion. Stores run in rollback-journal mode with full
// synchronous writes and no memory mapping, since several processes write them.
//
// Between workstations: Edit and Delete lock the record (status 84 for the
// others; a transaction holds a whole file at once while nobody else has one
// of its records in hand, LockFile.h), a busy store fails a write with status
// 84 after the database's busy timeout (waited for in turns, so that no
// workstation is passed over: StoreTurns.h), and every open table holds its
// file open shared, so an exclusive
// open (status 85 otherwise) proves that no other program has the file open:
// the "only workstation" test opens USERCURR exclusively, which works because
// every running program keeps USERCURR open. All locks die with their process.
//
// Data sets, databases and folders are used from one thread (the program's
// main thread); nothing here is safe to share between threads.
//
// The parts, bottom up:
//   Sqlite       connection, statements, SQLite errors -> EDatabaseError status
//   FieldCodec   field values <-> columns, with the checks of each type
//   Dictionary   the folder's files, fields and keys; FILE.DDF
//   StoreTurns   the fair wait for a store another connection writes
//   Store        one store file as one database component uses it
//   LockFile     record locks and exclusive opens (Linux OFD byte locks)
//   DataFolder   folder-level questions: does file X exist, create a file,
//                set an owner name
//   Cursor       reading in index order by key position, in small batches
//   Filter       filter expressions -> SQL with bound values
//   Field, DataSource, DataSet
//                the data-set behaviour of the windows and business rules
//   FollowersDeferred
//                a master's moves kept from its details and controls while a
//                run moves it record by record
//   KeySet       whether a file holds records of given keys, asked many
//                times in a run: the index's fields read once, not a record
//                per question
//   Database     TtbDatabase (alias, transactions, a mark to roll back to, read scopes),
//                TransactionGuard and ReadGuard
//   Table        TtbTable (the three table-name forms, locks, owner names)
//   RecordMove   records moved into another file of the store by record id
//                (a move to history), without walking either through a data set
//   ClientDataSet TClientDataSet (in memory, change log) and TDataSetProvider

#include "platform/db/Alias.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Filter.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Table.h"
