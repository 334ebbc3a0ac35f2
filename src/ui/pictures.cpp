#include "ui/pictures.h"

#include <QPainter>
#include <QSvgRenderer>

// The artwork lives in a static library, whose resources are registered
// by hand, once.
static void initAssets()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(assets);
        return true;
    }();
    Q_UNUSED(done);
}

namespace tunvaro {

QPixmap picture(const QString &name, int size)
{
    initAssets();
    QSvgRenderer renderer(QStringLiteral(":/%1.svg").arg(name));
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

QIcon pictureIcon(const QString &name)
{
    QIcon icon;
    for (int size : { 16, 24, 32, 48, 64 })
        icon.addPixmap(picture(name, size));
    return icon;
}

} // namespace tunvaro
