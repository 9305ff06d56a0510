#pragma once
// The return types of RACODE (why goods go back and whether the vendor is to
// credit them), in file order, and the status texts of an RA.

#include <QList>
#include <QString>
#include <QStringList>

class TtbDatabase;

struct RAReturnType {
    int racode = 0;
    QString description;
    bool credit = false;
};

// Every return type in file order. Throws EDatabaseError when RACODE cannot
// be read.
QList<RAReturnType> ReadReturnTypes(TtbDatabase& database);

// The trimmed description + tab + racode of each type: the entries of the
// return-type drop-downs. With creditMarked (the receipt window's list),
// " - cr" follows the description of a type returned for credit.
QStringList ReturnTypeChoices(const QList<RAReturnType>& types, bool creditMarked = false);

// The racode of the first type whose name equals name, ignoring case; 0
// when there is none.
int ReturnTypeByName(const QList<RAReturnType>& types, const QString& name);

// The name of a return type; empty for a number no type has.
QString ReturnTypeName(const QList<RAReturnType>& types, int racode);

// RA status: 1 "Open", 2 "Committed", 3 "Receipt in Progress", 4 "Partial
// Receipt", 5 "Completed"; empty for any other value.
QString RAStatusText(int status);
QStringList RAStatusTexts();

namespace RAStatus {
inline constexpr int Open = 1;
inline constexpr int Committed = 2;
inline constexpr int ReceiptInProgress = 3;
}
