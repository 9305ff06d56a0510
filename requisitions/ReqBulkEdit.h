#pragma once
// Editing many requisition lines at once: the values of "Requisition
// MultiSelect Edit", the checks of its code boxes against the host and the
// item master, and the run that writes the values given into each selected
// open line under the quiet line rules, saving and re-checking each.

#include <array>
#include <vector>

#include <QDate>
#include <QString>

#include "platform/db/Table.h"

class TRequDM;

struct RequDetailEditValues {
    bool createOrder = false;
    bool createIssue = false;
    QString vendor, item, location;
    QDate deliveryDate; // invalid when none was picked
    QString job, extra, costCode, category;
    QString equipment, equipCostCode;
    QString locInJob;
    std::array<QString, 12> wbs;

    bool HasJobCodes() const;
    bool HasEquipmentCodes() const;
};

// The code boxes checked when they are left.
enum class RequDetailEditBox { Job, Extra, CostCode, Category, Equipment, EquipCostCode, Item, Vendor };

// The box's value as the host keeps it (reformatted) and its description.
struct RequDetailEditCode {
    QString code;
    QString description;
};

// Checks a non-blank code (exact letter case after reformatting); job and
// extra are the dialog's job and extra boxes, used by the extra and cost
// code. Throws Exception "Invalid Job Number", "Invalid Extra", "Invalid Cost
// Code", "Invalid Category Code", "Invalid Equipment ID", "Invalid Equipment
// Cost Code", "Invalid Item Code" or "Invalid Vendor Code".
RequDetailEditCode CheckRequDetailEditCode(
    RequDetailEditBox box, const QString& value, const QString& job = {}, const QString& extra = {});

// OK: throws Exception "You cannot have job and equipment information on the
// same line." when both kinds of codes are given.
void CheckRequDetailEditValues(const RequDetailEditValues& values);

// Writes values into each line of rows in order (completed lines skipped)
// in quiet mode, saves the line and re-checks it. A refusal ends the run at
// that line with its message (Exception); lines saved before stay changed.
// progress is called once per row.
void ApplyRequDetailEdit(TRequDM& dm, const std::vector<TBookmark>& rows, const RequDetailEditValues& values,
    const std::function<void()>& progress = {});
