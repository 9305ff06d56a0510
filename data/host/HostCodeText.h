#pragma once
// Codes as the host shows them. The system keeps a job or cost code in its
// key form (right-justified, letters and digits only: "    241002"); a
// message, list or label that names one shows it through the host's format
// of its kind ("24-1002"), as the grids show such a field through its edit
// mask, so a clerk reads a code alike everywhere.

#include <QString>

// A job or cost code in key form as the host shows it; blank: empty.
QString JobText(const QString& job);
QString CostCodeText(const QString& costCode);
