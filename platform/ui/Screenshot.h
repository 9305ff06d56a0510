#pragma once
// Pictures of windows without a display: a window is rendered offscreen into a
// PNG file, so that its look can be checked on a build machine.
//
// Every GUI test may call CaptureForReview on the windows it builds; nothing
// is written unless the environment variable QZ_SCREENSHOT_DIR names a folder,
// so a developer runs e.g.
//     QZ_SCREENSHOT_DIR=/tmp/shots ctest -R forms
// and looks at the pictures.

#include <QString>

class QWidget;

// Renders window (shown first when it is hidden, laid out at its current size)
// into pngPath. Throws Exception when the file cannot be written.
void SaveWindowImage(QWidget& window, const QString& pngPath);

// With QZ_SCREENSHOT_DIR set: SaveWindowImage into that folder (created when
// missing) as name + ".png" and returns the path. Otherwise returns an empty
// string and renders nothing.
QString CaptureForReview(QWidget& window, const QString& name);
