/*
 * Decodes the definitions built into the program once and answers lookups by name from the result.
 * The functions all reach the data through catalogue(), so whichever runs first pays for the
 * decoding and receives its exceptions. The pointers and references handed out lead into that one
 * static object, so callers may keep them but must not free them.
 */
#include "tables/TableDefinitions.h"

#include <QHash>

#include "platform/core/Errors.h"
#include "platform/db/TableDefRegistry.h"
#include "tables/CompiledDefinitions.h"
#include "tables/DefinitionBinary.h"

namespace tables {

namespace {

    TableDef decodeCompiled(const compiled::Definition& c)
    {
        TableDef def
            = decodeDefinition(QByteArrayView(reinterpret_cast<const char*>(c.bytes), qsizetype(c.size)));
        // The name is held inside the bytes and again beside them. The index is built from the
        // decoded one, so the two must agree exactly, letter case included.
        if (def.name != QLatin1String(c.name))
            throw Exception(QStringLiteral("Table definition %1 is stored under the name %2")
                                .arg(def.name, QLatin1String(c.name)));
        def.fileName = QString::fromLatin1(c.fileName);
        for (std::size_t k = 0; k < c.keyCount; ++k) {
            KeyDef key;
            key.number = c.keys[k].number;
            key.unique = c.keys[k].unique;
            for (std::size_t s = 0; s < c.keys[k].segmentCount; ++s) {
                const compiled::Segment& segment = c.keys[k].segments[s];
                key.segments.push_back(
                    { QString::fromLatin1(segment.field), segment.caseInsensitive, segment.descending });
            }
            def.keys.push_back(std::move(key));
        }
        return def;
    }

    struct Catalogue {
        std::vector<TableDef> compiled;
        std::vector<TableDef> dictionaryOnly;
        // Holds positions in `compiled`, not pointers, because that vector may reallocate while it
        // is being filled. Dictionary-only layouts are left out, which keeps findDefinition from
        // returning them.
        QHash<QString, std::size_t> byUpperName;
    };

    const Catalogue& catalogue()
    {
        // If decoding throws, the static stays uninitialised and the next call starts over.
        static const Catalogue instance = [] {
            Catalogue c;
            for (std::size_t i = 0; i < compiled::definitionCount; ++i) {
                c.compiled.push_back(decodeCompiled(compiled::definitions[i]));
                c.byUpperName.insert(c.compiled.back().name.toUpper(), i);
            }
            for (std::size_t i = 0; i < compiled::dictionaryOnlyCount; ++i)
                c.dictionaryOnly.push_back(decodeCompiled(compiled::dictionaryOnly[i]));
            return c;
        }();
        return instance;
    }

}

const std::vector<TableDef>& compiledDefinitions() { return catalogue().compiled; }

const TableDef* findDefinition(const QString& name)
{
    const Catalogue& c = catalogue();
    const auto it = c.byUpperName.constFind(name.toUpper());
    return it == c.byUpperName.constEnd() ? nullptr : &c.compiled[*it];
}

QStringList definitionNames()
{
    QStringList names;
    for (const TableDef& def : catalogue().compiled)
        names << def.name;
    return names;
}

const std::vector<TableDef>& dictionaryOnlyDefinitions() { return catalogue().dictionaryOnly; }

}

void InstallTableDefinitions()
{
    // Decodes now, so that a bad definition throws here and not at the first table lookup.
    tables::catalogue();
    TableDefRegistry::install([](const QString& name) { return tables::findDefinition(name); });
}
