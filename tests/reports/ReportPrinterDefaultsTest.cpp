/*
 * Checks that printer defaults stored for a report come back unchanged, that badly typed registry
 * values are tolerated, and that device mode numbers convert to Qt values and back.
 */
#include "reports/ReportPrinterDefaults.h"

#include <gtest/gtest.h>

#include "platform/settings/Registry.h"

TEST(ReportPrinterDefaults, RoundTripAndTolerantReading)
{
    EXPECT_FALSE(ReadReportPrinterDefaults("PO Order Receipt.crs").has_value());

    // The defaults are written under a full path and read by file name alone, so the folder plays
    // no part in the key.
    WriteReportPrinterDefaults("/any/folder/PO Order Receipt.crs",
        StoredReportPrinter { "Office Laser", ReportPrinterSettings { 3, 7, 9, 2, 1 } });
    const auto stored = ReadReportPrinterDefaults("PO Order Receipt.crs");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->PrinterName, "Office Laser");
    EXPECT_EQ(stored->Settings.Copies, 3);
    EXPECT_EQ(stored->Settings.Bin, 7);
    EXPECT_EQ(stored->Settings.Paper, 9);
    EXPECT_EQ(stored->Settings.Orientation, 2);
    EXPECT_EQ(stored->Settings.Collation, 1);

    // Values written as text by other programs: numbers in text count for
    // copies and bin; anything unreadable counts as not set.
    TRegistry registry;
    registry.OpenKey(ReportPrinterKey("IV Post to JC.crs"), true);
    registry.WriteString("Copies", " 2");
    registry.WriteString("Bin", "upper");
    registry.WriteString("Paper", "9");
    // The lower-case name finds the key. The text " 2" counts as 2 copies, "upper" gives bin 0,
    // and paper stays 0 because a number in text is not accepted there.
    const auto tolerant = ReadReportPrinterDefaults("iv post to jc.crs");
    ASSERT_TRUE(tolerant.has_value());
    EXPECT_EQ(tolerant->PrinterName, "");
    EXPECT_EQ(tolerant->Settings.Copies, 2);
    EXPECT_EQ(tolerant->Settings.Bin, 0);
    EXPECT_EQ(tolerant->Settings.Paper, 0);
}

TEST(ReportPrinterDefaults, DeviceModeNumbersMatchQt)
{
    EXPECT_EQ(DevicePaper(QPageSize::Letter), 1);
    EXPECT_EQ(DevicePaper(QPageSize::A4), 9);
    EXPECT_EQ(PageSizeOfDevicePaper(5), QPageSize::Legal);
    EXPECT_FALSE(PageSizeOfDevicePaper(0).has_value());
    EXPECT_EQ(DeviceOrientation(QPageLayout::Landscape), 2);
    EXPECT_EQ(OrientationOfDevice(1), QPageLayout::Portrait);
    EXPECT_FALSE(OrientationOfDevice(0).has_value());
    // Each bin must survive the way to a Qt paper source and back, so no two of them may share a
    // source.
    for (int bin : { 1, 2, 4, 7, 14, 15 })
        EXPECT_EQ(DeviceBin(*PaperSourceOfDeviceBin(bin)), bin);
    // As with paper and orientation, 0 means not set and has no Qt value.
    EXPECT_FALSE(PaperSourceOfDeviceBin(0).has_value());
}
