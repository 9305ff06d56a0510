#pragma once
// "Send Inventory Costs to Job Cost" driven as docs/guide/host-sends.md walks it, shared by
// the send window's tests and the walk-throughs that send the stock
// transactions of the walks before them.

#include <QPointer>
#include <QString>

#include "hostexchange/forms/UPostIC.h"

class ScriptedDialogService;

namespace costsendwalk {

// The short date format of the host installation of companyFolder, which
// the send writes its dates in.
void UseHostDateFormat(const QString& companyFolder);

// The window as its menu item (ic7) opens it, shown, with the host's auto
// import accepted.
QPointer<TPostIC> OpenCostSend();

// "Post" before the journal is refused; the journal printed, "Post" sends
// and the window closes.
void PrintAndPost(QPointer<TPostIC>& window, ScriptedDialogService& script);

}
