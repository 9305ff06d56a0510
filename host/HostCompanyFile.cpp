/*
 * Converts the company control file between INI text and the maps of HostCompanyFile, and answers
 * look-ups on them. load and save mirror each other: parseItem splits what formatItem joins, and
 * parseOptions splits the comma lists that save writes. File codes and module codes are
 * upper-cased on loading, and the look-ups upper-case their argument, so callers may pass either
 * case. Look-ups hand out pointers into the object itself, which stay good only while its
 * containers are unchanged.
 */
#include "host/HostCompanyFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

#include "host/HostStandIn.h"
#include "platform/core/Errors.h"
#include "platform/settings/IniDocument.h"
#include "platform/settings/Paths.h"

namespace {

const QString CompanySection = QStringLiteral("Company");
const QString FilesSection = QStringLiteral("Files");
const QString SecuritySection = QStringLiteral("Security");
const QString SectionPrefix = QStringLiteral("Section ");
const QString UserPrefix = QStringLiteral("User ");
const QString CredentialKey = QStringLiteral("Credential");
constexpr int MaxCompanyItem = 5;

// Reports damage by throwing; being noreturn, it lets the parsers go on after the call as if the
// value were good.
[[noreturn]] void malformed(const QString& path, const QString& what)
{
    throw Exception(
        QStringLiteral("The company file %1 is damaged: %2.").arg(QDir::toNativeSeparators(path), what));
}

QString text(const IniDocument& doc, const QString& section, const QString& name)
{
    const QString* v = doc.value(section, name);
    return v ? *v : QString();
}

// An absent or empty key takes the fallback, but text that is no whole number is damage:
// "Periods=" gives 12, "Periods=abc" throws.
int number(
    const IniDocument& doc, const QString& path, const QString& section, const QString& name, int fallback)
{
    const QString* v = doc.value(section, name);
    if (v == nullptr || v->isEmpty())
        return fallback;
    bool ok = false;
    const int n = v->toInt(&ok);
    if (!ok)
        malformed(path, QStringLiteral("[%1] %2 is not a number").arg(section, name));
    return n;
}

HostSectionItem parseItem(const QString& path, const QString& where, const QString& value)
{
    // Empty parts are kept and counted, so an item without a separator still has seven:
    // "Job|2|10||0|1|12" gives text "Job", number 2, length 10, no separator, flag 0, upper case
    // on and width 12.
    const QStringList parts = value.split(u'|');
    if (parts.size() != 7)
        malformed(path, where + QStringLiteral(" does not have seven parts"));
    HostSectionItem item;
    item.text = parts[0];
    // One slot per numeric part, tested together below. An empty part fails toInt, so all five
    // numbers must be written out, zeros included.
    bool ok[5] = {};
    item.number = parts[1].toInt(&ok[0]);
    item.length = parts[2].toInt(&ok[1]);
    item.separator = parts[3];
    item.flag = parts[4].toInt(&ok[2]);
    item.upperCase = parts[5].toInt(&ok[3]) != 0;
    item.width = parts[6].toInt(&ok[4]);
    if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }) || item.separator.size() > 1
        || item.length < 0)
        malformed(path, where + QStringLiteral(" is not understood"));
    return item;
}

QString formatItem(const HostSectionItem& item, int section, int index)
{
    // A "|" inside a text or as the separator would add a part to the joined line, and parseItem
    // would then refuse the whole file on the next load.
    if (item.text.contains(u'|') || item.separator.size() > 1 || item.separator == QLatin1String("|"))
        throw Exception(
            QStringLiteral("Section %1 item %2 cannot be stored: a text holds \"|\" or a separator is "
                           "longer than one character.")
                .arg(section)
                .arg(index));
    return QStringList { item.text, QString::number(item.number), QString::number(item.length),
        item.separator, QString::number(item.flag),
        item.upperCase ? QStringLiteral("1") : QStringLiteral("0"), QString::number(item.width) }
        .join(u'|');
}

std::vector<int> parseOptions(const QString& path, const QString& where, const QString& value)
{
    std::vector<int> options;
    // Empty parts are dropped, so "1,,3," gives 1 and 3, and an empty value gives a module entry
    // with no options allowed.
    for (const QString& part : value.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok)
            malformed(path, where + QStringLiteral(" lists an option that is not a number"));
        options.push_back(n);
    }
    return options;
}

}

// load and save both come through here, so a control file stored in another letter case is the one
// read and also the one written back.
QString HostCompanyFile::filePath(const QString& companyFolder)
{
    return Paths::FindCaseInsensitive(Paths::JoinPath(companyFolder, HostStandIn::CompanyFileName));
}

HostCompanyFile HostCompanyFile::load(const QString& companyFolder)
{
    const QString path = filePath(companyFolder);
    if (!QFileInfo(path).isFile())
        throw Exception(
            QStringLiteral("The company file %1 does not exist.").arg(QDir::toNativeSeparators(path)));
    const IniDocument doc = IniDocument::load(path);

    HostCompanyFile file;
    HostCompanyDetails& c = file.company;
    c.name = text(doc, CompanySection, QStringLiteral("Name"));
    c.address1 = text(doc, CompanySection, QStringLiteral("Address1"));
    c.address2 = text(doc, CompanySection, QStringLiteral("Address2"));
    c.city = text(doc, CompanySection, QStringLiteral("City"));
    c.state = text(doc, CompanySection, QStringLiteral("State"));
    c.zip = text(doc, CompanySection, QStringLiteral("Zip"));
    c.phone = text(doc, CompanySection, QStringLiteral("Phone"));
    // Fallbacks for files without these keys: a fiscal year from month 1 with 12 periods, the same
    // as the defaults of HostCompanyDetails.
    c.fiscalStartMonth = number(doc, path, CompanySection, QStringLiteral("FiscalStartMonth"), 1);
    c.periods = number(doc, path, CompanySection, QStringLiteral("Periods"), 12);
    c.taxId = text(doc, CompanySection, QStringLiteral("TaxId"));

    // A missing or empty key leaves security on; only a written 0 turns it off.
    file.securityEnabled = number(doc, path, SecuritySection, QStringLiteral("Enabled"), 1) != 0;

    for (const IniDocument::Section& section : doc.sections()) {
        if (section.name.compare(FilesSection, Qt::CaseInsensitive) == 0) {
            // Codes that differ only in letter case share one slot, and the last one read stays.
            // fileFolder relies on the upper-case key.
            for (const IniDocument::Entry& e : section.entries)
                file.files[e.name.toUpper()] = e.value;
        } else if (section.name.startsWith(SectionPrefix, Qt::CaseInsensitive)) {
            // "Section 12" gives 12. A heading with the prefix but no number stops the load
            // instead of being passed over, unlike a section whose name matches none of the
            // branches.
            bool ok = false;
            const int n = section.name.mid(SectionPrefix.size()).trimmed().toInt(&ok);
            if (!ok)
                malformed(path, QStringLiteral("[%1] is not a section number").arg(section.name));
            for (const IniDocument::Entry& e : section.entries) {
                // itemOk stays false for a key that does not begin with "Item" as well as for a
                // bad number, so one test refuses "Text1", "Item", "Itemx" and "Item6" alike.
                bool itemOk = false;
                const int item = e.name.startsWith(QLatin1String("Item"), Qt::CaseInsensitive)
                    ? e.name.mid(4).toInt(&itemOk)
                    : -1;
                if (!itemOk || item < 0 || item > MaxCompanyItem)
                    malformed(
                        path, QStringLiteral("[%1] %2 is not an item 0 to 5").arg(section.name, e.name));
                file.sections[n][item]
                    = parseItem(path, QStringLiteral("[%1] %2").arg(section.name, e.name), e.value);
            }
        } else if (section.name.startsWith(UserPrefix, Qt::CaseInsensitive)) {
            HostUser user;
            // The id is trimmed here and in addUser, because findUser trims only the id it is
            // asked for, not the stored one.
            user.id = section.name.mid(UserPrefix.size()).trimmed();
            if (user.id.isEmpty())
                malformed(path, QStringLiteral("a user section has no user id"));
            for (const IniDocument::Entry& e : section.entries) {
                // Every key of a user section other than the credential is taken as a module code,
                // so a stray key must still hold a list of numbers or the load fails.
                if (e.name.compare(CredentialKey, Qt::CaseInsensitive) == 0)
                    user.credentialHash = e.value;
                else
                    user.options[e.name.toUpper()]
                        = parseOptions(path, QStringLiteral("[%1] %2").arg(section.name, e.name), e.value);
            }
            file.users.push_back(std::move(user));
        }
    }
    return file;
}

// Builds a new document from the fields alone, so anything else the old file held is not carried
// over. formatItem may throw while the document is being filled, which is before the disk is
// touched, so a text that does not fit leaves the old file as it was.
void HostCompanyFile::save(const QString& companyFolder) const
{
    IniDocument doc;
    doc.setValue(CompanySection, QStringLiteral("Name"), company.name);
    doc.setValue(CompanySection, QStringLiteral("Address1"), company.address1);
    doc.setValue(CompanySection, QStringLiteral("Address2"), company.address2);
    doc.setValue(CompanySection, QStringLiteral("City"), company.city);
    doc.setValue(CompanySection, QStringLiteral("State"), company.state);
    doc.setValue(CompanySection, QStringLiteral("Zip"), company.zip);
    doc.setValue(CompanySection, QStringLiteral("Phone"), company.phone);
    doc.setValue(
        CompanySection, QStringLiteral("FiscalStartMonth"), QString::number(company.fiscalStartMonth));
    doc.setValue(CompanySection, QStringLiteral("Periods"), QString::number(company.periods));
    doc.setValue(CompanySection, QStringLiteral("TaxId"), company.taxId);
    for (const auto& [code, folder] : files)
        doc.setValue(FilesSection, code, folder);
    for (const auto& [section, items] : sections)
        for (const auto& [index, item] : items)
            doc.setValue(SectionPrefix + QString::number(section),
                QStringLiteral("Item") + QString::number(index), formatItem(item, section, index));
    doc.setValue(SecuritySection, QStringLiteral("Enabled"),
        securityEnabled ? QStringLiteral("1") : QStringLiteral("0"));
    for (const HostUser& user : users) {
        const QString section = UserPrefix + user.id;
        doc.setValue(section, CredentialKey, user.credentialHash);
        for (const auto& [module, options] : user.options) {
            QStringList numbers;
            for (int option : options)
                numbers << QString::number(option);
            // An empty option list is written as an empty value, which parseOptions reads back as
            // an empty list.
            doc.setValue(section, module, numbers.join(u','));
        }
    }
    QDir().mkpath(companyFolder);
    doc.save(filePath(companyFolder));
}

// An absent code and a code with a blank folder give the same answer, nullopt. For "jcm" with
// "JCM=Data/Jobs" below company folder "/srv/acme" the result is "/srv/acme/Data/Jobs".
std::optional<QString> HostCompanyFile::fileFolder(const QString& code, const QString& companyFolder) const
{
    const auto it = files.find(code.trimmed().toUpper());
    if (it == files.end() || it->second.trimmed().isEmpty())
        return std::nullopt;
    const QString folder = Paths::NativePath(it->second.trimmed());
    const QString absolute = QDir::isAbsolutePath(folder) ? folder : Paths::JoinPath(companyFolder, folder);
    // Resolves "." and ".." and drops a trailing separator; HostCore::fileDef counts on that when
    // it appends its own.
    return QDir::cleanPath(QDir(absolute).absolutePath());
}

// The pointer leads into the map, so it must not be kept once the item is removed or the object
// replaced; HostCore uses it only while holding its lock.
const HostSectionItem* HostCompanyFile::sectionItem(int section, int item) const
{
    const auto s = sections.find(section);
    if (s == sections.end())
        return nullptr;
    const auto i = s->second.find(item);
    return i == s->second.end() ? nullptr : &i->second;
}

// Returns the first match in file order. The pointer leads into the users vector, so a later
// addUser may leave it dangling.
const HostUser* HostCompanyFile::findUser(const QString& userId) const
{
    const QString id = userId.trimmed();
    for (const HostUser& user : users)
        if (user.id.compare(id, Qt::CaseInsensitive) == 0)
            return &user;
    return nullptr;
}

HostUser& HostCompanyFile::addUser(const QString& userId)
{
    const QString id = userId.trimmed();
    // The id becomes part of a "[User ID]" heading, where a "]" or a line break would end the
    // heading early and the user could not be read back.
    if (id.isEmpty() || id.contains(u']') || id.contains(u'=') || id.contains(u'\n'))
        throw Exception(QStringLiteral("\"%1\" cannot be a host user id.").arg(userId));
    // findUser ignores case, so "Ann" is refused when "ANN" exists.
    if (findUser(id) != nullptr)
        throw Exception(QStringLiteral("The host user %1 exists already.").arg(userId));
    HostUser user;
    user.id = id;
    users.push_back(std::move(user));
    // The reference holds until the next addUser, which may move the vector; set the credential
    // and options before adding another user.
    return users.back();
}

// A module the user has no entry for allows nothing. The security switch is not looked at here;
// HostCore::optionAllowed tests it first.
bool HostCompanyFile::userMayUse(const HostUser& user, const QString& module, int option)
{
    const auto it = user.options.find(module.trimmed().toUpper());
    return it != user.options.end()
        && std::find(it->second.begin(), it->second.end(), option) != it->second.end();
}
