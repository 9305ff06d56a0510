#include "designs/Designs.h"

#include <gtest/gtest.h>

#include <QFontInfo>

#include "platform/report/Bands.h"
#include "platform/report/Design.h"
#include "platform/report/TextMeasure.h"

namespace {

// A caption of a shipped design: a text object, or a field whose value is a
// constant string (the engine prints both alike).
struct Caption {
    QString section;
    int object = 0; // 1-based, as the engine's messages count them
    QString text;
    const report::ReportObject* source = nullptr;
    bool sectionGrows = true;
};

struct NamedSection {
    QString name;
    const report::Section* section = nullptr;
    bool grows = true; // page headers and footers keep their height
};

std::vector<NamedSection> sectionsOf(const report::Design& design)
{
    std::vector<NamedSection> sections {
        { QStringLiteral("Report Header"), &design.reportHeader, true },
        { QStringLiteral("Page Header"), &design.pageHeader, false },
        { QStringLiteral("Details"), &design.details, true },
        { QStringLiteral("Report Footer"), &design.reportFooter, true },
        { QStringLiteral("Page Footer"), &design.pageFooter, false },
    };
    for (std::size_t g = 0; g < design.groups.size(); ++g) {
        sections.push_back({ QStringLiteral("Group Header %1").arg(g + 1), &design.groups[g].header, true });
        sections.push_back({ QStringLiteral("Group Footer %1").arg(g + 1), &design.groups[g].footer, true });
    }
    return sections;
}

std::vector<Caption> captionsOf(const report::Design& design)
{
    std::vector<Caption> captions;
    for (const auto& [name, section, grows] : sectionsOf(design)) {
        for (std::size_t i = 0; i < section->objects.size(); ++i) {
            const report::ReportObject& object = section->objects[i];
            QString text;
            if (object.kind == report::ObjectKind::Text)
                text = object.text;
            else if (object.kind == report::ObjectKind::Field && object.value.tree
                && object.value.tree->kind == report::NodeKind::Literal && object.value.tree->value.isString())
                text = object.value.tree->value.asString();
            else
                continue;
            captions.push_back(Caption { name, static_cast<int>(i) + 1, text, &object, grows });
        }
    }
    return captions;
}

QString describe(const QString& design, const Caption& caption)
{
    return QStringLiteral("%1, %2, object %3: \"%4\"")
        .arg(design, caption.section)
        .arg(caption.object)
        .arg(caption.text);
}

std::vector<std::pair<QString, report::Design>> shippedDesigns()
{
    std::vector<std::pair<QString, report::Design>> all;
    for (const QString& name : designs::ShippedDesignNames())
        all.emplace_back(name, report::parseDesign(designs::ShippedDesign(name), name));
    return all;
}

// Measured in another font, a fit proves nothing about the printed page.
TEST(DesignCaptions, TheDesignsFontIsTheOneMeasured)
{
    for (const auto& [name, design] : shippedDesigns()) {
        for (const Caption& caption : captionsOf(design)) {
            const report::FontSpec& font = caption.source->font;
            EXPECT_EQ(QFontInfo(report::toQFont(font)).family(), font.family)
                << describe(name, caption).toStdString();
        }
    }
}

// Each caption prints whole: the lines its box prints hold every word of it,
// none broken at the box's edge and none left below the box's height. A
// caption that may grow (outside the page header and footer) may wrap.
TEST(DesignCaptions, EveryCaptionPrintsWhole)
{
    for (const auto& [name, design] : shippedDesigns()) {
        for (const Caption& caption : captionsOf(design)) {
            const report::ReportObject& object = *caption.source;
            const double width = object.rect.width() * report::kPointsPerMillimetre;
            const QStringList lines = report::printedLines(caption.text, object.font, width,
                object.rect.height() * report::kPointsPerMillimetre, object.canGrow && caption.sectionGrows);
            EXPECT_EQ(lines.join(u' ').simplified(), caption.text.simplified())
                << describe(name, caption).toStdString() << " in " << width << " pt needs "
                << report::textWidth(caption.text, object.font) << " pt";
        }
    }
}

// Where a caption's ink lies on its section, in points: each printed line
// placed by the object's alignment.
QRectF inkOf(const Caption& caption)
{
    const report::ReportObject& object = *caption.source;
    const QRectF box(object.rect.x() * report::kPointsPerMillimetre, object.rect.y() * report::kPointsPerMillimetre,
        object.rect.width() * report::kPointsPerMillimetre, object.rect.height() * report::kPointsPerMillimetre);
    const QStringList lines = report::printedLines(
        caption.text, object.font, box.width(), box.height(), object.canGrow && caption.sectionGrows);
    const double height = lines.size() * report::lineHeight(object.font);
    QRectF ink;
    for (int i = 0; i < lines.size(); ++i) {
        const double width = report::textWidth(lines[i], object.font);
        double left = box.left();
        if (object.align == report::HorizontalAlign::Right)
            left = box.right() - width;
        else if (object.align == report::HorizontalAlign::Center)
            left = box.center().x() - width / 2;
        ink |= QRectF(left, box.top(), width, height);
    }
    return ink;
}

// Two headings run into each other ("Stock QtyStock Unit") when a column is
// moved onto its neighbour, though each fits its own box: less than a blank
// apart, they read as one.
TEST(DesignCaptions, NoCaptionPrintsOverAnother)
{
    for (const auto& [name, design] : shippedDesigns()) {
        const std::vector<Caption> captions = captionsOf(design);
        for (std::size_t a = 0; a < captions.size(); ++a) {
            for (std::size_t b = a + 1; b < captions.size(); ++b) {
                if (captions[a].section != captions[b].section)
                    continue;
                const double blank = report::textWidth(QStringLiteral(" "), captions[a].source->font);
                EXPECT_FALSE(inkOf(captions[a]).adjusted(-blank, 0, blank, 0).intersects(inkOf(captions[b])))
                    << describe(name, captions[a]).toStdString() << " and object " << captions[b].object
                    << " \"" << captions[b].text.toStdString() << "\"";
            }
        }
    }
}

// A box that reaches past the page's printable width prints beyond the
// margin or off the paper.
TEST(DesignCaptions, EveryObjectLiesWithinThePageWidth)
{
    for (const auto& [name, design] : shippedDesigns()) {
        const QPageLayout layout(QPageSize(design.page.size), design.page.orientation, design.page.margins,
            QPageLayout::Millimeter);
        const double printable = layout.paintRect(QPageLayout::Millimeter).width();
        for (const auto& [section, objects, grows] : sectionsOf(design)) {
            for (std::size_t i = 0; i < objects->objects.size(); ++i)
                EXPECT_LE(objects->objects[i].rect.right(), printable + 0.01)
                    << name.toStdString() << ", " << section.toStdString() << ", object " << i + 1;
        }
    }
}

}
