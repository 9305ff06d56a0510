#pragma once
// What the report-engine module reads from the rest of the program: folders,
// the fax printer, the rich-text setting, the host company details, the
// host's code formats and the report folders of the host ledgers. The central
// data module and the host bridge own these values; the program fills this
// struct from them (TCRPEDM::Settings) whenever they change, so the module
// depends on neither.

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/report/FormatSettings.h"

// One host code format: segment lengths, the separator after each segment but
// the last (a one-character text, empty for none), and each segment's
// character range in the right-justified stored key ("[1 to 3]").
struct ReportCodeFormat {
    QList<int> SegmentLengths;
    QStringList Separators;
    QStringList SegmentRanges;
};

struct ReportSettings {
    QString ReportFolder; // where the designs are; with a trailing "/"
    QString PrintFileFolder; // start folder of file output
    QString DataFolder; // the folder of the program's own files
    QString DataRoot; // the company folder, for KQFOLDER
    QString FaxPrinterName;
    bool UseRichText = false;

    QString CompanyName;
    QString CompanyAddress1;
    QString CompanyAddress2;
    QString CompanyCity;
    QString CompanyState;
    QString CompanyZip;
    QString CompanyPhone;

    ReportCodeFormat JobFormat; // 3 segments, stored width 10
    ReportCodeFormat CostCodeFormat; // 4 segments, 12
    ReportCodeFormat EquipFormat; // 3 segments, 10
    ReportCodeFormat EqCostCodeFormat; // 4 segments, 12
    ReportCodeFormat GLFormat; // 5 segments (prefixes A-C, base, sub-account), 25

    // Report folders of the host ledgers, by the first three letters of
    // their table names.
    QString HostReportPathAP; // APM
    QString HostReportPathJC; // JCM
    QString HostReportPathEQ; // EQM
    QString HostReportPathGL; // GLM
    QString HostReportPathBLI; // BLI
    QString HostReportPathBLS; // BLS
    QString HostReportPathJCT; // JCT
    QString HostReportPathEQS; // EQS

    report::FormatSettings Format; // the host's short date format
};
