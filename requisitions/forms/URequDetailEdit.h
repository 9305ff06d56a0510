#pragma once
// "Requisition MultiSelect Edit": the values the requisition window writes
// into every selected line. Each code box is checked against its master when
// it is left; a box left empty changes nothing.

#include <array>

#include <QDialog>

#include "requisitions/ReqBulkEdit.h"

struct ListChoices;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class ReqLinePickers;

class TRequDetailEdit final : public QDialog {
    Q_OBJECT
public:
    // Labels from the host terms and SYSDESC; the job and equipment panels
    // only with their host modules. pickers (may be null) serve F4 in the
    // job, cost code, category, vendor and item boxes.
    explicit TRequDetailEdit(QWidget* parent = nullptr, ReqLinePickers* pickers = nullptr);

    RequDetailEditValues Values() const;
    // Leaving a code box: reformats and describes it, or keeps the focus
    // there and raises the box's message.
    void CodeExit(RequDetailEditBox box);
    // F4 in a code box: its picker, or the drop-down list of the extra and
    // equipment cost code boxes; the chosen code and its description go into
    // the box. Boxes without a picker do nothing.
    void DropDown(RequDetailEditBox box);
    // The entries of the drop-down list of the extra box (the extras of the
    // job in the job box) or the equipment cost code box; empty for others.
    ListChoices DropDownList(RequDetailEditBox box) const;
    // Closing a drop-down list on its entry row: its code and description
    // go into the box.
    void CloseUp(RequDetailEditBox box, int row);
    // OK: refuses job and equipment codes together (the dialog stays open).
    void BitBtn1Click();

    QCheckBox* CreateOrderCB = nullptr;
    QCheckBox* CreateIssueCB = nullptr;
    QLineEdit* LocLst = nullptr;
    QDateEdit* DelDate = nullptr;
    QLineEdit* Loc = nullptr;
    std::array<QLineEdit*, 12> wbs {};
    QWidget* JobPanel = nullptr;
    QWidget* EquipmentPanel = nullptr;
    QLineEdit* Box(RequDetailEditBox box) const { return codes_[int(box)]; }
    QLabel* Description(RequDetailEditBox box) const { return descriptions_[int(box)]; }

private:
    // A chosen code and its description into the box (a blank description
    // still marks the code as checked).
    void PutCode(RequDetailEditBox box, const QString& code, const QString& description);

    ReqLinePickers* pickers_ = nullptr;
    std::array<QLineEdit*, 8> codes_ {};
    std::array<QLabel*, 8> descriptions_ {};
};
