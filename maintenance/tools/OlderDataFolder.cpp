/*
 * Builds a data folder in earlier layouts and fills it from a current one. CreateOlderDataFolder
 * derives the older definitions from the current ones, creates the empty files and writes db.ver;
 * CopyIntoOlderFolder then copies the records by field name. It has to run second, because it
 * skips files the older folder lacks. The renames made in the layouts and those undone while
 * copying must agree, or a renamed field or file stays empty.
 */
#include "maintenance/tools/OlderDataFolder.h"

#include <algorithm>

#include <QDir>
#include <QFile>

#include "platform/core/Errors.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "tables/DataFolderFiles.h"
#include "tables/TableDefinitions.h"

namespace olderdata {

namespace {

    // Describes a field placed behind the existing ones but does not add it. In a table of 12
    // fields whose recordExtent() is 200 it gets number 13 and offset 200. The field's size is
    // left at its default, so a caller that needs one sets it.
    FieldDef AppendedField(
        const TableDef& def, const QString& name, LogicalType logical, BtrieveType stored, int length)
    {
        FieldDef field;
        field.number = std::uint16_t(def.fields.size() + 1);
        field.name = name;
        field.logicalType = logical;
        field.btrieveType = stored;
        field.offset = std::uint16_t(def.recordExtent());
        field.length = std::uint16_t(length);
        return field;
    }

    // Closes the gap a removed field leaves: without the third of five, fields 4 and 5 become 3
    // and 4. Offsets are not touched, so the remaining fields keep their places in the record.
    void Renumber(TableDef& def)
    {
        for (std::size_t i = 0; i < def.fields.size(); ++i)
            def.fields[i].number = std::uint16_t(i + 1);
    }

    // Works on a copy, so the current definition stays as it is. A table without a case here comes
    // back unchanged, as do POVAR and POVARDET when their numbers stay text.
    TableDef OlderLayout(const TableDef& current, bool textChangeOrderNumbers)
    {
        TableDef def = current;
        const QString name = def.name.toUpper();
        if ((name == QLatin1String("POVAR") || name == QLatin1String("POVARDET"))
            && !textChangeOrderNumbers) {
            for (FieldDef& field : def.fields)
                if (field.name == QLatin1String("povarno")) {
                    // Type, size and length have to change together. The offset stays, so the
                    // fields behind povarno do not move.
                    field.logicalType = LogicalType::Integer;
                    field.btrieveType = BtrieveType::Integer;
                    field.size = 0;
                    field.length = 4;
                }
        } else if (name == QLatin1String("PODETAIL")) {
            def.fields.push_back(AppendedField(
                def, QStringLiteral("oldcostflag"), LogicalType::Boolean, BtrieveType::Logical, 1));
        } else if (name == QLatin1String("ITMMASTR")) {
            def.fields.erase(
                std::remove_if(def.fields.begin(), def.fields.end(),
                    [](const FieldDef& field) { return field.name == QLatin1String("binlocation"); }),
                def.fields.end());
            Renumber(def);
            for (FieldDef& field : def.fields)
                if (field.name == QLatin1String("class"))
                    field.name = QStringLiteral("category");
            // Keys refer to fields by name, so they must follow the rename or they would point at
            // a field that is gone.
            for (KeyDef& key : def.keys)
                for (KeySegment& segment : key.segments)
                    if (segment.field.compare(QLatin1String("class"), Qt::CaseInsensitive) == 0)
                        segment.field = QStringLiteral("category");
        }
        return def;
    }

    QString OlderName(const QString& currentName)
    {
        return currentName.compare(QLatin1String("ICCLASS"), Qt::CaseInsensitive) == 0
            ? QStringLiteral("ICCAT")
            : currentName;
    }

}

void CreateOlderDataFolder(const QString& folder, const QString& version, bool textChangeOrderNumbers)
{
    InstallTableDefinitions();
    QDir().mkpath(folder);
    std::vector<TableDef> layouts;
    for (const TableDef* def : tables::dataFolderLayouts()) {
        // ICCAT has a definition of its own, so it is taken from there rather than derived from
        // ICCLASS.
        if (def->name.compare(QLatin1String("ICCLASS"), Qt::CaseInsensitive) == 0)
            layouts.push_back(*tables::findDefinition(QStringLiteral("ICCAT")));
        else
            layouts.push_back(OlderLayout(*def, textChangeOrderNumbers));
    }
    TableDef notes;
    notes.name = QStringLiteral("OLDNOTES");
    notes.fileName = QStringLiteral("OLDNOTES.DAT");
    notes.fields.push_back(
        AppendedField(notes, QStringLiteral("note"), LogicalType::String, BtrieveType::String, 40));
    notes.fields.back().size = 40;
    layouts.push_back(notes);
    // Pointers are taken only when layouts is complete: a later push_back could move its elements
    // and leave them dangling.
    std::vector<const TableDef*> pointers;
    for (const TableDef& def : layouts)
        pointers.push_back(&def);
    DatabaseFolder::CreateMissingFiles(folder, pointers);
    QFile versionFile(QDir(folder).filePath(QStringLiteral("db.ver")));
    if (!versionFile.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || versionFile.write((version + QLatin1Char('\n')).toUtf8()) < 0)
        throw Exception(QStringLiteral("Cannot write ") + versionFile.fileName());
}

qint64 CopyIntoOlderFolder(const QString& source, const QString& older)
{
    TtbDatabase from;
    from.SetDirectory(source);
    TtbDatabase to;
    to.SetDirectory(older);
    qint64 copied = 0;
    for (const QString& name : DatabaseFolder::FileNames(source)) {
        if (!DatabaseFolder::FileExists(older, OlderName(name)))
            continue;
        TtbTable reader(&from);
        reader.SetTableName(name);
        reader.Open();
        TtbTable writer(&to);
        writer.SetTableName(OlderName(name));
        writer.Open();
        // One transaction per file: when a later file fails, the files committed before it keep
        // their records.
        TransactionGuard transaction(to);
        for (reader.First(); !reader.Eof(); reader.Next()) {
            writer.Append();
            // Goes by the older file's fields. A source field it lacks, such as binlocation, is
            // dropped, and one the source lacks, such as oldcostflag, is left unset.
            for (int i = 0; i < writer.FieldCount(); ++i) {
                TField& field = writer.Fields(i);
                QString sourceName = field.FieldName();
                if (sourceName == QLatin1String("category"))
                    sourceName = QStringLiteral("class");
                TField* value = reader.FindField(sourceName);
                if (value == nullptr || value->IsNull())
                    continue;
                // Text such as " 12 " becomes 12; text that is no whole number becomes 0, because
                // toInt() returns 0 when it fails.
                if (sourceName == QLatin1String("povarno") && field.DataType() == TFieldType::ftInteger)
                    field.SetAsInteger(value->AsString().trimmed().toInt());
                else
                    field.SetValue(value->Value());
            }
            writer.Post();
            ++copied;
        }
        transaction.Commit();
    }
    return copied;
}

}
