/*
 * Plans the questions a report dialog puts for a design and turns the answers into parameter text.
 * PlanParameters takes the parameters AskedParameters lets through, pulls out the pairs named in
 * RangePanels and spreads the rest over the typed rows; ShownRowCount then sizes the dialog from
 * that plan. The value functions work on one answer at a time and share no state with the plan.
 */
#include "reports/PrintDlgParameters.h"

#include <algorithm>

#include "data/OrderNumbering.h"
#include "data/host/HostKeyFormat.h"
#include "platform/core/Errors.h"

namespace printdlg {

namespace {

    bool hasParameter(const std::vector<report::DesignParameter>& parameters, const QString& name)
    {
        return std::any_of(parameters.begin(), parameters.end(), [&name](const report::DesignParameter& p) {
            return p.name.compare(name, Qt::CaseInsensitive) == 0;
        });
    }

    void removeParameter(std::vector<report::DesignParameter>& parameters, const QString& name)
    {
        // Removes each entry of that name in whatever letter case, so a name listed twice does not
        // come back as a typed row.
        std::erase_if(parameters, [&name](const report::DesignParameter& p) {
            return p.name.compare(name, Qt::CaseInsensitive) == 0;
        });
    }

}

const std::vector<RangePanelSpec>& RangePanels()
{
    // Built once on the first call and handed out by reference. PlanParameters walks it in this
    // order, so moving an entry moves its panel.
    static const std::vector<RangePanelSpec> panels {
        { RangeKind::Dates, QStringLiteral("Dates"), QStringLiteral("Date Range"),
            QStringLiteral("StartDate"), QStringLiteral("EndDate"), 0 },
        { RangeKind::Items, QStringLiteral("Items"), QStringLiteral("Item Range"),
            QStringLiteral("FirstItem"), QStringLiteral("LastItem"), 20 },
        { RangeKind::Locs, QStringLiteral("Locs"), QStringLiteral("Location Range"),
            QStringLiteral("FirstLoc"), QStringLiteral("LastLoc"), 10 },
        { RangeKind::Classes, QStringLiteral("Classes"), QStringLiteral("Item Class Range"),
            QStringLiteral("FirstClass"), QStringLiteral("LastClass"), 10 },
        { RangeKind::Jobs, QStringLiteral("Jobs"), QStringLiteral("Job Range"), QStringLiteral("FirstJob"),
            QStringLiteral("LastJob"), 15 },
        { RangeKind::Suppliers, QStringLiteral("Suppliers"), QStringLiteral("Vendor Range"),
            QStringLiteral("FirstVendor"), QStringLiteral("LastVendor"), 10 },
        { RangeKind::Orders, QStringLiteral("Orders"), QStringLiteral("Order Range"),
            QStringLiteral("FirstPO"), QStringLiteral("LastPO"), 10 },
        { RangeKind::Receipts, QStringLiteral("Receipts"), QStringLiteral("Receipt Range"),
            QStringLiteral("FirstReceipt"), QStringLiteral("LastReceipt"), 10 },
        { RangeKind::Extras, QStringLiteral("Extras"), QStringLiteral("Extra Range"),
            QStringLiteral("FirstExtra"), QStringLiteral("LastExtra"), 10 },
    };
    return panels;
}

std::vector<report::DesignParameter> AskedParameters(const report::Design& design)
{
    std::vector<report::DesignParameter> asked;
    for (const report::DesignParameter& parameter : design.parameters) {
        // The prefixes are tested at the start of the name only, so a name with "Pm-" further in
        // is still asked.
        if (parameter.name.startsWith(QLatin1String("Pm-"), Qt::CaseInsensitive)
            || parameter.name.startsWith(QLatin1String("USERTF"), Qt::CaseInsensitive))
            continue;
        asked.push_back(parameter);
    }
    return asked;
}

ParameterPlan PlanParameters(const report::Design& design)
{
    ParameterPlan plan;
    std::vector<report::DesignParameter> remaining = AskedParameters(design);
    for (const RangePanelSpec& panel : RangePanels()) {
        // Both ends must be present. A design with StartDate but no EndDate gets no date panel,
        // and StartDate stays behind as a typed row.
        if (!hasParameter(remaining, panel.from) || !hasParameter(remaining, panel.to))
            continue;
        plan.panels.push_back(panel);
        removeParameter(remaining, panel.from);
        removeParameter(remaining, panel.to);
    }
    for (report::DesignParameter& parameter : remaining) {
        // The design's order decides who gets a row. With 12 asked parameters of which two form a
        // panel, 10 remain: nine become rows and the tenth goes to unasked.
        if (static_cast<int>(plan.rows.size()) < genericRowCount)
            plan.rows.push_back(std::move(parameter));
        else
            plan.unasked.push_back(std::move(parameter));
    }
    plan.estimate
        = std::any_of(design.tables.begin(), design.tables.end(), [](const report::DesignTable& table) {
              // Matches the text anywhere in the table name, so one such table is enough to show
              // the estimate panel.
              return table.name.contains(QLatin1String("ESTIMATE_"), Qt::CaseInsensitive);
          });
    return plan;
}

int ShownRowCount(const ParameterPlan& plan)
{
    // Panels and rows are counted side by side, not added up: 2 panels against 3 rows plus the
    // estimate panel give max(2, 4) = 4.
    return std::max(
        static_cast<int>(plan.panels.size()), static_cast<int>(plan.rows.size()) + (plan.estimate ? 1 : 0));
}

QString DateValue(const QDate& date) { return date.toString(QStringLiteral("yyyy,MM,dd")); }

QString BooleanValue(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

QString TypedValue(const QString& parameter, const QString& text)
{
    // Only the beginning of the name counts, so numbered variants such as PONUMBER2 are converted
    // too.
    if (parameter.startsWith(QLatin1String("PONUMBER"), Qt::CaseInsensitive)) {
        bool ok = false;
        // Blanks around the number are accepted, so " 123 " gives 123. Empty text fails the
        // conversion and throws, and the message quotes the text as typed.
        const qint64 number = text.trimmed().toLongLong(&ok);
        if (!ok)
            throw Exception(QStringLiteral("'") + text + QStringLiteral("' is not a valid integer value"));
        return FormatOrderSequence(number);
    }
    if (parameter.startsWith(QLatin1String("CONUMBER"), Qt::CaseInsensitive))
        return RightJustifyCode5(text);
    return text;
}

bool ExtrasUsable(const QString& firstJob, const QString& lastJob)
{
    // A blank first job allows extras whatever the last job is. Otherwise the two texts must be
    // identical, including letter case and blanks.
    return firstJob.trimmed().isEmpty() || firstJob == lastJob;
}

QString RowPattern(report::ParameterType type)
{
    // The patterns also match empty text and have no sign: 12345678.1234 fits a number row, -5
    // does not.
    switch (type) {
    case report::ParameterType::Integer:
        return QStringLiteral("\\d{0,8}");
    case report::ParameterType::Number:
    case report::ParameterType::Currency:
        return QStringLiteral("\\d{0,8}(\\.\\d{0,4})?");
    default:
        return {};
    }
}

}
