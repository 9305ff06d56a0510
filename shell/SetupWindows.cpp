#include "shell/SetupWindows.h"

#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "shell/TaskWindows.h"
#include "shell/UAPVShiptoMaint.h"
#include "shell/UCustDesc.h"
#include "shell/UICJobPricelist.h"
#include "shell/URecDelCond.h"
#include "shell/URetentions.h"
#include "shell/UStdTextMaint.h"
#include "shell/UTerms.h"

void RegisterSetupWindows()
{
    RegisterTaskWindow(QStringLiteral("TCustDesc"),
        [](QWidget*) -> QWidget* { return CreateCustomDescriptions(QZDM->KQDATA, *GFDM); });
    RegisterTaskWindow(
        QStringLiteral("TStdTextMaint"), [](QWidget*) { return new TStdTextMaint(QZDM->KQDATA); });
    RegisterTaskWindow(QStringLiteral("TTerms"), [](QWidget*) { return new TTerms(QZDM->KQDATA); });
    RegisterTaskWindow(QStringLiteral("TRetentions"), [](QWidget*) { return new TRetentions(QZDM->KQDATA); });
    RegisterTaskWindow(QStringLiteral("TRecDelCond"), [](QWidget*) { return new TRecDelCond(QZDM->KQDATA); });
    RegisterTaskWindow(
        QStringLiteral("TAPVShiptoMaint"), [](QWidget*) { return new TAPVShiptoMaint(QZDM->KQDATA); });
    RegisterTaskWindow(
        QStringLiteral("TICJobPricelist"), [](QWidget*) { return new TICJobPricelist(QZDM->KQDATA); });
}
