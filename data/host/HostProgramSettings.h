#pragma once
// The host programs the system starts, each an installation setting (the
// machine-wide registry below HostTaskCommand's settings key) naming a
// program file in the host system folder.

#include <QString>

inline const QString AccountsPayableProgramValue = QStringLiteral("Accounts Payable Program");
inline const QString AccountsPayableProgramDefault = QStringLiteral("kqap");
inline const QString JobCostProgramValue = QStringLiteral("Job Cost Program");
inline const QString JobCostProgramDefault = QStringLiteral("kqjc");
inline const QString EquipmentProgramValue = QStringLiteral("Equipment Program");
inline const QString EquipmentProgramDefault = QStringLiteral("kqeq");
inline const QString MacroRunnerProgramValue = QStringLiteral("Macro Runner Program");
inline const QString MacroRunnerProgramDefault = QStringLiteral("kqmacro");

// The setting's program file, or fallback when it is not set.
QString HostProgramSetting(const QString& value, const QString& fallback);
