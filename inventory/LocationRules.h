#pragma once
// The rules of the stock locations (LOCATION) as their window keeps them:
// the GL prefix found at the host's deepest prefix level and held in key
// form, the order-number prefix in upper case and never "RA", the next order
// number within CONTROL.locincrement digits, the tax group a host tax group
// when tax is in use, and the match with a service-management stock location
// (999 "Main Store" or a host stock location) held by one location at most.
// A refused value keeps the old one.

#include <QString>
#include <QStringList>

class TtbTable;

namespace inventory {

// The deepest GL prefix level of the host's account format.
struct PrefixLevel {
    int level = 0; // 0 none, 1 A, 2 B, 3 C
    int width = 0; // of the prefix key: 10, 20 or 22
    TtbTable* table = nullptr; // GLPA, GLPB or GLPC
    QString prefixField, descriptionField;
};
PrefixLevel HostPrefixLevel();

// The number that stands for the host's main store.
inline constexpr int MainStoreLocation = 999;

// The service-management stock locations a location may be matched with:
// "Main Store" (999), then the host's active stock locations by
// description, in the host's order; texts and the numbers stored for them.
struct SmLocationChoices {
    QStringList texts;
    QStringList values;
};
SmLocationChoices SmLocationList();

// Installs the field rules and the save checks on a LOCATION table; digits
// is CONTROL.locincrement (0: no limit). A location without a code is not
// stored (silently); with prefixes in use one without a prefix is refused.
void AttachLocationRules(TtbTable& locations, int digits);

}
