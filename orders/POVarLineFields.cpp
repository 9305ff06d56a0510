// The field rules of change-order lines: an original line keeps its codes
// (it is reversed and replaced instead), the host code checks of order lines
// for a line the change order added, the item's values, the pricing of the
// change, and the scratch pad whose total may become the change's value.

#include "orders/POVarData.h"

#include "data/ControlSettings.h"
#include "data/ItemPricing.h"
#include "data/Money.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "orders/ChangeOrderRecords.h"
#include "orders/LineHostCodes.h"
#include "orders/OrderRecords.h"
#include "orders/OrderRows.h"
#include "orders/ScratchPad.h"
#include "platform/core/ScopedFlag.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/ui/DialogService.h"

namespace {

using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;

// Ties validation and follow-up work to the fields of podetail, so that writing one field checks
// it and then updates the fields that hang on it. AttachFieldRules installs the rules, handing
// host code checks to codeChecks_ and keeping the item, price, unit and tax steps here. A new
// quantity or unit leads through ChangeLinePrice to the rate, and the rate through
// RecalcChangeValue to the value of the change. The switches in Marks and CodeFlags silence rules
// while other code writes several fields in a row. The scratch pad methods guard its rows, add
// them up and may put their total into the line.
const QString changeCommittedMessage = QStringLiteral(
    "This change order has already been committed. Use another change order to adjust order");

}

// Takes its answer from CheckOriginalLine, so a line still being inserted, or one the current
// change order added, passes.
void POVarData::RefuseOnOriginalLine(const QString& name)
{
    if (CheckOriginalLine())
        throw Exception(QStringLiteral("You can not change the ") + name
            + QStringLiteral(" on an original line. You must reverse the original and add another."));
}

void POVarData::AttachFieldRules()
{
    using Rule = std::function<void(TField&)>;
    // Validation is wrapped so that it is skipped while Marks.ChangeSyncOff is up, but the change
    // rule is installed bare. A change rule that must stay quiet at such times has to test the
    // mark itself, as those of qtythistran, thistranunitrate and uomthistran do. Either argument
    // may be null, which leaves that event of the field as it was.
    const auto on = [this](const char* name, Rule validate, Rule change) {
        TField& field = fieldOf(podetail, name);
        if (validate)
            field.OnValidate = [this, validate](TField& f) {
                if (!Marks.ChangeSyncOff)
                    validate(f);
            };
        if (change)
            field.OnChange = std::move(change);
    };
    // The handlers keep this reference for as long as the fields hold them, so codeChecks_ must be
    // filled before this method runs and must not be replaced later without attaching the rules
    // again.
    POLineRules& checks = *codeChecks_;
    const auto defaults = [this] {
        codeChecks_->DefaultLineAccount();
        codeChecks_->DefaultLineTaxGroup();
    };

    on(
        "job",
        [this, &checks](TField& f) {
            RefuseOnOriginalLine(QStringLiteral("Job"));
            checks.PODetailjobValidate(f);
        },
        [this](TField& f) {
            // CreateReversalLine copies the codes field by field; clearing the dependent codes
            // here could wipe values it has already copied.
            if (Marks.ReversingLine)
                return;
            const QString keyForm = FormatJob(f.AsString());
            // Writing the formatted job raises this rule a second time, and that inner pass does
            // the clearing, so the outer one returns. The recursion ends only because a formatted
            // job formats to itself.
            if (!IsBlank(f.AsString()) && f.AsString() != keyForm) {
                f.SetAsString(keyForm);
                return;
            }
            // With ClearingCodes up, the extra, cost code and category rules skip their validation
            // and set no defaults. Without it, blanking the codes under a new job would set off
            // their checks.
            const ScopedFlag clearing(CodeFlags.ClearingCodes);
            if (ExtrasInUse)
                fieldOf(podetail, "extra").SetAsString(QString());
            fieldOf(podetail, "costcode").SetAsString(QString());
            fieldOf(podetail, "category").SetAsString(QString());
        });
    on(
        "extra",
        [this, &checks](TField& f) {
            if (CodeFlags.ClearingCodes)
                return;
            RefuseOnOriginalLine(QStringLiteral("Extra"));
            if (!IsBlank(f.AsString()) && IsBlank(text(podetail, "job")))
                throw Exception(QStringLiteral("Job cannot be blank."));
            checks.PODetailextraValidate(f);
        },
        [this, &checks](TField& f) {
            if (!Marks.ReversingLine)
                checks.PODetailextraChange(f);
        });
    on(
        "costcode",
        [this, &checks](TField& f) {
            if (CodeFlags.ClearingCodes)
                return;
            RefuseOnOriginalLine(QStringLiteral("Cost Code"));
            checks.PODetailcostcodeValidate(f);
        },
        [this, defaults](TField& f) {
            if (Marks.ReversingLine)
                return;
            const QString code = f.AsString();
            if (!IsBlank(code) && code != FormatCostCode(code)) {
                f.SetAsString(FormatCostCode(code));
                return;
            }
            // Only an empty description is filled, so text already on the line survives a change
            // of cost code.
            if (!IsBlank(code) && text(podetail, "description").isEmpty())
                fieldOf(podetail, "description")
                    .SetAsString(
                        HostCostCodeDescription(text(podetail, "job"), text(podetail, "extra"), code));
            // Account and tax group wait for the last code that can decide them. With standard
            // categories in use that is the category, whose own rule sets them; otherwise it is
            // the cost code. A blank cost code counts only when there is no job, since a job line
            // without one is still incomplete.
            if (!StdCategoriesExist && (!IsBlank(code) || IsBlank(text(podetail, "job")))
                && !CodeFlags.ClearingCodes)
                defaults();
        });
    on(
        "category",
        [this, &checks](TField& f) {
            if (CodeFlags.ClearingCodes)
                return;
            RefuseOnOriginalLine(QStringLiteral("Category"));
            if (!IsBlank(f.AsString()) && IsBlank(text(podetail, "job")))
                throw Exception(QStringLiteral("Job cannot be blank."));
            checks.PODetailcategoryValidate(f);
        },
        [this, defaults](TField& f) {
            if (CodeFlags.ClearingCodes || Marks.ReversingLine)
                return;
            const QString category = f.AsString();
            if (!IsBlank(category) && category != FormatCategory(category)) {
                f.SetAsString(FormatCategory(category));
                return;
            }
            if (!IsBlank(category) || IsBlank(text(podetail, "job")))
                defaults();
        });
    on(
        "equipment",
        [this, &checks](TField& f) {
            RefuseOnOriginalLine(QStringLiteral("Job"));
            checks.PODetailequipmentValidate(f);
        },
        [this, &checks](TField& f) {
            if (Marks.ReversingLine)
                return;
            if (IsBlank(f.AsString()))
                fieldOf(podetail, "equipcostcode").SetAsString(QString());
            checks.CopyModeCodeChange(f);
        });
    on(
        "equipcostcode",
        [this, &checks](TField& f) {
            RefuseOnOriginalLine(QStringLiteral("Cost Code"));
            checks.PODetailequipcostcodeValidate(f);
        },
        [this, &checks](TField& f) {
            if (!Marks.ReversingLine)
                checks.CopyModeCodeChange(f);
        });
    on(
        "itemcode",
        [this](TField& f) {
            // The refusal covers only lines with neither job nor equipment; on a job or equipment
            // line the item may be altered even if the line is original.
            const bool itemLine = IsBlank(text(podetail, "job")) && IsBlank(text(podetail, "equipment"));
            if (itemLine)
                RefuseOnOriginalLine(QStringLiteral("Item Code"));
            const QString item = f.AsString();
            if (IsBlank(item))
                return;
            TtbTable& items = QZDM->Items;
            // A table that is already open is reread, so that an item added since it was opened
            // can be found.
            if (items.Active())
                items.Refresh();
            else
                items.Open();
            if (!items.Locate(QStringLiteral("itemcode"), item, loCaseInsensitive))
                throw Exception(QStringLiteral("Item not found"));
        },
        [this](TField& f) {
            if (!f.AsString().isEmpty())
                ItemChosen();
            else
                fieldOf(podetail, "supplieritemcode").SetAsString(QString());
            if (CodeFlags.ClearingCodes)
                return;
            // On a job or equipment line the choice of an item leaves the account alone; only the
            // tax group is looked up again.
            if (IsBlank(text(podetail, "job")) && IsBlank(text(podetail, "equipment")))
                codeChecks_->DefaultLineAccount();
            codeChecks_->DefaultLineTaxGroup();
        });
    on(
        "glaccount", [&checks](TField& f) { checks.PODetailglaccountValidate(f); },
        [&checks](TField& f) { checks.CopyModeCodeChange(f); });
    on(
        "location",
        [this](TField& f) {
            if (CheckOriginalLine()) {
                dialogs().showMessage(
                    QStringLiteral("You can not change the Location on an original line. You must "
                                   "reverse the original and add another."));
                throw EAbort();
            }
            const QString location = f.AsString();
            if (IsBlank(location))
                return;
            TtbTable& locations = QZDM->Locations;
            openIfClosed(locations);
            if (!locations.Locate(QStringLiteral("location"), location, loCaseInsensitive)) {
                dialogs().warning(
                    QStringLiteral("Location ") + location + QStringLiteral(" Code does not exist!"));
                throw EAbort();
            }
        },
        [defaults](TField&) { defaults(); });
    on(
        "taxgroup",
        [this, &checks](TField& f) {
            // LinesBeforePost raises WritingDefaults while it fills a blank tax group, which would
            // otherwise be refused here on an original line.
            if (!Marks.WritingDefaults && CheckOriginalLine())
                throw Exception(QStringLiteral("You cannot alter the tax group on an original line. You must "
                                               "reverse the original and add another."));
            checks.PODetailtaxgroupValidate(f);
        },
        [this](TField& f) {
            const QString group = f.AsString();
            if (IsBlank(group)) {
                fieldOf(podetail, "revtaxamount").SetAsFloat(0);
                fieldOf(podetail, "taxrate").SetAsFloat(0);
                return;
            }
            if (group != FormatTaxGroup(group)) {
                f.SetAsString(FormatTaxGroup(group));
                return;
            }
            // The rate is a percentage: a value of 250.00 at a rate of 8 gives 250 * 8 / 100 =
            // 20.00. With tax not in use, or for a group the host does not know, the rate is 0 and
            // so is the tax.
            const double rate = TaxInUse() ? HostTaxGroupRate(group).value_or(0) : 0;
            fieldOf(podetail, "revtaxamount")
                .SetAsFloat(RoundCurrency(number(podetail, "revextendedvalue") * rate / 100));
            fieldOf(podetail, "taxrate").SetAsFloat(rate);
        });
    on(
        "unitofmeasure",
        [this](TField&) {
            // Only the reversal copy, the choice of an item and the commit may write the unit,
            // besides writes made with ChangeSyncOff up, which never reach this rule.
            if (Marks.ReversingLine || Marks.SettingItem || Marks.Committing)
                return;
            dialogs().showMessage(QStringLiteral("You cannot change the original unit of measure."));
            throw EAbort();
        },
        nullptr);
    on(
        "qtythistran",
        [this](TField&) {
            if (ChangeOrderCommitted())
                throw Exception(changeCommittedMessage);
        },
        [this](TField&) {
            if (Marks.ChangeSyncOff)
                return;
            // On an item line the quantity can move the price, so the rate is looked up anew, and
            // writing it runs RecalcChangeValue through the rate's own rule. Without an item the
            // rate stands and the value is recalculated directly.
            if (!IsBlank(text(podetail, "itemcode")))
                fieldOf(podetail, "thistranunitrate").SetAsFloat(ChangeLinePrice());
            else
                RecalcChangeValue();
        });
    on("thistranunitrate", nullptr, [this](TField&) {
        if (!Marks.ChangeSyncOff)
            RecalcChangeValue();
    });
    on("uomthistran", nullptr, [this](TField& f) {
        if (Marks.ChangeSyncOff)
            return;
        const QString item = text(podetail, "itemcode");
        TtbTable& items = QZDM->Items;
        openIfClosed(items);
        if (IsBlank(item) || !items.Locate(QStringLiteral("itemcode"), item, loCaseInsensitive))
            return;
        // The stocking unit has a factor of 1; another unit takes its factor from the item's row
        // in unitsofm. If there is no such row, the factor stays as it was.
        if (f.AsString() == text(items, "stockinguom")) {
            fieldOf(podetail, "convfactthistran").SetAsFloat(1.0);
        } else {
            TtbTable units(&database_);
            units.SetTableName(QStringLiteral("unitsofm"));
            const TableScope scope(units);
            if (units.Locate(QStringLiteral("itemcode;alternativeuom"), QVariantList { item, f.AsString() },
                    loCaseInsensitive))
                fieldOf(podetail, "convfactthistran").SetAsFloat(number(units, "conversionfactor"));
        }
        // This must follow the factor, because ChangeLinePrice multiplies the quantity by it.
        // Writing the rate then recalculates the value.
        fieldOf(podetail, "thistranunitrate").SetAsFloat(RoundCurrency(ChangeLinePrice()));
    });
    on("revextendedvalue", nullptr, [this](TField& f) {
        if (IsBlank(text(podetail, "glaccount")))
            codeChecks_->DefaultLineAccount();
        if (!TaxInUse())
            return;
        // The host is asked only whether it knows the group; the percentage comes from the line's
        // taxrate, which the taxgroup rule has stored. For an unknown group the tax amount stays
        // as it was.
        const QString group = text(podetail, "taxgroup");
        if (IsBlank(group))
            fieldOf(podetail, "revtaxamount").SetAsFloat(0);
        else if (HostTaxGroupRate(group))
            fieldOf(podetail, "revtaxamount")
                .SetAsFloat(RoundCurrency(f.AsFloat() * number(podetail, "taxrate") / 100));
    });
    on("standardtextcode", nullptr, [&checks](TField& f) { checks.PODetailstandardtextcodeChange(f); });
}

// Fills the line from the item's row and leaves it alone if the item is not found. SettingItem
// stays up for the whole run so that the unitofmeasure rule lets writes through. The location is
// written before the unit because the unit's rule prices the line, and ChangeLinePrice reads the
// location.
void POVarData::ItemChosen()
{
    const ScopedFlag setting(Marks.SettingItem);
    const QString item = text(podetail, "itemcode");
    TtbTable& items = QZDM->Items;
    openIfClosed(items);
    if (!items.Locate(QStringLiteral("itemcode"), item, loCaseInsensitive))
        return;
    if (IsBlank(text(podetail, "location")))
        fieldOf(podetail, "location").SetValue(fieldOf(poheader, "stocklocation").Value());
    if (IsBlank(text(podetail, "location")))
        fieldOf(podetail, "location").SetAsString(CtlDefaultLocation);
    fieldOf(podetail, "description").SetAsString(text(items, "itemdescription"));
    // The first unit that is not empty wins: the item's defaultpouom, then its stockinguom, then
    // podefuom from sysdesc. An item with an empty defaultpouom and a stockinguom of EA gives EA.
    QString unit = text(items, "defaultpouom");
    if (unit.isEmpty())
        unit = text(items, "stockinguom");
    if (unit.isEmpty()) {
        openIfClosed(QZDM->sysdesc);
        QZDM->sysdesc.First();
        unit = text(QZDM->sysdesc, "podefuom");
    }
    fieldOf(podetail, "uomthistran").SetAsString(unit);
    TtbTable& classes = QZDM->ubICCat;
    openIfClosed(classes);
    // An unknown class only warns; the item is still taken.
    if (!classes.Locate(QStringLiteral("class"), text(items, "class"), loCaseInsensitive))
        dialogs().warning(QStringLiteral("Warning! This item has an invalid class."));
    if (!IsBlank(text(podetail, "job")) && IsBlank(text(podetail, "costcode"))) {
        const QString costCode = ItemDefaultCostCode(*QZDM, item, QString());
        if (!IsBlank(costCode))
            codeChecks_->CostCodeColumnEnter();
    }
    TtbTable& vendorItems = QZDM->SupplierItems;
    openIfClosed(vendorItems);
    if (vendorItems.Locate(QStringLiteral("itemcode;supplier"),
            QVariantList { item, text(poheader, "supplier") }, loCaseInsensitive))
        fieldOf(podetail, "supplieritemcode").SetAsString(text(vendorItems, "suppliersitemcode"));
}

// A price list set for the job comes first, and the one in pohmisc is used only if the job gives
// none. The quantity is handed over in converted units plus what unitsinsum holds: 3 units at a
// factor of 12 with unitsinsum at 24 give 3 * 12 + 24 = 60. Unit, factor and location must
// therefore be on the line before this is called.
double POVarData::ChangeLinePrice()
{
    QString priceList;
    const QString job = text(podetail, "job");
    if (!IsBlank(job)) {
        TtbTable jobPrices(&database_);
        jobPrices.SetTableName(QStringLiteral("icjobpricing"));
        const TableScope scope(jobPrices);
        if (jobPrices.Locate(QStringLiteral("job"), job, loCaseInsensitive))
            priceList = text(jobPrices, "pricelist").trimmed();
    }
    if (priceList.isEmpty() && pohmisc.Active() && !pohmisc.IsEmpty())
        priceList = text(pohmisc, "pricelist");
    return LookupItemPrice(*QZDM, text(podetail, "itemcode"), text(poheader, "supplier"),
        text(podetail, "location"), text(podetail, "uomthistran"), job, priceList,
        fieldOf(poheader, "podate").AsDate(),
        number(podetail, "qtythistran") * number(podetail, "convfactthistran")
            + number(podetail, "unitsinsum"),
        number(podetail, "thistranunitrate"));
}

// Both the quantity and the rate rule end here. The calculation also takes the order's own
// quantity and rate, not just those of the change.
void POVarData::RecalcChangeValue()
{
    fieldOf(podetail, "valuethistran")
        .SetAsFloat(orders::ChangeValue(number(podetail, "revqtyordered"), number(podetail, "qtythistran"),
            number(podetail, "thistranunitrate"), number(podetail, "unitrate")));
}

// --- the scratch pad ---------------------------------------------------------------------------

void POVarData::SetUpScratchHandlers()
{
    podetscr.PrepareFields();
    podetscr.OnNewRecord = [](TDataSet& row) { fieldOf(row, "action").SetAsInteger(1); };
    podetscr.BeforeInsert = [this](TDataSet&) { ScratchGuard(true); };
    podetscr.BeforeDelete = [this](TDataSet&) { ScratchGuard(true); };
    podetscr.BeforeEdit = [this](TDataSet&) { ScratchGuard(false); };
    // The amount is worked out at each post from the rate and the three quantities, so a value
    // written to it by hand is replaced, and ScratchPadTotal can simply add up stored amounts.
    podetscr.BeforePost = [](TDataSet& row) {
        fieldOf(row, "amount")
            .SetAsFloat(ScratchRowAmount(number(row, "rate"), number(row, "q1"), number(row, "q2"),
                number(row, "q3"), ScratchPadKind::OrderEntry));
    };
}

// Throws to stop a scratch row's insert, delete or edit. All three are refused once the status is
// past Pending and, under ForceNewLines, on a line whose povarid is not the current change order.
// Only an edit also goes through the commit and approval tests and takes the lock.
void POVarData::ScratchGuard(bool inserting)
{
    if (ChangeOrderStatus() > orders::ChangeOrderStatus::Pending)
        throw Exception(QStringLiteral("This order has been committed and cannot be changed."));
    if (!inserting) {
        if (ChangeOrderCommitted())
            throw Exception(QStringLiteral(
                "This order has already been committed. Use another change order to adjust order"));
        if (!Marks.Committing && UseAdvancedApproval)
            orders::RefuseByApprovalState(fieldOf(POVar, "approvalstate").AsInteger());
        LockChangeOrder();
    }
    if (ForceNewLines
        && fieldOf(podetail, "povarid").AsInteger() != orders::ChangeOrderNumberValue(ChangeOrderNumber()))
        throw Exception(QStringLiteral(
            "You cannot change an existing line.\rYou must add additional lines to the order."));
}

// A description or a value is enough to open the pad; with neither, the user gets a message and
// the result is false. A new line is posted first because scratch rows are tied to it by polineno,
// and LinesBeforePost may still replace that number.
bool POVarData::OpenScratchPad()
{
    if (text(podetail, "description").trimmed().isEmpty() && number(podetail, "valuethistran") == 0) {
        dialogs().information(QStringLiteral(
            "You must enter some job, equipment or description information before using the scratch pad."));
        return false;
    }
    if (podetail.State() == TDataSetState::dsInsert)
        podetail.Post();
    return true;
}

// A scratch row still being typed is posted first, because the sum is read through a second table
// object that sees stored rows only. The range on polineno, the leading field of the index, keeps
// it to this line: amounts of 100 and 25.50 give 125.50, and no rows give 0.
double POVarData::ScratchPadTotal()
{
    if (podetscr.State() != TDataSetState::dsBrowse)
        podetscr.Post();
    double total = 0;
    TtbTable rows(&database_);
    rows.SetTableName(QStringLiteral("podetscr"));
    rows.SetIndexFieldNames(QStringLiteral("polineno;sequence"));
    const TableScope scope(rows);
    const QVariant lineNo = fieldOf(podetail, "polineno").Value();
    rows.SetRange({ lineNo }, { lineNo });
    for (rows.First(); !rows.Eof(); rows.Next())
        total += number(rows, "amount");
    return total;
}

// Takes the total before the tests, so a pending scratch row is posted even when the total is then
// not used.
void POVarData::CloseScratchPad()
{
    const double total = ScratchPadTotal();
    if (ChangeOrderStatus() != orders::ChangeOrderStatus::Pending)
        return;
    if (ForceNewLines
        && fieldOf(podetail, "povarid").AsInteger() != orders::ChangeOrderNumberValue(ChangeOrderNumber()))
        return;
    // A line with both a quantity and a rate has its value from those, and the total must not
    // replace it. With a quantity of 0 and a total of 150 the value becomes 150; a total of 0 does
    // not wipe a value entered on the line.
    if ((number(podetail, "qtythistran") != 0 && number(podetail, "thistranunitrate") != 0) || total == 0)
        return;
    // The line is left in edit state here; the checks of LinesBeforePost run when it is posted
    // later.
    podetail.Edit();
    fieldOf(podetail, "valuethistran").SetAsFloat(total);
}

// Turns 1 into 2 and any other action into 1. Edit passes through ScratchGuard, which can throw
// before the row is touched.
void POVarData::ToggleScratchAction()
{
    if (podetscr.IsEmpty())
        return;
    podetscr.Edit();
    fieldOf(podetscr, "action").SetAsInteger(fieldOf(podetscr, "action").AsInteger() == 1 ? 2 : 1);
    podetscr.Post();
}
