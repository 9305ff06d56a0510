#pragma once
// The host look-ups an order import makes for every line (default account,
// default tax group, tax rate), remembered for one run: the lines of a file
// mostly share their codes, and each look-up reads several host tables.

#include <optional>

#include <QHash>
#include <QString>

class TQZDM;

class ImportHostLookups final {
public:
    explicit ImportHostLookups(TQZDM& module);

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
    TQZDM& module_;
    QHash<QString, QString> accounts_;
    QHash<QString, QString> taxGroups_;
    QHash<QString, std::optional<double>> taxRates_;
};
