#pragma once
// KQ.Ctl, the host company's control file in the company folder.
//
// A text file in INI form (docs/host-standin.md gives every key):
//   [Company]      name, address, phone, fiscal start month, periods, tax id
//   [Files]        folder of each ledger or file kind by its code ("JCM", "SMD",
//                  "TXT"); relative folders are below the company folder; a code
//                  that is absent has no folder of its own ("default")
//   [Section N]    "Item0" .. "Item5": the host's term and code format of
//                  section N, as "text|number|length|separator|flag|upper|width"
//   [Security]     "Enabled" 1 or 0
//   [User ID]      "Credential" (hashed, HostCredential) and one key per module
//                  ("AP", "JC", ...) listing the option numbers the user may use

#include <QString>

#include <map>
#include <optional>
#include <vector>

struct HostCompanyDetails {
    QString name;
    QString address1;
    QString address2;
    QString city;
    QString state;
    QString zip;
    QString phone;
    int fiscalStartMonth = 1;
    int periods = 12;
    QString taxId;
};

// One item of a host section: item 0 describes the section (the host's word for
// a thing, the upper-case flag of its codes), items 1 to 5 the segments of a code.
struct HostSectionItem {
    QString text;
    int number = 0; // item 0: segments in use; segment items: position
    int length = 0; // segment length
    QString separator; // one character after the segment, or empty
    int flag = 0; // segment items: 1 when the segment holds digits only
    bool upperCase = false; // item 0: codes of this kind are held in upper case
    int width = 0; // item 0: stored width of the code
};

struct HostUser {
    QString id;
    QString credentialHash; // HostCredential form; empty = no credential
    std::map<QString, std::vector<int>> options; // module code (upper case) -> allowed option numbers
};

class HostCompanyFile final {
public:
    HostCompanyDetails company;
    std::map<QString, QString> files; // code (upper case) -> folder as written
    std::map<int, std::map<int, HostSectionItem>> sections; // section -> item -> definition
    bool securityEnabled = true;
    std::vector<HostUser> users;

    // Reads companyFolder/KQ.Ctl (name found whatever its case).
    // Throws Exception naming the file when it is missing or a value is malformed.
    static HostCompanyFile load(const QString& companyFolder);

    // Writes companyFolder/KQ.Ctl atomically. Throws Exception when a text does
    // not fit the file (a "|" in a section text, a separator longer than one
    // character) or the file cannot be written.
    void save(const QString& companyFolder) const;

    // The folder of a file kind as an absolute native path (relative folders
    // resolved below companyFolder), without a trailing separator; nullopt when
    // the code has no folder of its own.
    std::optional<QString> fileFolder(const QString& code, const QString& companyFolder) const;

    // nullptr when absent. User ids compare case-insensitively.
    const HostSectionItem* sectionItem(int section, int item) const;
    const HostUser* findUser(const QString& userId) const;
    HostUser& addUser(const QString& userId);

    // Whether the user may use the option of that module.
    static bool userMayUse(const HostUser& user, const QString& module, int option);

    static QString filePath(const QString& companyFolder);
};
