#pragma once
// The report module of the running program: created once the main window is
// on the screen and given the settings it prints with, again each time the
// company data are opened, since those settings come from the central data
// module and the host bridge.

class QObject;
struct ReportSettings;

// The report settings from the program-wide values: folders, the control
// settings, the host company, the host's code formats and the report folders
// of the host ledger modules that exist.
ReportSettings ProgramReportSettings();

// Creates the report module CRPEDM, owned by owner, when it does not exist
// yet, reading the program's own files of DataFolder, and fills its settings.
// CRPEDM becomes null again when the module is freed.
void CreateReportModule(QObject& owner);

// Fills the settings of CRPEDM again when it exists.
void UpdateReportSettings();
