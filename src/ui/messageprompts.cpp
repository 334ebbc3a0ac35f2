#include "ui/messageprompts.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace tunvaro {

void MessagePrompts::message(QWidget *parent, const QString &text, const QString &title, Icon icon)
{
    const QMessageBox::Icon boxIcon = icon == Icon::Critical ? QMessageBox::Critical
        : icon == Icon::Information                          ? QMessageBox::Information
                                                             : QMessageBox::NoIcon;
    QMessageBox box(boxIcon, title.isEmpty() ? QGuiApplication::applicationDisplayName() : title, text,
        QMessageBox::Ok, parent);
    box.exec();
}

} // namespace tunvaro
