// Linked into every benchmark (an interface object of the fixture), so
// that its settings live in a folder of its own from before main: the
// benchmarks point the data alias at their scratch folders, and benchmarks
// run side by side (as ctest runs them) would otherwise point one another's
// postings at the wrong folder, and a run would overwrite the user's own.

#include <cstdlib>
#include <stdexcept>

#include <QDir>
#include <QTemporaryDir>

namespace {

const struct OwnSettings {
    QTemporaryDir folder;
    OwnSettings()
    {
        if (!folder.isValid())
            throw std::runtime_error("the benchmark's own settings folder cannot be made");
        QDir(folder.path()).mkpath(QStringLiteral("config"));
        setenv("XDG_CONFIG_HOME", QDir(folder.path()).filePath(QStringLiteral("config")).toLocal8Bit().constData(), 1);
        setenv("QZ_MACHINE_REGISTRY",
            QDir(folder.path()).filePath(QStringLiteral("registry.ini")).toLocal8Bit().constData(), 1);
    }
} ownSettings;

}
