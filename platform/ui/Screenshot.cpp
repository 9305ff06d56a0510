/*
 * Renders a widget to a PNG file, either at a given path or in the folder named by an environment
 * variable.
 */
#include "platform/ui/Screenshot.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include "platform/core/Errors.h"

void SaveWindowImage(QWidget& window, const QString& pngPath)
{
    if (!window.isVisible())
        window.show();
    // Let pending layout and paint requests settle before the picture is taken.
    QApplication::processEvents();
    const QPixmap picture = window.grab();
    // An image that came out empty and a file that could not be written raise the same exception.
    if (picture.isNull() || !picture.save(pngPath, "PNG"))
        throw Exception(QStringLiteral("Cannot create file %1").arg(pngPath));
}

QString CaptureForReview(QWidget& window, const QString& name)
{
    const QString folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return QString();
    // The result is not checked here; if the folder is still missing, the save below fails and
    // throws.
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    SaveWindowImage(window, path);
    return path;
}
