// The line zoom ("Det&ail") on the sample company: the job-cost figures of a
// line, the pages shown, "&Replace" and the bought-out status written into the
// host job cost.
#include "orders/forms/UPODetailZoom.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/UKQJCDM.h"
#include "orders/forms/UPOEntry.h"
#include "platform/core/ScopedFlag.h"
#include "platform/db/Field.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

class PODetailZoomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = qobject_cast<TPOEntry*>(OpenPOEntry(area));
        window->NewClick();
        window->Data().POHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
        window->Data().POHeader.Post();
    }
    void TearDown() override
    {
        window->close();
        EXPECT_EQ(script.failures(), QStringList());
    }

    TDataSet& lines() { return window->Data().PODetail; }

    // The README's lumber line.
    void lumberLine()
    {
        lines().Append();
        const std::pair<const char*, QVariant> values[] = { { "job", QStringLiteral("24-1002") },
            { "costcode", QStringLiteral("06-10-100") }, { "category", QStringLiteral("MAT") },
            { "description", QStringLiteral("2x6x10 SPF framing lumber") }, { "origqtyordered", 120 },
            { "unitrate", 6.85 } };
        for (const auto& [field, value] : values)
            lines().FieldByName(QLatin1String(field)).SetValue(value);
        lines().Post();
    }

    int storedBoughtOut()
    {
        TtbTable categories(KQJCDM->CATEGORIES.Database());
        categories.SetTableName(KQJCDM->CATEGORIES.TableName());
        categories.SetIndexFieldNames(QStringLiteral("CJOB;CEXTRA;CPHASE;CAT"));
        categories.Open();
        EXPECT_TRUE(categories.FindKey({ FormatJob(QStringLiteral("24-1002")), QString(),
            FormatCostCode(QStringLiteral("06-10-100")), QStringLiteral("MAT") }));
        return int(categories.FieldByName(QStringLiteral("CBTOUT")).AsInteger());
    }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QMdiArea area;
    TPOEntry* window = nullptr;
};

// The lumber line: the category's budget and commitment; ticking and
// unticking writes nothing; ticking writes 1 into the host file.
TEST_F(PODetailZoomTest, JobLineShowsTheCategoryFiguresAndWritesBoughtOut)
{
    lumberLine();
    {
        TPODetailZoom zoom(lines());
        EXPECT_TRUE(zoom.PageShown(TPODetailZoom::JobInfo));
        for (auto page : { TPODetailZoom::ItemInfo, TPODetailZoom::AlternInfo, TPODetailZoom::LocInfo,
                 TPODetailZoom::ItemSet, TPODetailZoom::EquipInfo })
            EXPECT_FALSE(zoom.PageShown(page)) << page;
        EXPECT_EQ(zoom.CurrentBudget->text(), QStringLiteral("32520.00"));
        EXPECT_EQ(zoom.CurrentCommitment->text(), QStringLiteral("0.00"));
        EXPECT_FALSE(zoom.BoughtOut->isChecked());
        zoom.BoughtOut->click();
        zoom.BoughtOut->click();
        EXPECT_FALSE(zoom.BoughtOutChanged());
        zoom.OKClick();
        EXPECT_EQ(zoom.result(), int(QDialog::Accepted));
    }
    EXPECT_EQ(storedBoughtOut(), 0);
    {
        TPODetailZoom zoom(lines());
        zoom.BoughtOut->click();
        zoom.OKClick();
    }
    EXPECT_EQ(storedBoughtOut(), 1);
    TPODetailZoom zoom(lines());
    EXPECT_TRUE(zoom.BoughtOut->isChecked());
}

// A category the host lacks shows no figures and writes nothing; another
// category of the line shows its own figures.
TEST_F(PODetailZoomTest, FiguresFollowTheLinesCategory)
{
    lumberLine();
    struct Case {
        const char* category;
        const char* budget;
    };
    for (const Case& c : { Case { "LAB", "21680.00" }, Case { "SUB", "" } }) {
        SCOPED_TRACE(c.category);
        // The category is changed in the line's buffer only; the zoom reads it there.
        lines().Edit();
        {
            // As a copied line does, the line keeps a category the host lacks (marked).
            const ScopedFlag copyMode(window->Data().LineFlags.CopyModeFlag);
            lines().FieldByName(QStringLiteral("category")).SetAsString(QLatin1String(c.category));
        }
        {
            TPODetailZoom zoom(lines());
            EXPECT_EQ(zoom.CurrentBudget->text(), QLatin1String(c.budget));
            EXPECT_EQ(zoom.BoughtOut->isEnabled(), *c.budget != 0);
            zoom.BoughtOut->setChecked(true);
            zoom.OKClick();
        }
        lines().Cancel();
    }
    EXPECT_EQ(storedBoughtOut(), 0);
}

// A stock line: the item pages; "&Replace" is offered only from the
// alternates grid and puts the alternate into the line.
TEST_F(PODetailZoomTest, StockLineOffersItsAlternates)
{
    {
        TtbTable alternates(&QZDM->KQDATA);
        alternates.SetTableName(QStringLiteral("icaltern"));
        alternates.Open();
        alternates.Append();
        alternates.FieldByName(QStringLiteral("itemcode")).SetAsString(QStringLiteral("STUD-2X4"));
        alternates.FieldByName(QStringLiteral("alternate")).SetAsString(QStringLiteral("PLY-3/4"));
        alternates.FieldByName(QStringLiteral("description"))
            .SetAsString(QStringLiteral("Sheathing instead"));
        alternates.Post();
    }
    lines().Append();
    lines().FieldByName(QStringLiteral("itemcode")).SetAsString(QStringLiteral("STUD-2X4"));
    lines().FieldByName(QStringLiteral("location")).SetAsString(QStringLiteral("MAIN"));
    lines().FieldByName(QStringLiteral("origqtyordered")).SetAsFloat(10);
    lines().Post();

    TPODetailZoom zoom(lines(), window);
    zoom.show();
    QApplication::setActiveWindow(&zoom);
    EXPECT_FALSE(zoom.PageShown(TPODetailZoom::JobInfo));
    EXPECT_TRUE(zoom.PageShown(TPODetailZoom::AlternInfo));
    EXPECT_FALSE(zoom.BoughtOut->isEnabled());
    zoom.Pages->setCurrentIndex(TPODetailZoom::AlternInfo);
    zoom.Alternates->View().setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(zoom.ReplaceBtn->isEnabled());
    zoom.Pages->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(zoom.ReplaceBtn->isEnabled());
    zoom.ReplaceClick();
    EXPECT_EQ(lines().FieldByName(QStringLiteral("itemcode")).AsString(), QStringLiteral("PLY-3/4"));
    lines().Cancel();
}

}
