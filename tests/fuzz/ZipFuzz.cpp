// Zip archives: read in memory (the spreadsheet packages) and extracted into
// a folder (backups and the empty-data template). The target is a folder of
// its own inside a scratch folder, so a write outside it would show.

#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/zip/Zip.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    fuzz::refusalsAllowed([&] {
        const zip::ZipReader reader(input, QStringLiteral("fuzz.zip"));
        for (const QString& name : reader.entryNames())
            fuzz::refusalsAllowed([&] { reader.read(name, qint64(1) << 20); });
    });

    QTemporaryDir scratch;
    if (!scratch.isValid())
        std::abort();
    const QString archive = scratch.filePath(QStringLiteral("fuzz.zip"));
    QFile file(archive);
    if (!file.open(QIODevice::WriteOnly) || file.write(input) != input.size())
        std::abort();
    file.close();
    zip::ExtractOptions options;
    options.maxExpandedSize = qint64(16) << 20;
    fuzz::refusalsAllowed(
        [&] { zip::extractAll(archive, scratch.filePath(QStringLiteral("target")), options); });
    // Nothing but the archive and the target may be in the scratch folder.
    if (QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() > 2)
        std::abort();
    return 0;
}
