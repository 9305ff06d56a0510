/*
 * Gives typed access to one INI file through an IniStore. Reads ask the store for its document on
 * each call, which is loaded again when the file's time or size has changed; writes and deletions
 * pass a change to the store's update, which applies it to a freshly loaded copy under a lock and
 * then saves it. Numbers and booleans are written as text through WriteString.
 */
#include "platform/settings/IniFile.h"

#include "platform/settings/IniStore.h"

TIniFile::TIniFile(const QString& fileName) : store_(std::make_unique<IniStore>(fileName)) { }

// Defined here because unique_ptr needs the complete IniStore to delete it, and the header only
// declares it.
TIniFile::~TIniFile() = default;

QString TIniFile::FileName() const
{
    return store_->path();
}

QString TIniFile::ReadString(const QString& section, const QString& ident, const QString& defaultValue) const
{
    const QString* v = store_->document().value(section, ident);
    // An entry that is present but empty gives its empty value, not the default. The string is
    // copied out because a later call may reload the document and leave v dangling.
    return v ? *v : defaultValue;
}

int TIniFile::ReadInteger(const QString& section, const QString& ident, int defaultValue) const
{
    const QString* v = store_->document().value(section, ident);
    if (v == nullptr)
        return defaultValue;
    bool ok = false;
    // "0x1F" is read as 1F in base 16, giving 31; "12abc" or a number beyond int clears ok and
    // gives the default.
    const int n = v->startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? v->mid(2).toInt(&ok, 16) : v->toInt(&ok);
    return ok ? n : defaultValue;
}

bool TIniFile::ReadBool(const QString& section, const QString& ident, bool defaultValue) const
{
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    store_->update([&](IniDocument& doc) {
        doc.setValue(section, ident, value);
        // true makes update save, even when the value is the same as before.
        return true;
    });
}

void TIniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString& section) const
{
    return store_->document().findSection(section) != nullptr;
}

bool TIniFile::ValueExists(const QString& section, const QString& ident) const
{
    return store_->document().value(section, ident) != nullptr;
}

QStringList TIniFile::ReadSections() const
{
    QStringList names;
    for (const IniDocument::Section& s : store_->document().sections())
        names << s.name;
    return names;
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    QStringList names;
    if (const IniDocument::Section* s = store_->document().findSection(section))
        for (const IniDocument::Entry& e : s->entries)
            names << e.name;
    return names;
}

QStringList TIniFile::ReadSectionValues(const QString& section) const
{
    QStringList lines;
    if (const IniDocument::Section* s = store_->document().findSection(section))
        for (const IniDocument::Entry& e : s->entries)
            lines << e.name + QLatin1Char('=') + e.value;
    return lines;
}

void TIniFile::EraseSection(const QString& section)
{
    // removeSection's result goes to update, so the settings file is not rewritten when there was
    // no such section.
    store_->update([&](IniDocument& doc) { return doc.removeSection(section); });
}

void TIniFile::DeleteKey(const QString& section, const QString& ident)
{
    store_->update([&](IniDocument& doc) { return doc.removeValue(section, ident); });
}
