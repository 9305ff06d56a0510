#pragma once
// How an inventory posting opens the tables of its run: on the file, in the
// order of the key fields given, with the file's held-record handler, so that
// a record another workstation holds is waited for and never fails the
// posting at once.

class TtbTable;

namespace inventory {

void OpenPostingTable(TtbTable& table, const char* file, const char* index, const char* description);

}
