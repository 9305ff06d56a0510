#pragma once
// The rules of order type selection when a new order is started: which order
// types the company and the current user allow, which type is preselected,
// whether the job or the location panel is needed, the checks of OK and the
// drawing of the new number by the numbering method the company settings
// give the chosen type. The dialog (TPOEntryPONoAssign) is a thin window
// over this class; without a window the class decides everything itself.

#include <QList>
#include <QString>

#include "platform/core/Errors.h"

namespace orders {

// The numbering methods of the order types (POCTRL poassignmeth,
// po2assignmeth, po3assignmeth, po4assignmeth).
enum class NumberingMethod {
    None = 0, // any other value: no number is drawn
    PurchaseOrderSequence = 1, // "Use PO Next Number"
    FromLocation = 2, // "From Location"
    FromUser = 3, // "From User"
    JobSequence = 4, // "Use Job Sequence"
    TypeSequence = 5, // "Use Next Blanket / Unit Rate / Subcontract Number"
};

// The method of an order type (1-4) from POAssignMethod1..4.
NumberingMethod NumberingMethodOf(int type);

inline const QString kNoOrderTypesMessage
    = QStringLiteral("The current user's security settings do not allow the creation of new orders.");

// An entry that OK refuses, naming the field to focus.
class EOrderTypeEntry final : public Exception {
public:
    enum class Field { Job, Location };
    EOrderTypeEntry(Field field, const QString& message)
        : Exception(message)
        , field_(field)
    {
    }
    Field field() const { return field_; }

private:
    Field field_;
};

// What the selection hands back to order entry.
struct OrderTypeResult {
    QString NewOrderNumber; // empty: order entry numbers the order itself
    int NewOrderType = 0; // 1-4
    QString NumberingJob; // the job of a job-sequence number, else empty
    QString NewOrderLocation; // the location text on OK
    bool OrderNumberAssigned = false;
};

// The stock location last saved with "Save Default" (registry value DefaultLoc
// of section POEntry of the program's key for the current user); the default
// stock location of new orders too. Throws ERegistryException when unreadable.
QString DefaultOrderLocation();
void SaveDefaultOrderLocation(const QString& location);

class OrderTypeSelection final {
public:
    // Collects the allowed types: with a UserID, the types whose USERS
    // potype flag (the user found without regard to case) and POCTRL usepo
    // flag are both set, preselecting USERS defaultpotype when allowed, else
    // the first; an unknown user is allowed none. Without a UserID, the types
    // in use, all four when none is. typedOrderNumber, when not empty, is
    // taken as the new number whatever the method.
    // Assumes QZDM and GFDM exist. Throws EDatabaseError when POCTRL or USERS
    // cannot be read.
    explicit OrderTypeSelection(const QString& typedOrderNumber);

    // Allowed types in the fixed order (1-4); empty when none.
    const QList<int>& AllowedTypes() const { return allowed_; }
    int ChosenType() const { return chosen_; }
    // Assumes type is allowed.
    void ChooseType(int type) { chosen_ = type; }

    // POCTRL jobsep set and jobinclength at least 1.
    bool JobNumberingAvailable() const { return jobNumbering_; }
    bool JobPanelShown() const;
    bool LocationPanelShown() const;
    // Exactly one type allowed and neither panel needed: the number is drawn
    // without showing anything.
    bool ClosesWithoutShowing() const;

    // The automatic path: AssignOrderNumber without job or location.
    const OrderTypeResult& AssignWithoutShowing();

    // OK: refuses an empty job (shown job panel) with "Job Number cannot be
    // blank." and an empty location (shown location panel) with "Location
    // cannot be blank." (EOrderTypeEntry); then keeps location unchanged as
    // NewOrderLocation and draws the number. A generator's failure passes out
    // unchanged and leaves the result as it was.
    const OrderTypeResult& Accept(const QString& job, const QString& location);

    // Draws the chosen type's number: the typed number when there is one;
    // otherwise NumberingJob is cleared and the method decides (location: the
    // given one, else CtlDefaultLocation). Generators run with their skip flag clear.
    void AssignOrderNumber(const QString& job, const QString& location);

    const OrderTypeResult& Result() const { return result_; }

private:
    QString typedOrderNumber_;
    QList<int> allowed_;
    int chosen_ = 0;
    bool jobNumbering_ = false;
    OrderTypeResult result_;
};

}
