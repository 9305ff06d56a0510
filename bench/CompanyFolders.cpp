/*
 * Supplies the data folders that company-based benchmarks write to, by two routes. PreparedFolders
 * prepares one copy of the shared company's data per size and hands out copies of that, while
 * freshCompanies builds a whole company per run and keeps it in madeLast until discardCompany.
 * CompanyDataOn switches the program's globals to a folder and back.
 */
#include "bench/CompanyFolders.h"

#include <QDir>
#include <QFileInfo>

#include "bench/OrderFolders.h"
#include "data/FolderSettings.h"
#include "data/UQZDM.h"
#include "platform/db/Alias.h"

namespace bench {

SampleCompany& sampleCompany()
{
    static SampleCompany shared;
    return shared;
}

PreparedFolders::PreparedFolders(std::function<void(const QString& folder, int size)> prepare)
    : prepare_(std::move(prepare))
{
}

const QString& PreparedFolders::folder(int size)
{
    // emplace tells whether the size is new, so the copy is prepared only once.
    auto [known, added] = folders_.emplace(size, QString());
    if (added) {
        known->second = freshCopyOf(sampleCompany().company.dataFolder);
        prepare_(known->second, size);
    }
    return known->second;
}

QString PreparedFolders::fresh(int size) { return freshCopyOf(folder(size)); }

CompanyDataOn::CompanyDataOn(const QString& folder)
    : companyFolder_(DataFolder)
    , companyModule_(std::move(QZDM))
{
    DataFolder = QDir(folder).absolutePath() + QLatin1Char('/');
    WriteAlias(QStringLiteral("QZData"), DataFolder);
    QZDM = std::make_unique<TQZDM>();
}

CompanyDataOn::~CompanyDataOn()
{
    QZDM = std::move(companyModule_);
    DataFolder = companyFolder_;
    WriteAlias(QStringLiteral("QZData"), DataFolder);
}

namespace {

    std::unique_ptr<SampleCompany>& madeLast()
    {
        static std::unique_ptr<SampleCompany> company;
        return company;
    }

}

FreshFolder freshCompanies(const std::function<void(int size)>& prepare)
{
    return [prepare](benchmark::State&, int size) {
        // Resetting first destroys the old company before the new one is built; assignment alone
        // would let both exist together.
        madeLast().reset();
        madeLast() = std::make_unique<SampleCompany>();
        prepare(size);
        return madeLast()->company.dataFolder;
    };
}

void discardCompany(const QString&)
{
    if (!madeLast())
        return;
    // The installation's root holds the system, shared and company folders.
    const QString root = QFileInfo(madeLast()->company.sample.systemFolder).path();
    // The company goes before its folders are deleted, so root had to be read above.
    madeLast().reset();
    QDir(root).removeRecursively();
}

}
