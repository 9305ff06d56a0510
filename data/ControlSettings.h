#pragma once
// The company settings copied from the control records (CONTROL, POCTRL,
// SYSDESC) into program-wide variables by TQZDM::LoadControlSettings. Strings
// are empty and flags false until the first load; a failed load leaves the
// previous values.

#include <QString>

extern QString CtlDefaultTaxGroup; // CONTROL defaulttaxgrp
extern QString CtlDefaultLocation; // CONTROL defaultlocation
extern QString ReportServerName; // CONTROL reportslocation
extern QString CtlRXDSN; // CONTROL rxdsn
extern QString CtlRXDefaultLoc; // CONTROL rxdefaultloc
extern QString ReportFolder; // HostSystemFolder + "Report/"
extern QString FaxPrinterName; // CONTROL faxname
extern bool UseEstOverrun; // CONTROL useestoverun
// CONTROL useextapprval, loaded only while a user id is set.
extern bool UseAdvancedApproval;
extern bool UseRichText; // CONTROL usertf
// POCTRL poassignmeth, po2assignmeth, po3assignmeth, po4assignmeth as text.
extern QString POAssignMethod1;
extern QString POAssignMethod2;
extern QString POAssignMethod3;
extern QString POAssignMethod4;
extern QString JobIncLength; // POCTRL jobinclength as text
extern bool EstOverrunWarn; // POCTRL estovrwarn
// SYSDESC instype1 .. instype4.
extern QString InsuranceType1;
extern QString InsuranceType2;
extern QString InsuranceType3;
extern QString InsuranceType4;

