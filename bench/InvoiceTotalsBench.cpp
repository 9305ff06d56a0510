// TAPInv.RecalcTotals over an invoice of 1,000 typed lines and two add-ons:
// "Changed" moves the own add-on's amount before each run, so every line's
// share changes and is written; "Unchanged" runs again on stored shares and
// writes nothing. Both read the lines and add-ons once; the counter
// line_writes is what a run wrote. After each run, untimed, the stored
// invoice is checked against what its lines and add-ons give: a run that
// totals or spreads wrongly fails the benchmark.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include <QCoreApplication>

#include "bench/OrderFolders.h"
#include "bench/RatioReporter.h"
#include "invoices/APInvData.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/ui/ScriptedDialogService.h"

namespace {

constexpr int kLines = 1000;
constexpr double kOwnAddon = 100.0;
constexpr double kAlternateAddon = 25.0;
const QString kVendor = QStringLiteral("ACME");
const QString kInvoice = QStringLiteral("B-1");

void append(TtbDatabase& database, const char* file, const QVariantMap& values)
{
    TtbTable table(&database);
    table.SetTableName(QLatin1String(file));
    table.Open();
    table.Append();
    for (auto it = values.begin(); it != values.end(); ++it)
        table.FieldByName(it.key()).SetValue(it.value());
    table.Post();
}

// A folder with the invoice (the only one, so opening shows it), its lines of 10.00 to 19.99 and its add-ons.
QString invoiceFolder()
{
    const QString folder = bench::emptyFolderCopy();
    TtbDatabase database;
    database.SetDirectory(folder);
    TransactionGuard transaction(database);
    append(database, "apinhead", { { "supplier", kVendor }, { "invoiceno", kInvoice } });
    TtbTable lines(&database);
    lines.SetTableName(QStringLiteral("apintrans"));
    lines.Open();
    for (int i = 0; i < kLines; ++i) {
        lines.Append();
        lines.FieldByName(QStringLiteral("invoicelineno")).SetAsInteger(i + 1);
        lines.FieldByName(QStringLiteral("invoiceno")).SetAsString(kInvoice);
        lines.FieldByName(QStringLiteral("supplier")).SetAsString(kVendor);
        lines.FieldByName(QStringLiteral("valuereceived")).SetAsFloat(10 + (i % 1000) / 100.0);
        lines.Post();
    }
    append(database, "apinaddchg",
        { { "lineno", 1 }, { "supplier", kVendor }, { "invoiceno", kInvoice }, { "addchgamt", kOwnAddon } });
    append(database, "apinaddchg",
        { { "lineno", 2 }, { "supplier", kVendor }, { "invoiceno", kInvoice },
            { "addchgamt", kAlternateAddon }, { "altsupplier", "200" } });
    transaction.Commit();
    return folder;
}

struct Invoice {
    explicit Invoice(const QString& folder)
    {
        database.SetDirectory(folder);
        data = std::make_unique<APInvData>(database, view);
        for (TtbTable* table : { &data->APINHead, &data->APINDetail, &data->APINTrans, &data->APINAddons })
            table->Open();
    }
    void setOwnAddon(double amount)
    {
        TtbTable addons(&database);
        addons.SetTableName(QStringLiteral("apinaddchg"));
        addons.Open();
        addons.FindKey({ 1 });
        addons.Edit();
        addons.FieldByName(QStringLiteral("addchgamt")).SetAsFloat(amount);
        addons.Post();
        data->APINAddons.Refresh();
    }
    // Why the stored invoice is not what its lines and the add-ons of
    // ownAddon and kAlternateAddon give, worked out here apart from the
    // totals' own code: the lines' shares adding up to the add-ons, none
    // below zero, and the header's totals the lines' values and the add-ons;
    // empty when it is.
    QString fault(double ownAddon)
    {
        const auto differ
            = [](double stored, double expected) { return std::fabs(stored - expected) >= 0.005; };
        TtbTable lines(&database);
        lines.SetTableName(QStringLiteral("apintrans"));
        lines.Open();
        double values = 0, own = 0, alternate = 0;
        for (lines.First(); !lines.Eof(); lines.Next()) {
            values += lines.FieldByName(QStringLiteral("valuereceived")).AsFloat();
            const double ownShare = lines.FieldByName(QStringLiteral("prorateamount")).AsFloat();
            const double alternateShare = lines.FieldByName(QStringLiteral("altsupprorate")).AsFloat();
            if (ownShare < 0 || alternateShare < 0)
                return QStringLiteral("a line's share of the add-ons is below zero");
            own += ownShare;
            alternate += alternateShare;
        }
        if (differ(own, ownAddon) || differ(alternate, kAlternateAddon))
            return QStringLiteral("the lines' shares do not add up to the add-ons");
        TtbTable header(&database);
        header.SetTableName(QStringLiteral("apinhead"));
        header.Open();
        const auto stored
            = [&header](const char* field) { return header.FieldByName(QLatin1String(field)).AsFloat(); };
        if (differ(stored("recvalue"), values + ownAddon) || differ(stored("proratetotal"), ownAddon)
            || differ(stored("addsupproratetot"), kAlternateAddon) || differ(stored("tax"), 0)
            || differ(stored("retention"), 0))
            return QStringLiteral("the invoice's totals are not what its lines give");
        return {};
    }
    TtbDatabase database;
    APInvView view;
    std::unique_ptr<APInvData> data;
};

// Checks the run just timed, untimed.
bool checked(benchmark::State& state, Invoice& invoice, double ownAddon)
{
    state.PauseTiming();
    const QString fault = invoice.fault(ownAddon);
    state.ResumeTiming();
    if (!fault.isEmpty())
        state.SkipWithError(fault.toStdString().c_str());
    return fault.isEmpty();
}

void BM_RecalcTotals_Changed(benchmark::State& state)
{
    Invoice invoice(invoiceFolder());
    double amount = kOwnAddon;
    for (auto _ : state) {
        state.PauseTiming();
        amount = amount == kOwnAddon ? 2 * kOwnAddon : kOwnAddon;
        invoice.setOwnAddon(amount);
        state.ResumeTiming();
        invoice.data->RecalcTotals();
        if (!checked(state, invoice, amount))
            break;
    }
    state.counters["line_writes"] = invoice.data->LastRecalcLineWrites;
}

void BM_RecalcTotals_Unchanged(benchmark::State& state)
{
    Invoice invoice(invoiceFolder());
    invoice.data->RecalcTotals();
    for (auto _ : state) {
        invoice.data->RecalcTotals();
        if (!checked(state, invoice, kOwnAddon))
            break;
    }
    state.counters["line_writes"] = invoice.data->LastRecalcLineWrites;
}

}

BENCHMARK(BM_RecalcTotals_Changed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecalcTotals_Unchanged)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ScriptedDialogService dialogs;
    const DialogServiceInstallation installation(dialogs);
    // Confirm All (InvoiceConfirmAllBench) runs against its raw writes.
    return bench::runWithRatios(argc, argv);
}
