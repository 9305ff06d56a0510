#pragma once
// Closing a setup window with a change still pending: it is stored, and when
// it cannot be, the user is told why and chooses to discard it or to stay.

class QString;
class TDataSet;

// Stores table's pending change. When the store is refused, shows the
// refusal (silentReason for a silent one) and asks whether to discard the
// change: Yes cancels it, No throws EAbort so that the window stays open.
void StoreOrAskToDiscard(TDataSet& table, const QString& silentReason);
