/*
 * Reads a report design from JSON into a Design and parses its formulas. loadDesign fetches the
 * bytes, parseDesign checks the JSON, and readDesign walks it through a Reader, which supplies
 * defaults for absent values and throws with the place of a wrong one. Tables, parameters and
 * named formulas are looked up in the half-built Design to refuse duplicates and links to tables
 * not listed yet. Formulas are first stored as text only; compile runs last and turns them into
 * trees, so a Design returned from here has passed both the structure checks and the formula
 * parser.
 */
#include "platform/report/Design.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/os/LinkSafeFiles.h"
#include "platform/report/FormulaParser.h"
#include "platform/report/ReportError.h"

namespace report {

namespace {

    // Both constants are compared before anything else is read, so a JSON file of another kind is
    // refused by its format and not by some field it lacks.
    inline constexpr auto kFormatName = "quorvel-report-design";
    inline constexpr int kFormatVersion = 1;

    // Reads the JSON of a design with messages that name the place of a wrong value.
    class Reader final {
    public:
        explicit Reader(QString sourceName)
            : source_(std::move(sourceName))
        {
        }

        // Builds messages such as "The design x: groups[0].by is missing." The noreturn mark lets
        // choice end in a call to it without returning a value.
        [[noreturn]] void fail(const QString& where, const QString& what) const
        {
            throw EReportError(ReportErrorCode::DesignDamaged,
                QStringLiteral("The design %1: %2 %3.").arg(source_, where, what));
        }

        // An absent key and an explicit null both give an empty object, so the values read from it
        // take their defaults; any other type is an error. The array, text, number and flag
        // readers treat absence the same way.
        QJsonObject object(const QJsonObject& parent, const QString& key, const QString& where) const
        {
            const QJsonValue value = parent.value(key);
            if (value.isUndefined() || value.isNull())
                return {};
            if (!value.isObject())
                fail(where + u'.' + key, QStringLiteral("must be an object"));
            return value.toObject();
        }

        QJsonArray array(const QJsonObject& parent, const QString& key, const QString& where) const
        {
            const QJsonValue value = parent.value(key);
            if (value.isUndefined() || value.isNull())
                return {};
            if (!value.isArray())
                fail(where + u'.' + key, QStringLiteral("must be a list"));
            return value.toArray();
        }

        // The fallback replaces only an absent or null value. An empty text is a value and is
        // returned as it is.
        QString string(const QJsonObject& parent, const QString& key, const QString& where,
            const QString& fallback = {}) const
        {
            const QJsonValue value = parent.value(key);
            if (value.isUndefined() || value.isNull())
                return fallback;
            if (!value.isString())
                fail(where + u'.' + key, QStringLiteral("must be a text"));
            return value.toString();
        }

        // The value is trimmed, so a text of blanks counts as missing and the caller gets the name
        // without blanks around it.
        QString required(const QJsonObject& parent, const QString& key, const QString& where) const
        {
            const QString value = string(parent, key, where).trimmed();
            if (value.isEmpty())
                fail(where + u'.' + key, QStringLiteral("is missing"));
            return value;
        }

        // One range serves sizes, positions, margins and decimals alike, which rules out negative
        // ones. The fallback is returned without this check.
        double number(
            const QJsonObject& parent, const QString& key, const QString& where, double fallback) const
        {
            const QJsonValue value = parent.value(key);
            if (value.isUndefined() || value.isNull())
                return fallback;
            if (!value.isDouble() || value.toDouble() < 0 || value.toDouble() > 10000)
                fail(where + u'.' + key, QStringLiteral("must be a number from 0 to 10000"));
            return value.toDouble();
        }

        // Only JSON true and false pass; 1 or "true" is an error, not a guess.
        bool flag(
            const QJsonObject& parent, const QString& key, const QString& where, bool fallback = false) const
        {
            const QJsonValue value = parent.value(key);
            if (value.isUndefined() || value.isNull())
                return fallback;
            if (!value.isBool())
                fail(where + u'.' + key, QStringLiteral("must be true or false"));
            return value.toBool();
        }

        // Matches without regard to case, so "Portrait" and "portrait" are the same. An absent or
        // empty text gives the fallback, while an unknown one fails with the list of accepted
        // names collected by the loop.
        template <typename T>
        T choice(const QJsonObject& parent, const QString& key, const QString& where,
            const std::vector<std::pair<const char*, T>>& options, T fallback) const
        {
            const QString text = string(parent, key, where);
            if (text.isEmpty())
                return fallback;
            QStringList names;
            for (const auto& [name, value] : options) {
                if (text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                    return value;
                names << QLatin1String(name);
            }
            fail(where + u'.' + key,
                QStringLiteral("must be one of %1").arg(names.join(QStringLiteral(", "))));
        }

        // Keeps the text alone. The tree stays empty until Design::compile parses it, so syntax
        // errors surface there and not while the JSON is read.
        Formula formula(const QJsonObject& parent, const QString& key, const QString& where) const
        {
            return Formula { string(parent, key, where), {} };
        }

        // Does not use choice, because a wrong order has an error code of its own, SortDirection.
        // An absent order means ascending, but an empty text matches neither word and is refused.
        bool descending(const QJsonObject& parent, const QString& where) const
        {
            const QString order
                = string(parent, QStringLiteral("order"), where, QLatin1String(kAscendingOrder));
            if (order.compare(QLatin1String(kAscendingOrder), Qt::CaseInsensitive) == 0)
                return false;
            if (order.compare(QLatin1String(kDescendingOrder), Qt::CaseInsensitive) == 0)
                return true;
            throw EReportError(ReportErrorCode::SortDirection,
                QStringLiteral("The design %1: %2.order is '%3'.").arg(source_, where, order));
        }

        const QString& source() const { return source_; }

    private:
        QString source_;
    };

    // Fonts are inherited from design to section to object, and each attribute on its own: an
    // object with only "bold": true keeps the family and size of its section.
    FontSpec readFont(
        const Reader& r, const QJsonObject& json, const QString& where, const FontSpec& fallback)
    {
        FontSpec font = fallback;
        if (!json.contains(QStringLiteral("font")))
            return font;
        const QJsonObject f = r.object(json, QStringLiteral("font"), where);
        const QString place = where + QStringLiteral(".font");
        font.family = r.string(f, QStringLiteral("family"), place, font.family);
        font.size = r.number(f, QStringLiteral("size"), place, font.size);
        // The number reader admits values from 0, so sizes such as 0 or 0.5 are caught here.
        if (font.size < 1)
            r.fail(place + QStringLiteral(".size"), QStringLiteral("must be at least 1"));
        font.bold = r.flag(f, QStringLiteral("bold"), place, font.bold);
        font.italic = r.flag(f, QStringLiteral("italic"), place, font.italic);
        font.underline = r.flag(f, QStringLiteral("underline"), place, font.underline);
        return font;
    }

    ReportObject readObject(
        const Reader& r, const QJsonObject& json, const QString& where, const FontSpec& sectionFont)
    {
        ReportObject object;
        // An object without a type is a text.
        object.kind = r.choice<ObjectKind>(json, QStringLiteral("type"), where,
            { { "text", ObjectKind::Text }, { "field", ObjectKind::Field }, { "line", ObjectKind::Line },
                { "box", ObjectKind::Box }, { "barcode", ObjectKind::Barcode } },
            ObjectKind::Text);
        object.name = r.string(json, QStringLiteral("name"), where);
        object.rect = QRectF(r.number(json, QStringLiteral("x"), where, 0),
            r.number(json, QStringLiteral("y"), where, 0), r.number(json, QStringLiteral("w"), where, 0),
            r.number(json, QStringLiteral("h"), where, 0));
        object.text = r.string(json, QStringLiteral("text"), where);
        object.value = r.formula(json, QStringLiteral("value"), where);
        // Fields and bar codes print the result of a formula and have nothing to show without one;
        // texts, lines and boxes may leave it out.
        if ((object.kind == ObjectKind::Field || object.kind == ObjectKind::Barcode)
            && object.value.isEmpty())
            r.fail(where + QStringLiteral(".value"), QStringLiteral("is missing"));
        object.font = readFont(r, json, where, sectionFont);
        object.align = r.choice<HorizontalAlign>(json, QStringLiteral("align"), where,
            { { "left", HorizontalAlign::Left }, { "center", HorizontalAlign::Center },
                { "right", HorizontalAlign::Right } },
            HorizontalAlign::Left);
        object.canGrow = r.flag(json, QStringLiteral("canGrow"), where);
        object.lineWidth = r.number(json, QStringLiteral("lineWidth"), where, object.lineWidth);
        object.fill = r.string(json, QStringLiteral("fill"), where);
        // On unless the design turns it off; buildBand uses it for the caption of a bar code.
        object.showText = r.flag(json, QStringLiteral("showText"), where, true);
        object.suppressIf = r.formula(json, QStringLiteral("suppressIf"), where);
        const QJsonObject format = r.object(json, QStringLiteral("format"), where);
        const QString place = where + QStringLiteral(".format");
        // Left unset when the key is absent, so that formatValue chooses the default itself. A
        // null gives 2, and a fraction is cut off: 2.7 becomes 2.
        if (format.contains(QStringLiteral("decimals")))
            object.format.decimals = static_cast<int>(r.number(format, QStringLiteral("decimals"), place, 2));
        // Grouping of thousands is on by default, unlike blankWhenZero.
        object.format.thousands = r.flag(format, QStringLiteral("thousands"), place, true);
        object.format.blankWhenZero = r.flag(format, QStringLiteral("blankWhenZero"), place);
        object.format.dateFormat = r.string(format, QStringLiteral("date"), place);
        object.format.richText = r.formula(format, QStringLiteral("richText"), place);
        return object;
    }

    Section readSection(const Reader& r, const QJsonObject& parent, const QString& key, const QString& where,
        const FontSpec& font)
    {
        Section section;
        // A section the design leaves out is not an error; it stays as a default Section.
        if (!parent.contains(key))
            return section;
        const QJsonObject json = r.object(parent, key, where);
        // The report's own sections come with an empty place and are named by their key, such as
        // "details"; those of a group read "groups[0].header".
        const QString place = where.isEmpty() ? key : where + u'.' + key;
        section.height = r.number(json, QStringLiteral("height"), place, 0);
        section.suppressIf = r.formula(json, QStringLiteral("suppressIf"), place);
        section.newPageBefore = r.flag(json, QStringLiteral("newPageBefore"), place);
        section.newPageAfter = r.flag(json, QStringLiteral("newPageAfter"), place);
        section.atPageBottom = r.flag(json, QStringLiteral("atPageBottom"), place);
        // The section's font is settled before its objects are read, since they inherit from it.
        const FontSpec sectionFont = readFont(r, json, place, font);
        const QJsonArray objects = r.array(json, QStringLiteral("objects"), place);
        for (int i = 0; i < objects.size(); ++i) {
            const QString objectPlace = QStringLiteral("%1.objects[%2]").arg(place).arg(i);
            // toObject() turns any other value into an empty object, which would pass as a text
            // object without content, so the type is tested first.
            if (!objects[i].isObject())
                r.fail(objectPlace, QStringLiteral("must be an object"));
            section.objects.push_back(readObject(r, objects[i].toObject(), objectPlace, sectionFont));
        }
        return section;
    }

    // Reads the tables as a tree: the first is the root, and each later one names a parent listed
    // before it. As tables are added one by one, this order alone rules out cycles and links to
    // the table itself.
    void readTables(const Reader& r, const QJsonObject& json, Design& design)
    {
        const QJsonArray tables = r.array(json, QStringLiteral("tables"), {});
        for (int i = 0; i < tables.size(); ++i) {
            const QString where = QStringLiteral("tables[%1]").arg(i);
            // An entry that is not an object becomes an empty one here and then fails on its
            // missing alias.
            const QJsonObject t = tables[i].toObject();
            DesignTable table;
            table.alias = r.required(t, QStringLiteral("alias"), where);
            // Without a name the alias in capitals is used: "inv" gives "INV".
            table.name = r.string(t, QStringLiteral("name"), where, table.alias.toUpper());
            if (table.alias.contains(u'.') || table.alias.contains(u'{') || table.alias.contains(u'}'))
                r.fail(where + QStringLiteral(".alias"), QStringLiteral("must not hold a dot or a brace"));
            // Runs before the table is added, so it cannot find itself. The comparison ignores
            // case, so "inv" and "INV" clash.
            if (design.findTable(table.alias) != nullptr)
                r.fail(
                    where + QStringLiteral(".alias"), QStringLiteral("'%1' is used twice").arg(table.alias));
            table.parent = r.string(t, QStringLiteral("linkTo"), where);
            if (i == 0 && !table.parent.isEmpty())
                r.fail(
                    where + QStringLiteral(".linkTo"), QStringLiteral("must be empty for the first table"));
            if (i > 0) {
                // A missing linkTo fails here too: the empty name matches no table, because
                // aliases are required.
                if (design.findTable(table.parent) == nullptr)
                    r.fail(where + QStringLiteral(".linkTo"),
                        QStringLiteral("must name a table listed before it"));
                const QJsonArray link = r.array(t, QStringLiteral("link"), where);
                for (int j = 0; j < link.size(); ++j) {
                    // The order within a pair matters: the field of this table first, that of its
                    // parent second. toArray() gives an empty array for any other value, which the
                    // size test then refuses.
                    const QJsonArray pair = link[j].toArray();
                    if (pair.size() != 2 || !pair[0].isString() || !pair[1].isString())
                        r.fail(QStringLiteral("%1.link[%2]").arg(where).arg(j),
                            QStringLiteral("must be a pair [field, parent field]"));
                    table.link.push_back({ pair[0].toString(), pair[1].toString() });
                }
                if (table.link.empty())
                    r.fail(where + QStringLiteral(".link"),
                        QStringLiteral("must name at least one pair of fields"));
            }
            // Without the setting a table counts as giving many records for each parent record.
            table.many = r.choice<bool>(
                t, QStringLiteral("records"), where, { { "many", true }, { "one", false } }, true);
            for (const QJsonValue& field : r.array(t, QStringLiteral("orderBy"), where))
                table.orderBy << field.toString();
            // The range object must name its field, but either end may be left out; its formula is
            // then empty and compile leaves it without a tree.
            if (t.contains(QStringLiteral("range"))) {
                const QJsonObject range = r.object(t, QStringLiteral("range"), where);
                const QString place = where + QStringLiteral(".range");
                table.range = KeyRange { r.required(range, QStringLiteral("field"), place),
                    r.formula(range, QStringLiteral("from"), place),
                    r.formula(range, QStringLiteral("to"), place) };
            }
            design.tables.push_back(table);
        }
    }

    Design readDesign(const Reader& r, const QJsonObject& json)
    {
        if (json.value(QStringLiteral("format")).toString() != QLatin1String(kFormatName))
            r.fail(
                QStringLiteral("format"), QStringLiteral("must be \"%1\"").arg(QLatin1String(kFormatName)));
        if (json.value(QStringLiteral("version")).toInt() != kFormatVersion)
            r.fail(QStringLiteral("version"), QStringLiteral("must be %1").arg(kFormatVersion));

        Design design;
        // Set early because compile names the design by it in its messages.
        design.fileName = r.source();
        design.title = r.string(json, QStringLiteral("title"), {});
        design.keywords = r.string(json, QStringLiteral("keywords"), {});

        const QJsonObject page = r.object(json, QStringLiteral("page"), {});
        // A design that says nothing about its page gets Letter in portrait with margins of 12.7.
        // Each of these defaults applies separately, so giving only the left margin keeps the
        // other three.
        design.page.size
            = r.choice<QPageSize::PageSizeId>(page, QStringLiteral("size"), QStringLiteral("page"),
                { { "Letter", QPageSize::Letter }, { "Legal", QPageSize::Legal }, { "A4", QPageSize::A4 },
                    { "A5", QPageSize::A5 }, { "Executive", QPageSize::Executive } },
                QPageSize::Letter);
        design.page.orientation
            = r.choice<QPageLayout::Orientation>(page, QStringLiteral("orientation"), QStringLiteral("page"),
                { { "portrait", QPageLayout::Portrait }, { "landscape", QPageLayout::Landscape } },
                QPageLayout::Portrait);
        const QJsonObject margins = r.object(page, QStringLiteral("margins"), QStringLiteral("page"));
        const QString marginPlace = QStringLiteral("page.margins");
        design.page.margins = QMarginsF(r.number(margins, QStringLiteral("left"), marginPlace, 12.7),
            r.number(margins, QStringLiteral("top"), marginPlace, 12.7),
            r.number(margins, QStringLiteral("right"), marginPlace, 12.7),
            r.number(margins, QStringLiteral("bottom"), marginPlace, 12.7));

        const QJsonArray parameters = r.array(json, QStringLiteral("parameters"), {});
        for (int i = 0; i < parameters.size(); ++i) {
            const QString where = QStringLiteral("parameters[%1]").arg(i);
            const QJsonObject p = parameters[i].toObject();
            DesignParameter parameter;
            parameter.name = r.required(p, QStringLiteral("name"), where);
            // Names are compared without regard to case, so "From" and "FROM" count as the same
            // parameter. As with tables, the test comes before the new entry is added.
            if (design.findParameter(parameter.name) != nullptr)
                r.fail(where + QStringLiteral(".name"),
                    QStringLiteral("'%1' is used twice").arg(parameter.name));
            parameter.type = r.choice<ParameterType>(p, QStringLiteral("type"), where,
                { { "string", ParameterType::String }, { "number", ParameterType::Number },
                    { "currency", ParameterType::Currency }, { "integer", ParameterType::Integer },
                    { "boolean", ParameterType::Boolean }, { "date", ParameterType::Date } },
                ParameterType::String);
            parameter.prompt = r.string(p, QStringLiteral("prompt"), where);
            design.parameters.push_back(parameter);
        }

        readTables(r, json, design);
        // An absent list of tables arrives here as an empty one, so both cases give this message.
        if (design.tables.empty())
            r.fail(QStringLiteral("tables"), QStringLiteral("must list at least one table"));
        design.selection = r.formula(json, QStringLiteral("selection"), {});

        const QJsonArray formulas = r.array(json, QStringLiteral("formulas"), {});
        for (int i = 0; i < formulas.size(); ++i) {
            const QString where = QStringLiteral("formulas[%1]").arg(i);
            const QJsonObject f = formulas[i].toObject();
            NamedFormula formula { r.required(f, QStringLiteral("name"), where),
                r.formula(f, QStringLiteral("text"), where) };
            // The name must be unique among the formulas only; a parameter or a table alias may
            // have the same one. The text may be empty, in which case the formula has no tree.
            if (design.findFormula(formula.name) != nullptr)
                r.fail(
                    where + QStringLiteral(".name"), QStringLiteral("'%1' is used twice").arg(formula.name));
            design.formulas.push_back(formula);
        }

        // Read before the groups and sections because it is the font they inherit. What the design
        // itself leaves out comes from the defaults of FontSpec.
        const FontSpec font = readFont(r, json, QStringLiteral("design"), FontSpec());
        const QJsonArray groups = r.array(json, QStringLiteral("groups"), {});
        for (int i = 0; i < groups.size(); ++i) {
            const QString where = QStringLiteral("groups[%1]").arg(i);
            const QJsonObject g = groups[i].toObject();
            Group group;
            // The order is read along with the formula, so a wrong order is reported before a
            // missing key.
            group.key = SortField { r.formula(g, QStringLiteral("by"), where), r.descending(g, where) };
            if (group.key.by.isEmpty())
                r.fail(where + QStringLiteral(".by"), QStringLiteral("is missing"));
            group.newPage = r.flag(g, QStringLiteral("newPage"), where);
            group.resetPageNumber = r.flag(g, QStringLiteral("resetPageNumber"), where);
            group.repeatHeader = r.flag(g, QStringLiteral("repeatHeader"), where);
            group.header = readSection(r, g, QStringLiteral("header"), where, font);
            group.footer = readSection(r, g, QStringLiteral("footer"), where, font);
            design.groups.push_back(group);
        }
        const QJsonArray sorts = r.array(json, QStringLiteral("sort"), {});
        for (int i = 0; i < sorts.size(); ++i) {
            const QString where = QStringLiteral("sort[%1]").arg(i);
            const QJsonObject s = sorts[i].toObject();
            design.sorts.push_back(
                SortField { r.formula(s, QStringLiteral("by"), where), r.descending(s, where) });
        }

        const QJsonObject sections = r.object(json, QStringLiteral("sections"), {});
        design.reportHeader = readSection(r, sections, QStringLiteral("reportHeader"), {}, font);
        design.pageHeader = readSection(r, sections, QStringLiteral("pageHeader"), {}, font);
        design.details = readSection(r, sections, QStringLiteral("details"), {}, font);
        design.reportFooter = readSection(r, sections, QStringLiteral("reportFooter"), {}, font);
        design.pageFooter = readSection(r, sections, QStringLiteral("pageFooter"), {}, font);
        // Has to come last: it parses the formulas found in the design at this moment, and one
        // added afterwards would have no tree.
        design.compile();
        return design;
    }

    // Hands out pointers into the section, so its objects must not be added to or removed while
    // the list is in use. Objects are numbered from 1 in these names, while the places in the
    // reader's messages count from 0: objects[0] there is object 1 here.
    void addSectionFormulas(
        std::vector<std::pair<QString, Formula*>>& result, const QString& name, Section& section)
    {
        result.emplace_back(name + QStringLiteral(" suppressIf"), &section.suppressIf);
        for (std::size_t i = 0; i < section.objects.size(); ++i) {
            ReportObject& object = section.objects[i];
            const QString place = QStringLiteral("%1 object %2").arg(name).arg(i + 1);
            result.emplace_back(place, &object.value);
            result.emplace_back(place + QStringLiteral(" suppressIf"), &object.suppressIf);
            result.emplace_back(place + QStringLiteral(" richText"), &object.format.richText);
        }
    }

}

// The one list of where formulas stand, each with a name for messages. compile works from it, so a
// new formula member must be added here or it stays without a tree. The pointers lead into this
// Design and hold until its vectors change or it is moved or destroyed.
std::vector<std::pair<QString, Formula*>> Design::allFormulas()
{
    std::vector<std::pair<QString, Formula*>> result;
    result.emplace_back(QStringLiteral("the record selection"), &selection);
    for (NamedFormula& formula : formulas)
        result.emplace_back(QStringLiteral("formula ") + formula.name, &formula.formula);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        result.emplace_back(QStringLiteral("group %1").arg(i + 1), &groups[i].key.by);
        addSectionFormulas(result, QStringLiteral("group %1 header").arg(i + 1), groups[i].header);
        addSectionFormulas(result, QStringLiteral("group %1 footer").arg(i + 1), groups[i].footer);
    }
    for (std::size_t i = 0; i < sorts.size(); ++i)
        result.emplace_back(QStringLiteral("sort %1").arg(i + 1), &sorts[i].by);
    for (DesignTable& table : tables) {
        // Both ends of a range go by the same name, so a message about one does not tell which end
        // it was.
        if (table.range) {
            result.emplace_back(QStringLiteral("range of ") + table.alias, &table.range->from);
            result.emplace_back(QStringLiteral("range of ") + table.alias, &table.range->to);
        }
    }
    addSectionFormulas(result, QStringLiteral("report header"), reportHeader);
    addSectionFormulas(result, QStringLiteral("page header"), pageHeader);
    addSectionFormulas(result, QStringLiteral("details"), details);
    addSectionFormulas(result, QStringLiteral("report footer"), reportFooter);
    addSectionFormulas(result, QStringLiteral("page footer"), pageFooter);
    return result;
}

std::vector<std::pair<QString, const Formula*>> Design::allFormulas() const
{
    std::vector<std::pair<QString, const Formula*>> result;
    // Casting away const is sound here because the other overload only collects addresses and
    // changes nothing.
    for (const auto& [place, formula] : const_cast<Design*>(this)->allFormulas())
        result.emplace_back(place, formula);
    return result;
}

void Design::compile()
{
    for (auto& [place, formula] : allFormulas()) {
        // An empty formula is no error. Its tree is cleared, also when compile runs again after
        // the text was emptied, because users of the design, such as formatValue and cellName,
        // take a null tree to mean that there is no formula.
        if (formula->isEmpty()) {
            formula->tree.reset();
            continue;
        }
        try {
            formula->tree = parseFormula(formula->text);
        } catch (const EReportError& error) {
            // Keeps the parser's error code and adds the place and the design, as in "group 1
            // header object 2 of x: ...". The first error ends the run, so formulas after it are
            // not parsed.
            throw EReportError(
                error.code(), QStringLiteral("%1 of %2: %3").arg(place, fileName, error.engineText()));
        }
    }
}

// Ignores case and gives nullptr for an unknown name. The pointer leads into the vector and does
// not outlast a change to it; the same holds for findFormula and findTable.
const DesignParameter* Design::findParameter(const QString& name) const
{
    for (const DesignParameter& parameter : parameters) {
        if (parameter.name.compare(name, Qt::CaseInsensitive) == 0)
            return &parameter;
    }
    return nullptr;
}

const NamedFormula* Design::findFormula(const QString& name) const
{
    for (const NamedFormula& formula : formulas) {
        if (formula.name.compare(name, Qt::CaseInsensitive) == 0)
            return &formula;
    }
    return nullptr;
}

NamedFormula* Design::findFormula(const QString& name)
{
    // std::as_const picks the const overload; without it this method would call itself without
    // end. Dropping const afterwards is allowed because this object is not const.
    return const_cast<NamedFormula*>(std::as_const(*this).findFormula(name));
}

const DesignTable* Design::findTable(const QString& alias) const
{
    for (const DesignTable& table : tables) {
        if (table.alias.compare(alias, Qt::CaseInsensitive) == 0)
            return &table;
    }
    return nullptr;
}

Design parseDesign(const QByteArray& content, const QString& sourceName)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    // Valid JSON is not enough: a list at the top level is refused as well, since a design is read
    // from an object.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw EReportError(ReportErrorCode::DesignDamaged,
            QStringLiteral("The file %1 is not a report design (%2 at byte %3).")
                .arg(sourceName, error.errorString())
                .arg(error.offset));
    const Reader reader(sourceName);
    return readDesign(reader, document.object());
}

Design loadDesign(const QString& path)
{
    // Designs may lie in a shared folder: read without waiting at a pipe or
    // following a link there.
    QByteArray content;
    // Any failure to read the file is reported as DesignNotFound, while content that cannot be
    // used gives DesignDamaged or a formula error from parseDesign.
    if (const QString failure = ReadFileWhole(path, content); !failure.isEmpty())
        throw EReportError(ReportErrorCode::DesignNotFound,
            QStringLiteral("The design %1 cannot be opened: %2").arg(path, failure));
    return parseDesign(content, path);
}

// Gives the same words that readDesign accepts as a parameter's type, so the two lists have to
// change together.
QString parameterTypeName(ParameterType type)
{
    switch (type) {
    case ParameterType::String:
        return QStringLiteral("string");
    case ParameterType::Number:
        return QStringLiteral("number");
    case ParameterType::Currency:
        return QStringLiteral("currency");
    case ParameterType::Integer:
        return QStringLiteral("integer");
    case ParameterType::Boolean:
        return QStringLiteral("boolean");
    case ParameterType::Date:
        return QStringLiteral("date");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // that checks for it can warn when a new type is not handled.
    return {};
}

}
