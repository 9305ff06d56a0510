/*
 * Turns the positional command line into named fields, then derives the start-up mode and both
 * titles from the mode word. The titles are worked out on each call, so they follow the mode field
 * if it changes.
 */
#include "shell/StartupArguments.h"

StartupArguments StartupArguments::fromCommandLine(const QStringList& arguments)
{
    StartupArguments result;
    // value() gives an empty string for a position past the end, so a short command line needs no
    // length check.
    result.mode = arguments.value(2);
    result.splashText = arguments.value(3);
    result.hostUserId = arguments.value(4);
    result.credential = arguments.value(5);
    result.importKind = arguments.value(6);
    result.importFile = arguments.value(7);
    result.importDataRoot = arguments.value(8);
    return result;
}

StartupMode StartupArguments::startupMode() const
{
    if (mode.compare(QLatin1String("po"), Qt::CaseInsensitive) == 0)
        return StartupMode::Purchasing;
    if (mode.compare(QLatin1String("iv"), Qt::CaseInsensitive) == 0)
        return StartupMode::Inventory;
    if (mode.compare(QLatin1String("bo"), Qt::CaseInsensitive) == 0)
        return StartupMode::ImportOnly;
    return StartupMode::Other;
}

QString StartupArguments::applicationTitle() const
{
    return startupMode() == StartupMode::Inventory ? QStringLiteral("Inventory")
                                                   : QStringLiteral("Purchasing");
}

QString StartupArguments::splashTitle() const
{
    // The two titles fall back differently: for "bo" the application title is Purchasing but the
    // splash title is Inventory.
    return startupMode() == StartupMode::Purchasing ? QStringLiteral("Purchasing")
                                                    : QStringLiteral("Inventory");
}
