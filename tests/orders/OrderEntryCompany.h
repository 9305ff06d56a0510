#pragma once
// The sample company opened as the program opens it, for the order entry
// tests: the host stand-in's installation with every ledger and the
// purchasing data folder, the host bridge on the real core library, the
// central data module and the users-and-locks module with this process
// registered as a workstation of user DEMO.

#include <memory>

#include <QString>
#include <QVariantMap>

#include "host/sample/SampleInstallation.h"

class TDataSet;
class TKQ;

// Appends the first `count` lines of the README's first order (a stock, a job,
// an equipment and an account line, 1316.00 in all) to an order's lines, each
// stored as the line grid stores it.
void AppendSampleOrderLines(TDataSet& detail, int count = 4);

class ScriptedDialogService;

// Enters the README's first order for ACME (its four lines) as order entry
// does and commits it, answering the question with Yes; returns its number.
// Throws Exception when no order can be started or it is not committed.
QString CommitSampleOrder(ScriptedDialogService& script);

class OrderEntryCompany final {
public:
    // Builds the company in a fresh folder and opens it. Throws Exception
    // when a step fails.
    OrderEntryCompany();
    // Opens the company of an installation made before (by
    // SampleInstallation::create with Options, maybe in another process),
    // as another workstation would.
    explicit OrderEntryCompany(SampleInstallation installed);
    // The options the company is built with, in root.
    static SampleInstallationOptions Options(const QString& root);
    ~OrderEntryCompany();
    OrderEntryCompany(const OrderEntryCompany&) = delete;
    OrderEntryCompany& operator=(const OrderEntryCompany&) = delete;

    // Sets fields of user DEMO's USERS record.
    void setUser(const QVariantMap& values);
    // Sets fields of the POCTRL record.
    void setOrderControl(const QVariantMap& values);
    // Appends an order header with these fields.
    void appendOrder(const QVariantMap& values);

    SampleInstallation sample;
    QString dataFolder;

private:
    std::unique_ptr<TKQ> bridge_;
};
