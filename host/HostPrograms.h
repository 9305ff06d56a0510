#pragma once
// The host programs the system starts: Job Cost, Accounts Payable and
// Equipment. One executable (kqhost) plays each of them, chosen by the name it
// is started under (the installation links kqjc, kqap and kqeq to it).
//
// Their command line, as an argument vector:
//   <program> mti <task> <user id> <credential> [<task arguments>]
// "mti <task>" may also come as one argument (" mti 7045 "); the user id and
// the credential are always arguments of their own.

#include <QString>
#include <QStringList>

enum class HostModule { JobCost, AccountsPayable, Equipment };

struct HostProgram {
    HostModule module;
    QString code; // module code of the host rights: "JC", "AP", "EQ"
    QString fileName; // program file in the host system folder
    QString settingsSection; // its section in KQ.INI
};

namespace HostPrograms {

const HostProgram& program(HostModule module);
// The program installed under that file name, or with that module code
// (case-insensitive); nullptr when none.
const HostProgram* byFileName(const QString& fileName);
const HostProgram* byCode(const QString& code);
const QStringList& fileNames();

}

struct HostTaskArguments {
    QString task; // "7045"
    QString userId;
    QString credential; // never logged or stored
    QStringList taskArguments;

    // From the arguments after the program name. Throws Exception with the
    // usage text when "mti", the task, the user id or the credential is missing.
    static HostTaskArguments parse(const QStringList& arguments);
};
