/*
 * Keeps registry keys as sections of an INI file and their values as entries, with one file per
 * root. Reads look at the current document of the root's shared store, while edits go through
 * change, which runs them inside the store's update. An open key is just a remembered path that
 * relative keys and value names refer to. Opening it read-only makes value writes throw until a
 * key is opened for writing or the key is closed.
 */
#include "platform/settings/Registry.h"

#include <QDir>
#include <QHash>
#include <QMutex>
#include <QStandardPaths>

#include <memory>

#include "platform/settings/IniStore.h"

// Values are stored typed ("s:" text, "i:" integer) with backslash escapes, so
// a string that looks like a number stays a string and line breaks survive.
namespace {

// Backslashes are doubled so that a typed backslash followed by "n" stays distinct from a line
// break: the first is stored as "\\n", the second as "\n".
QString escape(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

QString unescape(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash takes the next character with it, so the second half of a doubled one cannot
        // start an escape of its own. One at the very end has no partner and is kept.
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text[++i];
            out += next == QLatin1Char('n') ? QLatin1Char('\n') : next == QLatin1Char('r') ? QLatin1Char('\r') : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

QString normalizeKey(const QString& key)
{
    QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (QString& p : parts)
        p = p.trimmed();
    parts.removeAll(QString());
    return parts.join(QLatin1Char('\\'));
}

bool isSameOrBelow(const QString& section, const QString& key)
{
    if (key.isEmpty())
        return true;
    // The added backslash keeps "Software\Quorvel2" from counting as below "Software\Quorvel".
    return section.compare(key, Qt::CaseInsensitive) == 0
        || section.startsWith(key + QLatin1Char('\\'), Qt::CaseInsensitive);
}

// Never destroyed: a static's destructor may still read or write a setting
// at the process's end.
IniStore& storeFor(RegistryRoot root)
{
    static auto& mutex = *new QMutex;
    static auto& stores = *new QHash<QString, std::shared_ptr<IniStore>>;
    const QString path = TRegistry::storePath(root);
    // The lock covers finding or creating the map entry. The store itself lives behind a pointer,
    // so the returned reference stays valid when the map grows.
    QMutexLocker locker(&mutex);
    auto& slot = stores[path];
    if (!slot)
        slot = std::make_shared<IniStore>(path);
    return *slot;
}

}

QString TRegistry::storePath(RegistryRoot root)
{
    if (root == RegistryRoot::LocalMachine) {
        const QString overridden = qEnvironmentVariable("QZ_MACHINE_REGISTRY");
        return overridden.isEmpty() ? QStringLiteral("/etc/xdg/Quorvel/machine-registry.ini") : overridden;
    }
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/Quorvel/registry.ini");
}

TRegistry::TRegistry(RegistryRoot root) : root_(root) { }

QString TRegistry::resolve(const QString& key) const
{
    // With "Software" open, "Quorvel" means "Software\Quorvel" and "\Quorvel" means "Quorvel". An
    // empty key means the open key itself.
    if (key.startsWith(QLatin1Char('\\')) || currentPath_.isEmpty())
        return normalizeKey(key);
    return normalizeKey(currentPath_ + QLatin1Char('\\') + key);
}

void TRegistry::requireWritable() const
{
    if (readOnly_)
        throw ERegistryException(QStringLiteral("The registry key %1 is open read-only.").arg(currentPath_));
}

// A key also exists when only a deeper one has a section: "[Software\Quorvel\Dialogs]" is enough
// for "Software". The root (an empty path) exists even in an empty file.
bool TRegistry::KeyExists(const QString& key) const
{
    const QString path = resolve(key);
    if (path.isEmpty())
        return true;
    for (const IniDocument::Section& s : storeFor(root_).document().sections())
        if (isSameOrBelow(s.name, path))
            return true;
    return false;
}

bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    const QString path = resolve(key);
    // The path is already resolved; the leading backslash stops KeyExists from resolving it
    // against the open key a second time.
    if (!KeyExists(QLatin1Char('\\') + path)) {
        if (!canCreate)
            return false;
        change([&](IniDocument& doc) {
            doc.ensureSection(path);
            return true;
        });
    }
    // Set only after the key was found or created, so a refusal or an exception leaves the
    // previously open key as it was.
    currentPath_ = path;
    readOnly_ = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString& key)
{
    const QString path = resolve(key);
    if (!KeyExists(QLatin1Char('\\') + path))
        return false;
    currentPath_ = path;
    readOnly_ = true;
    return true;
}

void TRegistry::CloseKey()
{
    currentPath_.clear();
    readOnly_ = false;
}

bool TRegistry::DeleteKey(const QString& key)
{
    const QString path = resolve(key);
    // An empty path is the root, which would match every section, so it is refused.
    if (path.isEmpty())
        return false;
    bool removed = false;
    change([&](IniDocument& doc) {
        const auto before = doc.sections().size();
        std::erase_if(doc.sections(), [&](const IniDocument::Section& s) { return isSameOrBelow(s.name, path); });
        removed = doc.sections().size() != before;
        // Returning false when no section matched tells the store not to write the file back.
        return removed;
    });
    return removed;
}

QStringList TRegistry::GetKeyNames() const
{
    QStringList names;
    const QString prefix = currentPath_.isEmpty() ? QString() : currentPath_ + QLatin1Char('\\');
    for (const IniDocument::Section& s : storeFor(root_).document().sections()) {
        // With "Software" open the prefix is "Software\", which leaves out the open key's own
        // section. "Software\Quorvel\Dialogs" then yields "Quorvel", listed once however many
        // sections lie below it, in the spelling met first.
        if (!s.name.startsWith(prefix, Qt::CaseInsensitive) || s.name.size() == prefix.size())
            continue;
        const QString child = s.name.mid(prefix.size()).section(QLatin1Char('\\'), 0, 0);
        if (!child.isEmpty() && !names.contains(child, Qt::CaseInsensitive))
            names << child;
    }
    return names;
}

QStringList TRegistry::GetValueNames() const
{
    QStringList names;
    if (const IniDocument::Section* s = storeFor(root_).document().findSection(currentPath_))
        for (const IniDocument::Entry& e : s->entries)
            names << e.name;
    return names;
}

bool TRegistry::ValueExists(const QString& name) const
{
    return storeFor(root_).document().value(currentPath_, name) != nullptr;
}

bool TRegistry::DeleteValue(const QString& name)
{
    requireWritable();
    bool removed = false;
    // The assignment's value serves twice: it tells the store whether to write and the caller
    // whether the value existed.
    change([&](IniDocument& doc) { return removed = doc.removeValue(currentPath_, name); });
    return removed;
}

QString TRegistry::ReadString(const QString& name) const
{
    const QString* raw = storeFor(root_).document().value(currentPath_, name);
    if (raw == nullptr)
        return {};
    // Only the first tag is removed, so the text "i:5", stored as "s:i:5", comes back whole. An
    // integer read as a string gives its digits.
    if (raw->startsWith(QLatin1String("s:")) || raw->startsWith(QLatin1String("i:")))
        return unescape(raw->mid(2));
    return unescape(*raw); // hand-written entries without a type are text
}

int TRegistry::ReadInteger(const QString& name) const
{
    const QString* raw = storeFor(root_).document().value(currentPath_, name);
    if (raw == nullptr)
        return 0;
    bool ok = false;
    // An untagged "12" is accepted as a number. "s:12" throws although its text is numeric, and so
    // does a number too large for an int.
    const int value = (raw->startsWith(QLatin1String("i:")) ? raw->mid(2) : *raw).toInt(&ok);
    if (!raw->startsWith(QLatin1String("s:")) && ok)
        return value;
    throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
}

bool TRegistry::ReadBool(const QString& name) const
{
    // Any integer other than 0 is true, and a missing value is false because ReadInteger gives 0
    // for it.
    return ReadInteger(name) != 0;
}

void TRegistry::WriteString(const QString& name, const QString& value)
{
    writeRaw(name, QStringLiteral("s:") + escape(value));
}

void TRegistry::WriteInteger(const QString& name, int value)
{
    writeRaw(name, QStringLiteral("i:") + QString::number(value));
}

void TRegistry::writeRaw(const QString& name, const QString& raw)
{
    requireWritable();
    change([&](IniDocument& doc) {
        doc.setValue(currentPath_, name, raw);
        return true;
    });
}

void TRegistry::change(const std::function<bool(IniDocument&)>& edit)
{
    try {
        storeFor(root_).update(edit);
    } catch (const ERegistryException&) {
        throw;
    } catch (const Exception& e) {
        throw ERegistryException(e.message());
    }
}

void TRegistry::WriteBool(const QString& name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}
