#pragma once
// The sample company for the posting benchmarks that run on it, in the two
// ways a work needs it:
// - a work that writes only the data folder runs on a fresh copy of a data
//   folder prepared from the company's (bench::freshCopyOf), with the
//   central data module opened on the copy for the run (CompanyDataOn); the
//   company, made once, lends it the host's files, which such a work only
//   reads;
// - a work that writes the host's files as well gets the whole company made
//   anew for every run (freshCompanies), since a copy of the data folder
//   alone would share the host's files between runs.

#include <functional>
#include <map>
#include <memory>

#include <QString>

#include "bench/PostingBench.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"

class TQZDM;

namespace bench {

// The tests' sample company with the dialogs scripted.
struct SampleCompany {
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
};

// Made on first use, for the whole run.
SampleCompany& sampleCompany();

// The data folders of a work prepared from the company's, once per size: a
// copy of the company's data folder given to prepare(folder, size) on first
// use. fresh(size) is the FreshFolder of a pair: a fresh copy of it.
class PreparedFolders final {
public:
    explicit PreparedFolders(std::function<void(const QString& folder, int size)> prepare);
    const QString& folder(int size);
    QString fresh(int size);

private:
    std::function<void(const QString& folder, int size)> prepare_;
    std::map<int, QString> folders_;
};

// While it lives, the program's data are those of folder, as they are when
// the program opens that data folder: the alias and DataFolder name it and
// the central data module (QZDM) is a new one on it. The company's own
// module waits aside and comes back after.
class CompanyDataOn final {
public:
    explicit CompanyDataOn(const QString& folder);
    ~CompanyDataOn();
    CompanyDataOn(const CompanyDataOn&) = delete;
    CompanyDataOn& operator=(const CompanyDataOn&) = delete;

private:
    QString companyFolder_;
    std::unique_ptr<TQZDM> companyModule_;
};

// A fresh folder of freshCompanies: the company made anew, then
// prepare(size) run on it; the folder is its data folder. The company, the
// only one of the run, lives until discardCompany.
FreshFolder freshCompanies(const std::function<void(int size)>& prepare);
// The Discard of freshCompanies: the company made last goes, with its
// folders.
void discardCompany(const QString& dataFolder);

}
