/*
 * Hands out owner names after checking the vendor, the request and the ledger. BeginSession
 * settles the installation and whether the vendor is registered; openDataFile parses a path and
 * passes both on to a data file object, which does the remaining checks when a name is asked for.
 * BeginSession has to come before openDataFile, since the data file keeps the state it was given
 * at opening.
 */
#include "host/StandInVendorSession.h"

#include <QDir>
#include <QFileInfo>

#include "host/OwnerNames.h"
#include "platform/core/Errors.h"

namespace {

constexpr int MaxRecordType = 99;

// Holds its own copy of the installation and the registered flag, so a later BeginSession on the
// session does not change a data file that is already open.
class StandInDataFile final : public VendorDataFile {
public:
    StandInDataFile(
        OwnerNames::HostDataFile file, std::optional<HostInstallation> installation, bool registered)
        : file_(std::move(file))
        , installation_(std::move(installation))
        , registered_(registered)
    {
    }

    QString AcquireOwnerName(const QString& kind, int recordType) override
    {
        if (closed_)
            throw Exception(QStringLiteral("The accounting data file has been closed."));
        if (!registered_ || !installation_)
            throw Exception(QStringLiteral("This application is not registered with the accounting system; "
                                           "it may not write accounting files."));
        if (kind.compare(QLatin1String("r"), Qt::CaseInsensitive) != 0)
            throw Exception(QStringLiteral("\"%1\" is not a kind of owner name.").arg(kind));
        if (recordType < 1 || recordType > MaxRecordType)
            throw Exception(QStringLiteral("%1 is not a record type of an accounting file.").arg(recordType));
        const QString folder = file_.ledgerFolder();
        // The ledger is looked up at each request, so one that appears or vanishes after opening
        // is noticed.
        if (!QFileInfo(folder).isDir())
            throw Exception(QStringLiteral("The accounting ledger %1 does not exist.")
                                .arg(QDir::toNativeSeparators(folder)));
        // The folder name comes from the caller's path, not from the disk. A difference in case
        // does no harm, because ownerName lower-cases it.
        return OwnerNames::ownerName(
            installation_->ownerNameKey(), file_.folderName, file_.recordFile(recordType));
    }

    // Owner names are fixed per file, so there is nothing to take back: the
    // name simply stops being used by the caller.
    void ReleaseOwnerName() override { }

    void close() override { closed_ = true; }

private:
    OwnerNames::HostDataFile file_;
    std::optional<HostInstallation> installation_;
    bool registered_ = false;
    bool closed_ = false;
};

}

StandInVendorSession::StandInVendorSession(std::optional<HostInstallation> installation)
    : installation_(std::move(installation))
{
}

bool StandInVendorSession::BeginSession(const QString& vendorApplicationId)
{
    // An installation given to the constructor, or found by an earlier call, is kept; the registry
    // is read only when there is none.
    if (!installation_)
        installation_ = HostInstallation::fromRegistry();
    registered_ = installation_.has_value() && HostInstallation::isRegisteredVendor(vendorApplicationId);
    return registered_;
}

std::unique_ptr<VendorDataFile> StandInVendorSession::openDataFile(const QString& path)
{
    // Only the form of the name is checked here. A well-formed path to a ledger that does not
    // exist opens, and AcquireOwnerName refuses it.
    std::optional<OwnerNames::HostDataFile> file = OwnerNames::parseDataFile(path);
    if (!file)
        throw Exception(
            QStringLiteral("%1 is not an accounting data file.").arg(QDir::toNativeSeparators(path)));
    return std::make_unique<StandInDataFile>(std::move(*file), installation_, registered_);
}
