#pragma once
// What every host task works with: the installation, the company and the user.

#include <QString>
#include <QStringList>

#include "host/HostCompanyFile.h"
#include "host/HostInstallation.h"
#include "host/HostPrograms.h"
#include "platform/core/Errors.h"

class HostTaskUi;

// A task refused for want of a right.
class ETaskDenied final : public Exception {
public:
    using Exception::Exception;
};

struct HostTaskContext {
    HostInstallation installation;
    QString companyFolder;
    HostCompanyFile company;
    const HostProgram* program = nullptr;
    QString userId;
    int dateStyle = 1;
    QStringList taskArguments;
    HostTaskUi* ui = nullptr; // nullptr when the program runs without a window

    // Whether the user may use the option (always, with company security off).
    bool userMay(const QString& module, int option) const;

    // The base folder of a ledger (its own folder, else the company folder), with '/'.
    QString ledgerBase(const QString& code) const;
    // base + "PVData/" + folderName, found whatever its case.
    QString ledgerFolder(const QString& code, const QString& folderName) const;
    // The same; throws Exception ("The <title> ledger ... does not exist.")
    // when the folder is missing.
    QString requireLedgerFolder(const QString& code, const QString& folderName, const QString& title) const;
    // The import file of this program: its import folder + fileName, found
    // whatever the case of the name.
    QString importFile(const QString& fileName) const;
};
