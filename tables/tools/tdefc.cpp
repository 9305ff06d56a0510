// tdefc: the table definition compiler, run by the build.
//
//   tdefc --output GENERATED.cpp --compiled A.tdef B.tdef ... [--dictionary C.tdef ...]
//
// Reads every definition file, checks it, and writes a C++ source that holds
// each definition in its binary form with its file name and keys (see
// tables/CompiledDefinitions.h). Every fault of every file is printed as
// "path:line: message" on stderr and the exit status is 1; nothing is written
// then, so a broken definition stops the build.

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include "platform/core/Errors.h"
#include "tables/DefinitionBinary.h"
#include "tables/DefinitionText.h"

namespace {

struct Source {
    TableDef def;
    QByteArray bytes;
};

// Octal escapes of three digits never run into the following character, which
// hexadecimal escapes would.
QByteArray byteLiteral(const QByteArray& bytes)
{
    QByteArray out = "\n    \"";
    int column = 0;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f && c != '"' && c != '\\' && c != '?') {
            out += c;
            column += 1;
        } else {
            out += '\\';
            out += char('0' + ((u >> 6) & 7));
            out += char('0' + ((u >> 3) & 7));
            out += char('0' + (u & 7));
            column += 4;
        }
        if (column >= 96) {
            out += "\"\n    \"";
            column = 0;
        }
    }
    out += '"';
    return out;
}

QByteArray cString(const QString& text)
{
    QByteArray out = "\"";
    for (const char c : text.toLatin1()) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

QByteArray emitGroup(const std::vector<Source>& sources, const QByteArray& prefix,
    const QByteArray& arrayName, const QByteArray& countName)
{
    QByteArray out;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const TableDef& def = sources[i].def;
        const QByteArray id = prefix + QByteArray::number(qulonglong(i));
        out += "static const char " + id + "_bytes[] =" + byteLiteral(sources[i].bytes) + ";\n";
        for (std::size_t k = 0; k < def.keys.size(); ++k) {
            out += "static const Segment " + id + "_key" + QByteArray::number(qulonglong(k)) + "[] = {";
            for (const KeySegment& s : def.keys[k].segments)
                out += " { " + cString(s.field) + ", " + (s.caseInsensitive ? "true" : "false") + ", "
                    + (s.descending ? "true" : "false") + " },";
            out += " };\n";
        }
        if (!def.keys.empty()) {
            out += "static const Key " + id + "_keys[] = {\n";
            for (std::size_t k = 0; k < def.keys.size(); ++k)
                out += "    { " + QByteArray::number(def.keys[k].number) + ", "
                    + (def.keys[k].unique ? "true" : "false") + ", " + id + "_key"
                    + QByteArray::number(qulonglong(k)) + ", "
                    + QByteArray::number(qulonglong(def.keys[k].segments.size())) + " },\n";
            out += "};\n";
        }
    }
    // An array of no elements is not valid C++; an empty group keeps one
    // unused entry and a count of 0.
    out += "const Definition " + arrayName + "[] = {\n";
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const TableDef& def = sources[i].def;
        const QByteArray id = prefix + QByteArray::number(qulonglong(i));
        out += "    { " + cString(def.name) + ", " + cString(def.fileName)
            + ", reinterpret_cast<const unsigned char*>(" + id + "_bytes), sizeof(" + id + "_bytes) - 1, "
            + (def.keys.empty() ? QByteArray("nullptr") : QByteArray(id + "_keys")) + ", "
            + QByteArray::number(qulonglong(def.keys.size())) + " },\n";
    }
    if (sources.empty())
        out += "    { \"\", \"\", nullptr, 0, nullptr, 0 },\n";
    out += "};\n";
    out += "const std::size_t " + countName + " = " + QByteArray::number(qulonglong(sources.size()))
        + ";\n\n";
    return out;
}

class Compiler final {
public:
    std::vector<Source> read(const QStringList& paths)
    {
        std::vector<Source> sources;
        for (const QString& path : paths) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                errors_ << QStringLiteral("%1:1: cannot read the file: %2").arg(path, file.errorString());
                continue;
            }
            try {
                TableDef def = tables::parseDefinitionText(path, file.readAll());
                const QString base = QFileInfo(path).completeBaseName();
                if (base != def.name)
                    errors_ << QStringLiteral("%1:1: the file defines %2; its name must be %2.tdef")
                                   .arg(path, def.name);
                if (names_.contains(def.name, Qt::CaseInsensitive))
                    errors_ << QStringLiteral("%1:1: definition %2 is defined twice").arg(path, def.name);
                names_ << def.name;
                QByteArray bytes = tables::encodeDefinition(def);
                sources.push_back({ std::move(def), std::move(bytes) });
            } catch (const Exception& e) {
                errors_ << e.message();
            }
        }
        std::sort(sources.begin(), sources.end(),
            [](const Source& a, const Source& b) { return a.def.name < b.def.name; });
        return sources;
    }

    const QStringList& errors() const { return errors_; }

private:
    QStringList errors_;
    QStringList names_;
};

int usage()
{
    std::fputs(
        "usage: tdefc --output FILE.cpp --compiled DEF.tdef ... [--dictionary DEF.tdef ...]\n", stderr);
    return 2;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString output;
    QStringList compiledPaths;
    QStringList dictionaryPaths;
    QStringList* list = nullptr;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--output") && i + 1 < args.size())
            output = args[++i];
        else if (args[i] == QLatin1String("--compiled"))
            list = &compiledPaths;
        else if (args[i] == QLatin1String("--dictionary"))
            list = &dictionaryPaths;
        else if (list && !args[i].startsWith(QLatin1String("--")))
            *list << args[i];
        else
            return usage();
    }
    if (output.isEmpty())
        return usage();

    Compiler compiler;
    const std::vector<Source> compiled = compiler.read(compiledPaths);
    const std::vector<Source> dictionary = compiler.read(dictionaryPaths);
    if (!compiler.errors().isEmpty()) {
        for (const QString& error : compiler.errors())
            std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }

    QByteArray text = "// Generated by tdefc from tables/defs and tables/dictionary. Do not edit.\n"
                      "#include \"tables/CompiledDefinitions.h\"\n\n"
                      "namespace tables::compiled {\n\n";
    text += emitGroup(compiled, "d", "definitions", "definitionCount");
    text += emitGroup(dictionary, "x", "dictionaryOnly", "dictionaryOnlyCount");
    text += "}\n";

    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        std::fprintf(stderr, "%s: cannot write: %s\n", output.toLocal8Bit().constData(),
            file.errorString().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
