#include "data/forms/FormUtils.h"

#include "platform/core/Errors.h"
#include "platform/os/DesktopLauncher.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RichText.h"

QString RichTextToPlain(const QString& richText) { return PlainTextOf(richText); }

void SendMailTo(const QString& address, const QString& subject, const QStringList& lines)
{
    try {
        desktopLauncher().openMailTo(address, subject, lines.join(QStringLiteral("\r\n")));
    } catch (const Exception&) {
        // The launcher's own text names a program the user never chose; the
        // screens have always said this instead.
        dialogs().showMessage(QStringLiteral("Auto method failed."));
    }
}
