#include "data/forms/FormUtils.h"

#include <QToolBar>
#include <QToolButton>

#include "platform/ui/RichText.h"

QString RichTextToPlain(const QString& richText) { return PlainTextOf(richText); }

QToolButton* AddTextToolButton(QToolBar& bar, const QString& text)
{
    auto* button = new QToolButton(&bar);
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar.addWidget(button);
    return button;
}
