#include "playback/enginewarmup.h"

#include "playback/playbackpipeline.h"

#include <QEvent>
#include <QObject>
#include <QTimer>

namespace tunvaro {

namespace {

// Watches the window for its first paint, then goes away.
class FirstPaint final : public QObject {
public:
    explicit FirstPaint(QObject *window)
        : QObject(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Runs once the paint and whatever came with it are done.
            QTimer::singleShot(0, [] { PlaybackPipeline::warmUp(); });
            deleteLater();
        }
        return false;
    }
};

} // namespace

void warmUpEngineOnceShown(QObject *window)
{
    new FirstPaint(window);
}

} // namespace tunvaro
