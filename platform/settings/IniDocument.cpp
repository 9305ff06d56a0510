/*
 * Holds settings as an ordered list of sections with name and value pairs, and turns them to and
 * from text and files. load reads a file and hands its text to parse; save writes what serialize
 * returns. Lookups ignore letter case and walk the lists from the front, so the first match
 * counts. Pointers and references handed out point into the document's own vectors and can be
 * relied on only until these change.
 */
#include "platform/settings/IniDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/core/Errors.h"
#include "platform/os/LinkSafeFiles.h"

static bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

IniDocument IniDocument::parse(const QString& text)
{
    IniDocument doc;
    Section* current = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Trimming also takes off the carriage return that splitting CR LF text at line feeds
        // leaves behind.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // Covers both a header without a closing bracket (-1) and an empty one, "[]" (1).
            if (close <= 1) {
                current = nullptr; // a damaged header: its lines belong to no section
                continue;
            }
            // A repeated header continues the section already there. ensureSection may grow the
            // vector and move its sections, so current has to be taken anew from each call.
            current = &doc.ensureSection(line.mid(1, close - 1).trimmed());
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without "=", with nothing before it, or outside a section are dropped. Only the
        // first "=" splits: "a=b=c" gives the name a and the value b=c.
        if (eq <= 0 || current == nullptr)
            continue;
        const QString name = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        // The length check keeps a lone quote from counting as both ends of a pair.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        bool replaced = false;
        for (Entry& e : current->entries)
            if (sameName(e.name, name)) {
                // Windows reads the first of duplicate names; keep that one.
                replaced = true;
                break;
            }
        // With "Key=1" followed by "key=2" the second line is dropped and Key stays 1.
        if (!replaced)
            current->entries.push_back({ name, value });
    }
    return doc;
}

// Writes only what sections_ holds: comments and skipped lines are not stored by parse and so do
// not come back.
QString IniDocument::serialize() const
{
    QString out;
    for (const Section& s : sections_) {
        out += QLatin1Char('[') + s.name + QLatin1String("]\n");
        for (const Entry& e : s.entries)
            out += e.name + QLatin1Char('=') + e.value + QLatin1Char('\n');
        out += QLatin1Char('\n');
    }
    return out;
}

IniDocument IniDocument::load(const QString& path)
{
    QByteArray bytes;
    const QString failure = ReadFileWhole(path, bytes);
    // A link, a pipe or a hard link under the name is refused and named,
    // never read through nor waited on; a file that is missing or cannot be
    // read is an empty document, as ever.
    if (failure == LinkRefusal() || failure.startsWith(NotPlainFileRefusal()))
        throw Exception(QStringLiteral("Cannot read the settings file %1: %2").arg(path, failure));
    return failure.isEmpty() ? parse(QString::fromUtf8(bytes)) : IniDocument();
}

void IniDocument::save(const QString& path) const
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Cannot create the settings folder %1.").arg(folder));
    const QString failure = SaveFileWhole(path, serialize().toUtf8());
    if (!failure.isEmpty())
        throw Exception(QStringLiteral("Cannot write the settings file %1: %2").arg(path, failure));
}

const IniDocument::Section* IniDocument::findSection(const QString& section) const
{
    for (const Section& s : sections_)
        if (sameName(s.name, section))
            return &s;
    return nullptr;
}

IniDocument::Section& IniDocument::ensureSection(const QString& section)
{
    for (Section& s : sections_)
        if (sameName(s.name, section))
            return s;
    sections_.push_back({ section, {} });
    return sections_.back();
}

bool IniDocument::removeSection(const QString& section)
{
    const auto before = sections_.size();
    std::erase_if(sections_, [&](const Section& s) { return sameName(s.name, section); });
    return sections_.size() != before;
}

const QString* IniDocument::value(const QString& section, const QString& name) const
{
    const Section* s = findSection(section);
    if (s == nullptr)
        return nullptr;
    for (const Entry& e : s->entries)
        if (sameName(e.name, name))
            return &e.value;
    return nullptr;
}

void IniDocument::setValue(const QString& section, const QString& name, const QString& value)
{
    Section& s = ensureSection(section);
    for (Entry& e : s.entries)
        if (sameName(e.name, name)) {
            // An existing entry keeps its place and the spelling of its name; only its value
            // changes.
            e.value = value;
            return;
        }
    s.entries.push_back({ name, value });
}

bool IniDocument::removeValue(const QString& section, const QString& name)
{
    for (Section& s : sections_)
        if (sameName(s.name, section)) {
            // The section stays even when its last entry goes. The result tells a caller whether
            // there is anything to save.
            const auto before = s.entries.size();
            std::erase_if(s.entries, [&](const Entry& e) { return sameName(e.name, name); });
            return s.entries.size() != before;
        }
    return false;
}
