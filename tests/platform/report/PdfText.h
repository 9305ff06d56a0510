#pragma once
// The text of a PDF file as poppler's pdftotext extracts it, keeping the
// layout, for tests that check what a report printed.

#include <QProcess>
#include <QString>

namespace testsupport {

inline QString pdfText(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("pdftotext failed: ") + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

}
