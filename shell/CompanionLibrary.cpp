/*
 * Finds an optional shared library in the host's shared folder, loads it, calls one of its entry
 * points with plain C strings and unloads it when the call ends. The path lookup comes first, and
 * an empty path ends the call before anything is loaded. A failed load, a missing entry and an
 * unsupported number of arguments all leave as Exception.
 */
#include "shell/CompanionLibrary.h"

#include <vector>

#include <QFileInfo>
#include <QLibrary>

#include "data/FolderSettings.h"
#include "platform/core/Errors.h"
#include "shell/StartupChecks.h"

namespace {

using FourStrings = void (*)(const char*, const char*, const char*, const char*);
using SixStrings = void (*)(const char*, const char*, const char*, const char*, const char*, const char*);

// Unloads on every way out of the call.
class LoadedLibrary final {
public:
    explicit LoadedLibrary(const QString& path)
        : library_(path)
    {
    }
    ~LoadedLibrary()
    {
        if (library_.isLoaded())
            library_.unload();
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    QLibrary& operator*() { return library_; }
    QLibrary* operator->() { return &library_; }

private:
    QLibrary library_;
};

}

QString CompanionLibraryPath(const QString& library)
{
    const QString folder = HostSharedFolder.trimmed();
    if (folder.isEmpty())
        return {};
    const QString path = FileIn(folder, library);
    return QFileInfo(path).isFile() ? path : QString();
}

void CallCompanionEntry(const QString& library, const QString& entry, const QStringList& arguments)
{
    const QString path = CompanionLibraryPath(library);
    LoadedLibrary loaded(path);
    // The empty path is tested first, so load() is not tried without a file.
    if (path.isEmpty() || !loaded->load())
        throw Exception(QStringLiteral("Unable To load ") + library);
    QFunctionPointer function = loaded->resolve(entry.toLatin1().constData());
    if (function == nullptr)
        throw Exception(loaded->errorString());
    // Owns the converted bytes until the entry returns, because the pointers handed over point
    // into these arrays.
    std::vector<QByteArray> texts;
    for (const QString& argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    // The number of arguments alone picks the signature, so the caller must pass as many as the
    // entry really takes. Five, for example, reach the exception below.
    if (texts.size() == 4) {
        reinterpret_cast<FourStrings>(function)(
            texts[0].constData(), texts[1].constData(), texts[2].constData(), texts[3].constData());
    } else if (texts.size() == 6) {
        reinterpret_cast<SixStrings>(function)(texts[0].constData(), texts[1].constData(),
            texts[2].constData(), texts[3].constData(), texts[4].constData(), texts[5].constData());
    } else {
        throw Exception(QStringLiteral("A companion entry takes four or six arguments, not ")
            + QString::number(texts.size()));
    }
}
