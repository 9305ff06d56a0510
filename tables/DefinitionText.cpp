/*
 * Reads the text form of a table definition into a TableDef. A Reader takes the text line by line
 * and sends each line to the method for its kind: header, field or key. Faults are collected with
 * path and line number rather than thrown at once, and the definition is returned only if there
 * were none. The keys wait in a list until the fields are known, then are checked, sorted and
 * added.
 */
#include "tables/DefinitionText.h"

#include <algorithm>
#include <optional>

#include <QRegularExpression>
#include <QStringList>

#include "platform/core/Errors.h"

namespace tables {

namespace {

    // The binary form keeps one length byte per name and reads only the first 31
    // characters of a field name, so longer names would silently merge.
    constexpr int maxFieldNameLength = 31;
    constexpr int maxDefinitionNameLength = 19;

    struct StoredTypeName {
        const char* text;
        BtrieveType type;
    };

    // readField compares these without regard to case. The set of types equals the one
    // knownBtrieveType accepts in DefinitionBinary.cpp; a type added here alone could be written
    // in a text but not decoded from the binary form.
    constexpr StoredTypeName storedTypeNames[] = {
        { "STRING", BtrieveType::String },
        { "ZSTRING", BtrieveType::ZString },
        { "INTEGER", BtrieveType::Integer },
        { "FLOAT", BtrieveType::Float },
        { "DATE", BtrieveType::Date },
        { "TIME", BtrieveType::Time },
        { "DECIMAL", BtrieveType::Decimal },
        { "MONEY", BtrieveType::Money },
        { "LOGICAL", BtrieveType::Logical },
        { "NUMERIC", BtrieveType::Numeric },
        { "NOTE", BtrieveType::Note },
        { "UNSIGNED", BtrieveType::UnsignedBinary },
        { "AUTOINC", BtrieveType::AutoInc },
        { "BIT", BtrieveType::Bit },
    };

    // Logical types whose size is fixed (0: the stored length, for
    // floating-point numbers) and that need no size in the file.
    struct FixedLogicalType {
        // In lower case, because readLogical lowers the word from the file before comparing it.
        const char* text;
        LogicalType type;
        std::uint16_t subtype;
        std::uint16_t size;
    };

    // string, memo and autoinc are absent because readLogical deals with them before it searches
    // this table. float and money share one logical type and differ in the subtype.
    constexpr FixedLogicalType fixedLogicalTypes[] = {
        { "date", LogicalType::Date, LogicalSubtype::None, 4 },
        { "boolean", LogicalType::Boolean, LogicalSubtype::None, 4 },
        { "time", LogicalType::Time, LogicalSubtype::None, 4 },
        { "smallint", LogicalType::SmallInt, LogicalSubtype::None, 2 },
        { "integer", LogicalType::Integer, LogicalSubtype::None, 4 },
        { "byte", LogicalType::UnsignedSmall, LogicalSubtype::None, 1 },
        { "float", LogicalType::Float, LogicalSubtype::None, 0 },
        { "money", LogicalType::Float, LogicalSubtype::Money, 0 },
    };

    // Decides in readExtra whether a number of decimals other than 0 may be given.
    bool carriesDecimals(BtrieveType type)
    {
        return type == BtrieveType::Decimal || type == BtrieveType::Numeric || type == BtrieveType::Money
            || type == BtrieveType::Float;
    }

    // Holds the state of one text while it is read: the definition so far, the waiting keys and
    // the faults. An object serves for one read, since nothing is reset.
    class Reader final {
    public:
        explicit Reader(const QString& path)
            : path_(path)
        {
        }

        // Goes on after a fault, so that one run can report several. Text from # on is dropped
        // before the line is looked at, and trimming also removes the carriage return of a Windows
        // line end. Lines left empty still count in the line number.
        TableDef read(const QByteArray& text)
        {
            const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                line_ = i + 1;
                QString line = lines[i];
                const qsizetype hash = line.indexOf(QLatin1Char('#'));
                if (hash >= 0)
                    line.truncate(hash);
                line = line.trimmed();
                if (!line.isEmpty())
                    readLine(line);
            }
            // What is missing from the whole text belongs to no single line, so it is reported at
            // the last one.
            line_ = lines.size();
            if (!sawDefinition_)
                fail(QStringLiteral("missing header line \"definition NAME\""));
            if (!sawFile_)
                fail(QStringLiteral("missing header line \"file NAME\""));
            // Asked only when a name was read, as the message needs it.
            if (!def_.name.isEmpty() && def_.fields.empty())
                fail(QStringLiteral("definition %1 has no fields").arg(def_.name));
            resolveKeys();
            // Tested after resolveKeys, which can add faults of its own. The message holds one
            // fault per line.
            if (!errors_.isEmpty())
                throw Exception(errors_.join(QLatin1Char('\n')));
            return def_;
        }

    private:
        // Remembers where the key stood, because an unknown field name is discovered only after
        // the last line.
        struct PendingKey {
            int line = 0;
            KeyDef key;
        };

        // Records the fault and returns, unlike fail in the binary decoder. The calling method
        // must itself return or carry on with a substitute value.
        void fail(const QString& message) { failAt(line_, message); }
        void failAt(int line, const QString& message)
        {
            errors_ << QStringLiteral("%1:%2: %3").arg(path_).arg(line).arg(message);
        }

        void readLine(const QString& line)
        {
            // The bar is tested before the first word, so a line containing one is taken as a
            // field line whatever it begins with.
            if (line.contains(QLatin1Char('|'))) {
                readField(line);
                return;
            }
            // For "key 0 unique code" the word is "key" and the rest "0 unique code". Cutting by
            // the word's size works because the line comes trimmed.
            const QString word = line.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
            const QString rest = line.mid(word.size()).trimmed();
            if (word == QLatin1String("definition"))
                readDefinitionName(rest);
            else if (word == QLatin1String("file"))
                readFileName(rest);
            else if (word == QLatin1String("key"))
                readKey(rest);
            else
                fail(QStringLiteral("unrecognised line \"%1\"").arg(line));
        }

        // A repeated line is refused and the first name stays. A name that fails the checks is
        // stored all the same, which does no harm as the recorded fault keeps the definition from
        // being returned.
        void readDefinitionName(const QString& name)
        {
            if (sawDefinition_) {
                fail(QStringLiteral("second \"definition\" line"));
                return;
            }
            sawDefinition_ = true;
            static const QRegularExpression valid(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
            if (!valid.match(name).hasMatch())
                fail(QStringLiteral("definition name \"%1\" must be upper-case letters, digits and _")
                         .arg(name));
            else if (name.size() > maxDefinitionNameLength)
                fail(QStringLiteral("definition name \"%1\" is longer than %2 characters")
                         .arg(name)
                         .arg(maxDefinitionNameLength));
            def_.name = name;
        }

        // Folders are separated by a backslash, so PVData\master_GLM\GLM_r1.MKD is accepted while
        // a slash or a space is a fault.
        void readFileName(const QString& name)
        {
            if (sawFile_) {
                fail(QStringLiteral("second \"file\" line"));
                return;
            }
            sawFile_ = true;
            if (name.isEmpty() || name.contains(QLatin1Char(' ')) || name.contains(QLatin1Char('/')))
                fail(QStringLiteral("file name \"%1\" must be one word, folders separated by \\").arg(name));
            def_.fileName = name;
        }

        bool headerComplete()
        {
            if (sawDefinition_ && sawFile_)
                return true;
            fail(QStringLiteral(
                "missing header: \"definition NAME\" and \"file NAME\" must come before fields "
                "and keys"));
            // Report the missing header once, not on every following line.
            sawDefinition_ = sawFile_ = true;
            return false;
        }

        // Both limits are allowed values. A text that is no number, or lies outside them, is
        // recorded as a fault and gives nullopt; most callers then go on with 0, which is never
        // returned as a result because the fault makes read throw.
        std::optional<int> number(const QString& text, const QString& what, int minimum, int maximum)
        {
            bool ok = false;
            const int value = text.toInt(&ok);
            if (!ok || value < minimum || value > maximum) {
                fail(QStringLiteral("%1 \"%2\" is not a number from %3 to %4")
                         .arg(what, text)
                         .arg(minimum)
                         .arg(maximum));
                return std::nullopt;
            }
            return value;
        }

        void readField(const QString& line)
        {
            if (!headerComplete())
                return;
            // "1 | CODE | string 10 | STRING | 10 | | 0" splits into seven pieces, the empty one
            // being the extra column. With outer bars there are nine, and the empty first and last
            // are dropped. Dropping happens only above seven, so an empty column of a plain line
            // is kept and checked in its place.
            QStringList columns = line.split(QLatin1Char('|'));
            // Tolerate the outer bars of a table written as "| 1 | code | ... |".
            if (columns.size() > 7 && columns.front().trimmed().isEmpty())
                columns.removeFirst();
            if (columns.size() > 7 && columns.back().trimmed().isEmpty())
                columns.removeLast();
            if (columns.size() != 7) {
                fail(QStringLiteral(
                    "field line has %1 columns, expected 7 (no | name | logical | stored | length | "
                    "extra | offset)")
                         .arg(columns.size()));
                return;
            }
            // simplified also joins runs of inner spaces, so the columns can be compared and split
            // without regard to their alignment.
            QStringList c;
            for (const QString& column : columns)
                c << column.simplified();

            FieldDef field;
            // The expected number is stored whatever the line says, so the fields are numbered 1,
            // 2, 3 without a gap, as encodeDefinition requires.
            const int expected = int(def_.fields.size()) + 1;
            const std::optional<int> no = number(c[0], QStringLiteral("field number"), 1, 65535);
            if (no && *no != expected)
                fail(QStringLiteral("field number %1 out of order, expected %2").arg(*no).arg(expected));
            field.number = std::uint16_t(expected);

            // Checked before the field joins def_.fields; otherwise the search for duplicates
            // would find the field itself.
            field.name = c[1];
            readFieldName(field.name);

            std::optional<BtrieveType> stored;
            for (const StoredTypeName& s : storedTypeNames)
                if (c[3].compare(QLatin1String(s.text), Qt::CaseInsensitive) == 0)
                    stored = s.type;
            if (!stored)
                fail(QStringLiteral("unknown stored type \"%1\"").arg(c[3]));
            else
                field.btrieveType = *stored;

            const std::optional<int> length = number(c[4], QStringLiteral("length"), 1, 65535);
            const std::optional<int> offset = number(c[6], QStringLiteral("offset"), 0, 65535);
            // The sum is made in int and cannot wrap. Offset 65530 with length 5 ends at 65535 and
            // passes; with length 6 it is refused.
            if (length && offset && *length + *offset > 65535)
                fail(QStringLiteral("field %1 ends beyond byte 65535").arg(field.name));
            // Has to be set before readLogical, which derives the logical size of autoinc, float
            // and money from the stored length.
            field.length = std::uint16_t(length.value_or(0));
            field.offset = std::uint16_t(offset.value_or(0));

            readLogical(c[2], field);
            // The meaning of the extra column depends on the stored type, so it is left unread
            // when that type is unknown.
            if (stored)
                readExtra(c[5], field);
            // A field with a fault is added too, so that the following numbers still fit and keys
            // naming it are not reported as well.
            def_.fields.push_back(field);
        }

        // The pattern also rules out an empty name and one starting with a digit. Names differing
        // only in case count as the same: Code after CODE is a duplicate.
        void readFieldName(const QString& name)
        {
            static const QRegularExpression valid(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*$"));
            if (!valid.match(name).hasMatch())
                fail(QStringLiteral("field name \"%1\" must be letters, digits, _ and $").arg(name));
            else if (name.size() > maxFieldNameLength)
                fail(QStringLiteral("field name \"%1\" is longer than %2 characters")
                         .arg(name)
                         .arg(maxFieldNameLength));
            for (const FieldDef& f : def_.fields)
                if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                    fail(QStringLiteral("field name \"%1\" used twice").arg(name));
        }

        // The logical size is fixed by the logical type, except for strings and
        // memos (their stated size) and floating-point numbers (the stored length).
        void readLogical(const QString& text, FieldDef& field)
        {
            const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // value(0) gives an empty string for an empty column, which then ends in the
            // unknown-type message instead of an access outside the list.
            const QString type = words.value(0).toLower();
            const bool sized = type == QLatin1String("string") || type == QLatin1String("memo");
            // string and memo take exactly one size, other types none: "string 10" and "date"
            // pass, "string" and "date 4" do not.
            if (words.size() != (sized ? 2 : 1)) {
                fail(sized ? QStringLiteral("logical type \"%1\" needs one size, as in \"%2 10\"")
                                 .arg(text, type)
                           : QStringLiteral("unknown logical type \"%1\"").arg(text));
                return;
            }
            if (sized) {
                const std::optional<int> size = number(words[1], type + QStringLiteral(" size"), 1, 65535);
                field.size = std::uint16_t(size.value_or(0));
                field.logicalType = type == QLatin1String("string") ? LogicalType::String : LogicalType::Memo;
                // The subtype is set for memos only; a string keeps the one FieldDef starts with.
                if (field.logicalType == LogicalType::Memo)
                    field.subtype = LogicalSubtype::Memo;
                return;
            }
            if (type == QLatin1String("autoinc")) {
                // A two-byte counter is a small integer that counts itself.
                const bool small = field.length == 2;
                field.logicalType = small ? LogicalType::SmallInt : LogicalType::Integer;
                field.size = small ? 2 : 4;
                field.subtype = LogicalSubtype::AutoInc;
                return;
            }
            for (const FixedLogicalType& fixed : fixedLogicalTypes) {
                if (type == QLatin1String(fixed.text)) {
                    field.logicalType = fixed.type;
                    field.subtype = fixed.subtype;
                    // A fixed size wins; 0 in the table means the stored length, so a float stored
                    // in 8 bytes gets logical size 8, while a date gets 4 whatever its stored
                    // length.
                    field.size = fixed.size != 0 ? fixed.size : field.length;
                    return;
                }
            }
            fail(QStringLiteral("unknown logical type \"%1\"").arg(text));
        }

        // Fills decimalsOrBit, which holds a bit mask for BIT fields and the number of decimals
        // for others. An empty column is fine except for BIT, where the mask is required.
        void readExtra(const QString& text, FieldDef& field)
        {
            const bool bit = field.btrieveType == BtrieveType::Bit;
            if (text.isEmpty()) {
                if (bit)
                    fail(QStringLiteral("BIT field %1 needs \"mask N\" in the extra column").arg(field.name));
                return;
            }
            if (text.startsWith(QLatin1String("mask"))) {
                if (!bit) {
                    fail(QStringLiteral("\"%1\" is only for BIT fields").arg(text));
                    return;
                }
                // "mask 4" leaves "4" after the first four characters. A single bit has nothing in
                // common with the number below it: 4 & 3 is 0 and passes, 6 & 5 is 4 and is
                // refused.
                const std::optional<int> mask = number(text.mid(4).trimmed(), QStringLiteral("mask"), 1, 128);
                if (mask && (*mask & (*mask - 1)) != 0)
                    fail(QStringLiteral("mask %1 is not a single bit (1, 2, 4 ... 128)").arg(*mask));
                field.decimalsOrBit = std::uint16_t(mask.value_or(0));
                return;
            }
            if (bit) {
                fail(QStringLiteral("BIT field %1 needs \"mask N\", not \"%2\"").arg(field.name, text));
                return;
            }
            // A plain 0 is accepted for any stored type but BIT, since it says the same as an
            // empty column.
            if (!carriesDecimals(field.btrieveType) && text != QLatin1String("0")) {
                fail(QStringLiteral("decimals \"%1\" given for a field stored without decimals").arg(text));
                return;
            }
            field.decimalsOrBit = std::uint16_t(number(text, QStringLiteral("decimals"), 0, 30).value_or(0));
        }

        // Takes "0 unique code name:desc": the number, whether values may repeat, then one or more
        // segments. The field names are only noted here; resolveKeys looks them up.
        void readKey(const QString& text)
        {
            if (!headerComplete())
                return;
            const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.size() < 3) {
                fail(QStringLiteral("key line needs \"key N unique|duplicates field ...\""));
                return;
            }
            PendingKey pending;
            pending.line = line_;
            pending.key.number = number(words[0], QStringLiteral("key number"), 0, 118).value_or(0);
            if (words[1] == QLatin1String("unique"))
                pending.key.unique = true;
            else if (words[1] != QLatin1String("duplicates"))
                fail(QStringLiteral("key %1: \"%2\" must be unique or duplicates").arg(words[0], words[1]));
            // A segment is a field name with options after colons, so "name:cs:desc" is the field
            // name, case-sensitive and descending. Without options the defaults of KeySegment
            // hold.
            for (const QString& word : words.mid(2)) {
                QStringList parts = word.split(QLatin1Char(':'));
                KeySegment segment;
                segment.field = parts.takeFirst();
                for (const QString& flag : parts) {
                    if (flag == QLatin1String("cs"))
                        segment.caseInsensitive = false;
                    else if (flag == QLatin1String("desc"))
                        segment.descending = true;
                    else
                        fail(QStringLiteral("key segment \"%1\": unknown option \"%2\" (cs or desc)")
                                 .arg(word, flag));
                }
                pending.key.segments.push_back(segment);
            }
            // Compared with the earlier keys before this one is added, so it does not meet itself.
            for (const PendingKey& k : keys_)
                if (k.key.number == pending.key.number)
                    fail(QStringLiteral("key %1 defined twice").arg(pending.key.number));
            keys_.push_back(pending);
        }

        // Keys may stand before or after the fields they name; they are checked
        // once all fields are known.
        void resolveKeys()
        {
            for (PendingKey& pending : keys_) {
                for (KeySegment& segment : pending.key.segments) {
                    // On success the segment takes the spelling of the field line, so key and
                    // field carry the identical name. A failure is reported at the line of the
                    // key, since line_ already stands at the end of the text.
                    const FieldDef* field = def_.findField(segment.field);
                    if (!field)
                        failAt(pending.line,
                            QStringLiteral("key %1 names unknown field \"%2\"")
                                .arg(pending.key.number)
                                .arg(segment.field));
                    else
                        segment.field = field->name;
                }
            }
            // The finished definition lists its keys by ascending number, whatever their order in
            // the text.
            std::sort(keys_.begin(), keys_.end(),
                [](const PendingKey& a, const PendingKey& b) { return a.key.number < b.key.number; });
            for (const PendingKey& pending : keys_)
                def_.keys.push_back(pending.key);
        }

        QString path_;
        // Counted from 1, for the messages of fail.
        int line_ = 0;
        bool sawDefinition_ = false;
        bool sawFile_ = false;
        TableDef def_;
        std::vector<PendingKey> keys_;
        // A single entry is enough to make read throw instead of returning def_.
        QStringList errors_;
    };

}

// path is used only in the messages; the text comes from the caller and no file is opened here.
TableDef parseDefinitionText(const QString& path, const QByteArray& text) { return Reader(path).read(text); }

}
