#include "data/forms/FormUtils.h"

#include "platform/ui/RichText.h"

QString RichTextToPlain(const QString& richText) { return PlainTextOf(richText); }
