#include "platform/ui/CommandKeys.h"

#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

void giveCommandKeys(QPushButton* button, const QKeySequence& keys) {
    QString caption = button->text();
    caption.remove(QLatin1Char(' '));
    button->setToolTip(caption + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) +
                       QLatin1Char(')'));
    // Owned by the button, so that it works in whichever window holds the button.
    auto* shortcut = new QShortcut(keys, button);
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        if (button->isVisible() && button->isEnabled())
            button->click();
    });
}
