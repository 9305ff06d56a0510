/*
 * Gives the shared company settings their one definition; the strings are constructed during
 * static initialisation, so initialisers of globals in other sources must not read them.
 */
#include "data/ControlSettings.h"

QString CtlDefaultTaxGroup;
QString CtlDefaultLocation;
QString ReportServerName;
QString CtlRXDSN;
QString CtlRXDefaultLoc;
QString ReportFolder;
QString FaxPrinterName;
bool UseEstOverrun = false;
bool UseAdvancedApproval = false;
bool UseRichText = false;
QString POAssignMethod1;
QString POAssignMethod2;
QString POAssignMethod3;
QString POAssignMethod4;
QString JobIncLength;
bool EstOverrunWarn = false;
QString InsuranceType1;
QString InsuranceType2;
QString InsuranceType3;
QString InsuranceType4;
