/*
 * Stores and reads back the printer chosen for a design, and translates paper, orientation and bin
 * between device-mode numbers and Qt's values. The number 0 runs through all of it as "not set":
 * missing or unreadable values are read as 0, and the translations from device numbers answer 0
 * with nothing instead of a Qt value.
 */
#include "reports/ReportPrinterDefaults.h"

#include <array>

#include <QFileInfo>

#include "platform/settings/Paths.h"
#include "platform/settings/Registry.h"

namespace {

// Device-mode bins and QPrinter::PaperSource values, pair by pair.
constexpr std::array<std::pair<int, int>, 13> kBins = { { { 1, 0 }, { 2, 1 }, { 3, 2 }, { 4, 3 }, { 5, 4 },
    { 6, 5 }, { 7, 6 }, { 8, 7 }, { 9, 8 }, { 10, 9 }, { 11, 10 }, { 14, 11 }, { 15, 12 } } };

// An integer value; stored text holding a number is accepted when allowText.
int readNumber(const TRegistry& registry, const QString& name, bool allowText)
{
    // An absent value is normal and means "not set", so it is answered before a read that could
    // throw.
    if (!registry.ValueExists(name))
        return 0;
    try {
        return registry.ReadInteger(name);
    } catch (const ERegistryException&) {
        // A value another program wrote as text: read as text below, or
        // skipped as unreadable.
    }
    if (!allowText)
        return 0;
    bool ok = false;
    // Text " 2 " gives 2; "two" gives 0, the same as a missing value.
    const int value = registry.ReadString(name).trimmed().toInt(&ok);
    return ok ? value : 0;
}

}

QString ReportPrinterKey(const QString& designFileName)
{
    // The path is made native first so that QFileInfo can split off the folder. Designs with the
    // same file name in different folders share one key.
    return QStringLiteral("\\Software\\Quorvel\\Reports\\")
        + QFileInfo(Paths::NativePath(designFileName)).fileName();
}

std::optional<StoredReportPrinter> ReadReportPrinterDefaults(const QString& designFileName)
{
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(ReportPrinterKey(designFileName)))
        return std::nullopt;
    StoredReportPrinter stored;
    // A bad printer name must not cost the user the other settings, so the failure is absorbed
    // here and reading goes on.
    try {
        stored.PrinterName = registry.ReadString(QStringLiteral("PrinterName"));
    } catch (const ERegistryException&) {
        // Unreadable: no printer stored.
    }
    stored.Settings.Copies = readNumber(registry, QStringLiteral("Copies"), true);
    stored.Settings.Bin = readNumber(registry, QStringLiteral("Bin"), true);
    stored.Settings.Paper = readNumber(registry, QStringLiteral("Paper"), false);
    stored.Settings.Orientation = readNumber(registry, QStringLiteral("Orientation"), false);
    stored.Settings.Collation = readNumber(registry, QStringLiteral("Collate"), false);
    return stored;
}

void WriteReportPrinterDefaults(const QString& designFileName, const StoredReportPrinter& printer)
{
    TRegistry registry;
    // The second argument lets the key be created on the first save. Zeros are written as well, so
    // a setting that is no longer chosen replaces the older number.
    registry.OpenKey(ReportPrinterKey(designFileName), true);
    registry.WriteString(QStringLiteral("PrinterName"), printer.PrinterName);
    registry.WriteInteger(QStringLiteral("Copies"), printer.Settings.Copies);
    registry.WriteInteger(QStringLiteral("Bin"), printer.Settings.Bin);
    registry.WriteInteger(QStringLiteral("Paper"), printer.Settings.Paper);
    registry.WriteInteger(QStringLiteral("Orientation"), printer.Settings.Orientation);
    registry.WriteInteger(QStringLiteral("Collate"), printer.Settings.Collation);
}

int DevicePaper(QPageSize::PageSizeId size) { return QPageSize::windowsId(size); }

std::optional<QPageSize::PageSizeId> PageSizeOfDevicePaper(int paper)
{
    if (paper <= 0)
        return std::nullopt;
    // Qt answers Custom for a number it has no page size for, which is treated as no paper chosen.
    const QPageSize::PageSizeId size = QPageSize::id(paper);
    if (size == QPageSize::Custom)
        return std::nullopt;
    return size;
}

int DeviceOrientation(QPageLayout::Orientation orientation)
{
    // Anything but landscape counts as portrait, so the result is 1 or 2 and cannot be mistaken
    // for "not set".
    return orientation == QPageLayout::Landscape ? 2 : 1;
}

std::optional<QPageLayout::Orientation> OrientationOfDevice(int orientation)
{
    if (orientation == 1)
        return QPageLayout::Portrait;
    if (orientation == 2)
        return QPageLayout::Landscape;
    return std::nullopt;
}

int DeviceBin(int paperSource)
{
    for (const auto& [bin, source] : kBins) {
        if (source == paperSource)
            return bin;
    }
    // A source without a pair becomes "not set". Source 0 is a real one, paired with bin 1, which
    // is why the opposite direction returns an optional instead of 0.
    return 0;
}

std::optional<int> PaperSourceOfDeviceBin(int bin)
{
    for (const auto& [device, source] : kBins) {
        if (device == bin)
            return source;
    }
    // Bins outside the pairs, such as 0, 12 or 13, leave the source open.
    return std::nullopt;
}
