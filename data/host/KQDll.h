#pragma once
// The host core library (libkqxcore.so), loaded by path at run time with its
// five C functions resolved by name, and the wrappers the bridge uses. Only
// the host bridge and, through it, the ledger modules call the library.

#include <QLibrary>
#include <QString>

#include "host/HostCompanyFile.h"

// One item of a host section: item 0 describes the section (its word for the
// thing and whether codes are held in upper case), items 1-5 the segments of
// a code.
struct HostSectionRecord {
    QString text;
    int segmentLength = 0;
    QString separator; // one character, empty for none
    bool upperCase = false;
};

class HostLibrary final {
public:
    // Loads the library at libraryPath and resolves its five functions.
    // Throws Exception naming the library when it cannot be loaded or lacks a
    // function.
    explicit HostLibrary(const QString& libraryPath);
    ~HostLibrary();
    HostLibrary(const HostLibrary&) = delete;
    HostLibrary& operator=(const HostLibrary&) = delete;

    // True when the library accepted the data root and the host user.
    bool InitHostLibrary(const QString& dataRoot, const QString& hostUserId, const QString& credential);
    // The company record's texts (name, address lines, city, state, zip,
    // phone); false when the library does not give it.
    bool ReadHostCompany(HostCompanyDetails& company);
    // The folder of a file kind ("JCM", "SMD", "PRN", ...), at most 255
    // characters; the word "default" when the library has none or fails.
    QString HostFileDefinition(const QString& fileCode);
    QString HostLedgerFolder(const QString& ledgerCode) { return HostFileDefinition(ledgerCode); }
    // Item item of section section; an empty item when the library has none.
    HostSectionRecord HostSectionItemOf(int section, int item);
    // The text of item 0 of section (at most 26 characters).
    QString HostSectionText(int section) { return HostSectionItemOf(section, 0).text; }
    // True when the host user may use option of module ("AP", "JC"). The host
    // is always asked: it answers "allowed" itself where its security is off.
    bool OptionAllowed(const QString& module, int option);

private:
    using InitializeFn = int (*)(const char*, const char*, const char*);
    using ControlDefFn = int (*)(char*);
    using FileDefFn = int (*)(const char*, char*);
    using SectionDefFn = int (*)(int, int, char*);
    using OptionAllowedFn = int (*)(const char*, int);

    QLibrary library_;
    InitializeFn initialize_ = nullptr;
    ControlDefFn controlDef_ = nullptr;
    FileDefFn fileDef_ = nullptr;
    SectionDefFn sectionDef_ = nullptr;
    OptionAllowedFn optionAllowed_ = nullptr;
};

// The folder answered for code, or companyFolder when the host says "default".
QString LedgerBaseFolder(HostLibrary& host, const QString& code, const QString& companyFolder);

// Whether baseFolder (ends with a separator) holds the ledger directory
// "PVData/" + directory, whatever the letter case of its names on disk.
bool LedgerDirectoryExists(const QString& baseFolder, const QString& directory);
