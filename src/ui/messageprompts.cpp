#include "ui/messageprompts.h"

#include <QMessageBox>

namespace tunvaro {

void MessagePrompts::message(QWidget *parent, const QString &text, const QString &title, Icon icon)
{
    const QMessageBox::Icon boxIcon = icon == Icon::Critical ? QMessageBox::Critical
        : icon == Icon::Information                          ? QMessageBox::Information
                                                             : QMessageBox::NoIcon;
    // The program's title; no display name is set (see identifyApplication).
    QMessageBox box(
        boxIcon, title.isEmpty() ? QStringLiteral("Tunvaro") : title, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace tunvaro
