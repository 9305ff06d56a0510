#pragma once
// The columns of the order line grid as groups: which group each line field
// belongs to, and which fields the company shows by default (the "PODetail"
// section of PO.ini in the data folder). The grid shows and hides a group as
// one; group 0 is never offered.

#include <QString>
#include <QStringList>

namespace LineColumnGroup {
inline constexpr int NotOffered = 0;
inline constexpr int General = 1;
inline constexpr int JobCodes = 2; // job, extra, cost code, category
inline constexpr int EquipmentCodes = 3; // equipment, equipment cost code, work order
inline constexpr int ItemAndLocation = 4;
}

// The group of a line field (name in any case). Job codes are not offered
// without the host's job cost, equipment codes without its equipment, the
// work order without equipment maintenance; fields no grid shows are 0.
int LineFieldGroup(const QString& field);

// The fields listed in the "PODetail" section of PO.ini in dataFolder (found
// without regard to case) whose group is above 0, in the file's order; empty
// when the file or section is missing.
QStringList DefaultLineColumns(const QString& dataFolder);
