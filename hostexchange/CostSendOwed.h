#pragma once
// What earlier inventory-cost sends still owe the host of one import file:
// which of their pending files the host took, by its journal or by the
// user's answer, and the doubt raised where neither tells.

#include <limits>
#include <map>

#include <QString>
#include <QStringList>

#include "hostexchange/CostPendingFiles.h"

namespace costsend {

// What earlier sends owe the host of one import file, found before the send
// changes anything: of each pending file no other covers, the lines the
// host has not taken, and the first sequence owed. Every committed pending
// file is listed for Deliver to remove once the send's own file is in the
// host's folder: until then they tell what the host may still take from it.
struct Owed {
    QStringList lines;
    int first = std::numeric_limits<int>::max();
    QStringList covered;
    bool emptyImportFile = false; // the host took what the import file holds
};

// Finds what is owed of fileName. A file never delivered is owed in full,
// less what the host took of the delivered files it carries. Where the
// program cannot tell alone whether the host took a delivered file, the
// user's answer in answers (by the file's name) decides; without one the
// send is refused (CostSendDoubtful). That is so when the journal cannot
// show it (it no longer holds what it held when the file was written, or
// held nothing then), when the import file in the host's folder is no
// longer the one delivered from the file, and when that import file still
// holds lines its journal does not show taken: an import run by hand in the
// host, which holds no lock, may be taking them now. Changes nothing: an
// import file the host has taken is to be emptied (emptyImportFile) only
// once no file of the send is in doubt.
Owed findOwed(const QString& destination, const QString& fileName, int committed, const HostJournal& journal,
    const std::map<QString, bool>& answers);

}
