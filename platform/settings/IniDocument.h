#pragma once
// The text form shared by INI files and the registry store: sections of
// "name=value" lines. Section and value names compare case-insensitively and
// keep the case they were first written in; order is kept so a file written
// back looks like the one read.
//
// Parsing never fails: a line that is neither a section header, a comment nor
// "name=value" is skipped, so a damaged file is read as far as it is valid.

#include <QString>
#include <QStringList>

#include <vector>

class IniDocument final {
public:
    struct Entry {
        QString name;
        QString value;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };

    // Parses text. Values are trimmed; one pair of surrounding double quotes
    // is removed, as the Windows profile functions do.
    static IniDocument parse(const QString& text);
    QString serialize() const;

    // Loads a file; a missing or unreadable file gives an empty document.
    // Throws Exception naming the file when a link, a pipe or another file
    // that is no regular file of its own stands under the name
    // (platform/os/LinkSafeFiles).
    static IniDocument load(const QString& path);
    // Writes the whole document atomically (temporary file, then rename).
    // Throws Exception naming the file when it cannot be written.
    void save(const QString& path) const;

    const Section* findSection(const QString& section) const;
    Section& ensureSection(const QString& section);
    bool removeSection(const QString& section);
    const std::vector<Section>& sections() const { return sections_; }
    std::vector<Section>& sections() { return sections_; }

    // nullptr when the section or the name is absent.
    const QString* value(const QString& section, const QString& name) const;
    void setValue(const QString& section, const QString& name, const QString& value);
    bool removeValue(const QString& section, const QString& name);

private:
    std::vector<Section> sections_;
};
