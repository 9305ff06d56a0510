/*
 * Builds, in memory, the host company file of the sample company: its details, ledger folders,
 * numbered sections and users. Small helpers make the section items, and companyFile assembles
 * everything from the options it is given, with credentials stored only as hashes. Nothing is
 * written to disk here; SampleCompanyData uses the result to find the folders it fills. The
 * options' missingLedgers is not read, so a left-out ledger still has its folder entry.
 */
#include "host/sample/SampleCompany.h"

#include "host/HostCredential.h"

namespace SampleCompany {

namespace {

    // A width of 0, the default, is used for the sections here that give only a word, such as
    // "Supplier".
    HostSectionItem term(const QString& text, bool upperCase = false, int width = 0)
    {
        HostSectionItem item;
        item.text = text;
        item.upperCase = upperCase;
        item.width = width;
        return item;
    }

    // The separator is the one that follows this segment, so the last segment in use has an empty
    // one.
    HostSectionItem segment(
        const QString& text, int position, int length, const QString& separator, bool digitsOnly)
    {
        HostSectionItem item;
        item.text = text;
        item.number = position;
        item.length = length;
        item.separator = separator;
        item.flag = digitsOnly ? 1 : 0;
        return item;
    }

    // A code section: item 0 and the segments 1..n (missing segments have length 0).
    std::map<int, HostSectionItem> codeSection(
        const QString& text, bool upperCase, int width, int itemCount, std::vector<HostSectionItem> segments)
    {
        std::map<int, HostSectionItem> items;
        HostSectionItem head = term(text, upperCase, width);
        int inUse = 0;
        for (const HostSectionItem& s : segments)
            if (s.length > 0)
                ++inUse;
        // In item 0 the number is the count of segments in use, whereas in a segment it is the
        // position. Account passes five segments, one of length 0, and so gets 4.
        head.number = inUse;
        items[0] = head;
        // Segments are taken by their place in the list, not by their position value, so the two
        // must agree. Job passes two segments with itemCount 3: items 1 and 2 are copied and item
        // 3 is filled in with length 0. Segments beyond itemCount would be dropped but still
        // counted in item 0.
        for (int i = 1; i <= itemCount; ++i)
            items[i] = i <= static_cast<int>(segments.size()) ? segments[static_cast<size_t>(i - 1)]
                                                              : segment(QString(), i, 0, QString(), false);
        return items;
    }

}

const std::map<QString, std::vector<int>>& allOptions()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::map<QString, std::vector<int>> options = {
        { QStringLiteral("AP"), { 3020, 3160, 4100, 7045 } },
        { QStringLiteral("JC"), { 4010, 4020, 4030, 7040, 7045 } },
        { QStringLiteral("EQ"), { 7040 } },
    };
    return options;
}

HostCompanyFile companyFile(const SampleCompanyOptions& options)
{
    HostCompanyFile file;
    file.company = HostCompanyDetails { QStringLiteral("Harbour Ridge Builders Inc."),
        QStringLiteral("1450 Quarry Road"), QStringLiteral("Suite 200"), QStringLiteral("Springdale"),
        QStringLiteral("OR"), QStringLiteral("97477-1203"), QStringLiteral("(541) 555-0142"), 1, 12,
        QStringLiteral("93-4417820") };

    // The main ledgers name the company folder; billing and the address book give
    // no folder of their own and so live there by default.
    for (const QString& code : { QStringLiteral("APM"), QStringLiteral("EQM"), QStringLiteral("EQS"),
             QStringLiteral("GLM"), QStringLiteral("JCM"), QStringLiteral("TXM") })
        file.files[code] = QStringLiteral(".");
    // writeDictionaryFiles looks up this entry to place the service-management files.
    file.files[QStringLiteral("SMD")] = QStringLiteral("PVData/SMData");
    file.files[QStringLiteral("PRN")] = QStringLiteral("Print");
    file.files[QStringLiteral("TXT")] = QStringLiteral("Export");

    auto& s = file.sections;
    s[6] = { { 0, term(QStringLiteral("Vendor"), true, 10) } };
    // The sample account 01-10-51000.00 shows the layout: 2, 2, 5 and 2 digits with their
    // separators. The unused third segment must stay in the list, or Account would move from item
    // 4 to item 3.
    s[9] = codeSection(QStringLiteral("Account"), true, 25, 5,
        { segment(QStringLiteral("Company"), 1, 2, QStringLiteral("-"), true),
            segment(QStringLiteral("Division"), 2, 2, QStringLiteral("-"), true),
            segment(QString(), 3, 0, QString(), false),
            segment(QStringLiteral("Account"), 4, 5, QStringLiteral("."), true),
            segment(QStringLiteral("Sub"), 5, 2, QString(), true) });
    s[12] = { { 0, term(QStringLiteral("Category"), true, 3) } };
    s[15] = { { 0, term(QStringLiteral("Extra"), true, 10) } };
    s[16] = codeSection(QStringLiteral("Job"), true, 10, 3,
        { segment(QStringLiteral("Year"), 1, 2, QStringLiteral("-"), true),
            segment(QStringLiteral("Project"), 2, 4, QString(), true) });
    s[18] = codeSection(QStringLiteral("Cost Code"), true, 12, 4,
        { segment(QStringLiteral("Division"), 1, 2, QStringLiteral("-"), true),
            segment(QStringLiteral("Section"), 2, 2, QStringLiteral("-"), true),
            segment(QStringLiteral("Item"), 3, 3, QString(), true) });
    s[21] = { { 0, term(QStringLiteral("Change Order")) } };
    s[37] = { { 0, term(QStringLiteral("Tax Group"), true, 6) } };
    s[50] = { { 0, term(QStringLiteral("Supplier")) } };
    s[51] = { { 0, term(QStringLiteral("Subcontractor")) } };
    s[52] = { { 0, term(QStringLiteral("Consultant")) } };
    s[500] = { { 0, term(QStringLiteral("Employee")) } };
    // Class is the only segment in use that is not limited to digits.
    s[69] = codeSection(QStringLiteral("Equipment"), true, 10, 3,
        { segment(QStringLiteral("Class"), 1, 3, QStringLiteral("-"), false),
            segment(QStringLiteral("Unit"), 2, 3, QString(), true) });
    s[187] = codeSection(QStringLiteral("Eq Cost Code"), true, 12, 4,
        { segment(QStringLiteral("Group"), 1, 2, QStringLiteral("-"), true),
            segment(QStringLiteral("Code"), 2, 2, QString(), true) });
    s[103] = { { 0, term(QStringLiteral("Permit Received")) } };
    s[104] = { { 0, term(QStringLiteral("Insurance Verified")) } };
    s[105] = { { 0, term(QStringLiteral("Bond Posted")) } };
    s[106] = { { 0, term(QStringLiteral("Safety Plan Filed")) } };

    // Both users are added even when security is off.
    file.securityEnabled = options.security;
    // The demo user is completed before the next addUser call, so nothing depends on this
    // reference outlasting it.
    HostUser& demo = file.addUser(options.demoUser);
    demo.credentialHash = HostCredential::hash(options.demoCredential, options.credentialIterations);
    demo.options = allOptions();
    // No options are assigned to this user, which is its difference from the demo user.
    HostUser& viewer = file.addUser(options.viewerUser);
    viewer.credentialHash = HostCredential::hash(options.viewerCredential, options.credentialIterations);
    return file;
}

}
