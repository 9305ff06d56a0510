#pragma once
// INI files with the Windows profile semantics the program relies on (PO.ini,
// KQ.INI, KQWIN.INI): sections and keys case-insensitive, reads of a missing or
// unreadable value give the caller's default, every write goes to disk at once.

#include <QString>
#include <QStringList>

#include <memory>

class IniStore;

class TIniFile final {
public:
    explicit TIniFile(const QString& fileName);
    ~TIniFile();

    QString FileName() const;

    QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const;
    // The default when the value is missing or not a whole number
    // (decimal, or hexadecimal with a "0x" prefix).
    int ReadInteger(const QString& section, const QString& ident, int defaultValue) const;
    // "0" is false, any other number true; the default when missing or not a number.
    bool ReadBool(const QString& section, const QString& ident, bool defaultValue) const;

    // Writes throw Exception naming the file when it cannot be written.
    void WriteString(const QString& section, const QString& ident, const QString& value);
    void WriteInteger(const QString& section, const QString& ident, int value);
    void WriteBool(const QString& section, const QString& ident, bool value);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& ident) const;
    QStringList ReadSections() const;
    // Key names of a section, in file order.
    QStringList ReadSection(const QString& section) const;
    // "key=value" lines of a section, in file order.
    QStringList ReadSectionValues(const QString& section) const;
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& ident);

private:
    std::unique_ptr<IniStore> store_;
};
