/*
 * Builds text-only tool buttons; the bar becomes each button's parent and so deletes it.
 */
#include "data/forms/FormUtils.h"

#include <QToolBar>
#include <QToolButton>

QToolButton* AddTextToolButton(QToolBar& bar, const QString& text)
{
    auto* button = new QToolButton(&bar);
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar.addWidget(button);
    return button;
}
