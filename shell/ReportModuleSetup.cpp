/*
 * Creates the one report module and hands it a snapshot of the program-wide values.
 * ProgramReportSettings copies folders, company data and code formats into a single structure, and
 * UpdateReportSettings replaces the module's settings with a fresh copy. A later change to one of
 * those globals reaches the module only through another UpdateReportSettings call.
 */
#include "shell/ReportModuleSetup.h"

#include <memory>

#include <QObject>

#include "reports/ReportSettings.h"
#include "reports/UCRPEDM.h"

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQGLDM.h"
#include "data/host/UKQJCDM.h"
#include "platform/db/FormatSettings.h"
#include "platform/report/TableRowSource.h"

namespace {

ReportCodeFormat reportFormat(const CodeSegmentFormat& format, const QStringList& ranges)
{
    ReportCodeFormat result;
    result.SegmentLengths = format.lengths;
    // Separators stand between segments and are numbered from 1, so there is one fewer than there
    // are segments: three segments give separators 1 and 2, and a single segment gives none.
    for (int segment = 1; segment < format.segmentCount(); ++segment)
        result.Separators << format.separator(segment);
    result.SegmentRanges = ranges;
    return result;
}

}

ReportSettings ProgramReportSettings()
{
    ReportSettings settings;
    settings.ReportFolder = ReportFolder;
    settings.PrintFileFolder = PrintFileFolder;
    settings.DataFolder = DataFolder;
    settings.DataRoot = DataRoot;
    settings.FaxPrinterName = FaxPrinterName;
    settings.UseRichText = UseRichText;
    settings.CompanyName = CompanyName;
    settings.CompanyAddress1 = CompanyAddress1;
    settings.CompanyAddress2 = CompanyAddress2;
    settings.CompanyCity = CompanyCity;
    settings.CompanyState = CompanyState;
    settings.CompanyZip = CompanyZip;
    settings.CompanyPhone = CompanyPhone;
    settings.JobFormat = reportFormat(HostCodeFormat.job, CodeMasks.JobSegmentRanges);
    settings.CostCodeFormat = reportFormat(HostCodeFormat.costCode, CodeMasks.CostCodeSegmentRanges);
    settings.EquipFormat = reportFormat(HostCodeFormat.equipment, CodeMasks.EquipSegmentRanges);
    settings.EqCostCodeFormat = reportFormat(HostCodeFormat.eqCostCode, CodeMasks.EqCostCodeSegmentRanges);
    settings.GLFormat = reportFormat(HostCodeFormat.glAccount, CodeMasks.GLSegmentRanges);
    // Each ledger module may be absent; its report path then keeps the default of ReportSettings.
    if (KQAPDM != nullptr)
        settings.HostReportPathAP = KQAPDM->HostReportPathAP;
    if (KQJCDM != nullptr)
        settings.HostReportPathJC = KQJCDM->HostReportPathJC;
    if (KQGLDM != nullptr)
        settings.HostReportPathGL = KQGLDM->HostReportPathGL;
    settings.Format.shortDateFormat = FormatSettings::ShortDateFormat();
    return settings;
}

void CreateReportModule(QObject& owner)
{
    if (CRPEDM != nullptr)
        return;
    // The owner is the parent object and deletes the module, so no other code should.
    auto* module = new TCRPEDM(std::make_shared<report::TableRowSource>(DataFolder), &owner);
    CRPEDM = module;
    // Compares before clearing, so the end of an old module cannot reset a pointer that already
    // refers to a newer one.
    QObject::connect(module, &QObject::destroyed, [module] {
        if (CRPEDM == module)
            CRPEDM = nullptr;
    });
    UpdateReportSettings();
}

void UpdateReportSettings()
{
    if (CRPEDM != nullptr)
        CRPEDM->Settings = ProgramReportSettings();
}
