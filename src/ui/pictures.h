#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace tunvaro {

// The player's artwork, drawn from the SVG files built into the program
// (":/play.svg", ...). name is the file name without ".svg".
QPixmap picture(const QString &name, int size);
QIcon pictureIcon(const QString &name);

} // namespace tunvaro
