/*
 * Reads a screen's filter as description and pattern pairs and rebuilds each as a Qt entry, joined
 * with ";;".
 */
#include "platform/ui/FileFilter.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

QString descriptionWithoutPatterns(const QString& description)
{
    // Matches only a last, unnested pair of parentheses at the end: "Text (old) (*.txt)" becomes
    // "Text (old)".
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QString result = description;
    result.remove(trailingPatterns);
    return result.trimmed();
}

QStringList patternsOf(const QString& patternList)
{
    QStringList patterns;
    for (const QString& piece : patternList.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString pattern = piece.trimmed();
        if (pattern.isEmpty())
            continue;
        patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
    }
    return patterns;
}

}

QString qtFileFilter(const QString& filter)
{
    const QStringList pieces = filter.split(QLatin1Char('|'));
    QStringList entries;
    // An odd last piece has no partner and is tried as its own pattern: a trailing "*.txt" gives
    // "*.txt (*.txt)".
    for (qsizetype i = 0; i < pieces.size(); i += 2) {
        const QString description = pieces.at(i).trimmed();
        QStringList patterns = patternsOf(i + 1 < pieces.size() ? pieces.at(i + 1) : QString());
        if (patterns.isEmpty())
            patterns = patternsOf(description);
        if (patterns.isEmpty())
            continue;
        QString name = descriptionWithoutPatterns(description);
        // A blank description, or one that was only parentheses, is named by its patterns:
        // "|*.txt" gives "*.txt (*.txt)".
        if (name.isEmpty())
            name = patterns.join(QLatin1Char(' '));
        entries << name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}
