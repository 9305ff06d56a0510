/*
 * Builds a push button and connects its click to the caller's step through guarded().
 */
#include "platform/ui/GuardedButton.h"

#include <QBoxLayout>
#include <QPushButton>

#include "platform/ui/GuardedStep.h"

QPushButton* AddGuardedButton(
    QBoxLayout& row, QWidget* owner, const QString& caption, const char* name, std::function<void()> step)
{
    auto* button = new QPushButton(caption, owner);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    // owner is the connection's context, so the step no longer runs once owner is destroyed.
    QObject::connect(button, &QPushButton::clicked, owner, [step = std::move(step)] { guarded(step); });
    row.addWidget(button);
    return button;
}
