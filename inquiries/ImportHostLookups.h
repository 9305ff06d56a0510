#pragma once
// The host look-ups an order import makes for every order and line (vendor,
// default account, default tax group, tax rate), remembered for one run: the
// orders and lines of a file mostly share their codes, and each look-up reads
// several host tables.

#include <array>
#include <optional>

#include <QHash>
#include <QString>

class TQZDM;
class TtbTable;

class ImportHostLookups final {
public:
    explicit ImportHostLookups(TQZDM& module);

    // HostVendorExists.
    bool VendorExists(const QString& vendor);
    // The vendor's name (30) into supname and, with withAddress, its address
    // from the host vendor record into supadd1-3 (city, state and zip in the
    // third, each cut to 30), on the header being written. Nothing when the
    // vendor is not on file.
    void PutVendor(TtbTable& orders, const QString& vendor, bool withAddress);

    // DefaultGLAccount without equipment.
    QString GLAccount(const QString& job, const QString& extra, const QString& costCode, const QString& category,
        const QString& item, const QString& location, const QString& vendor);
    // DefaultTaxGroup without a default of the caller's, the item (when
    // given) positioned as that rule wants.
    QString TaxGroup(const QString& job, const QString& extra, const QString& costCode, const QString& category,
        const QString& item, const QString& vendor, const QString& location);
    // HostTaxGroupRate.
    std::optional<double> TaxRate(const QString& group);

private:
    struct Vendor {
        bool exists = false;
        QString name;
        QString address1, address2, address3;
    };
    const Vendor& vendor(const QString& code);

    TQZDM& module_;
    QHash<QString, Vendor> vendors_;
    QHash<QString, QString> accounts_;
    // The codes of the account asked for last, and that account: the lines
    // of an order mostly ask for one account in a row, found again so
    // without building its key.
    std::array<QString, 7> lastAccountCodes_;
    std::optional<QString> lastAccount_;
    QHash<QString, QString> taxGroups_;
    QHash<QString, std::optional<double>> taxRates_;
};
