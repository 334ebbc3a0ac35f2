#include "desktop/windowdrops.h"

#include "core/pathbounds.h"
#include "desktop/arrivals.h"
#include "desktop/openrequests.h"
#include "ui/form1.h"

#include <QApplication>
#include <QDropEvent>
#include <QFrame>
#include <QMimeData>
#include <QUrl>

namespace tunvaro {

namespace {

const char *const FolderPanelProperty = "tunvaroFolderPanel";

} // namespace

WindowDrops::WindowDrops(Form1 &form, OpenRequests &requests, QObject *parent)
    : QObject(parent)
    , m_form(form)
    , m_requests(requests)
{
    for (QWidget *area : m_form.dropAreas(false))
        watch(area, false);
    for (QWidget *area : m_form.dropAreas(true))
        watch(area, true);
    // The window watches drops on Frame3 from the application's filter; a
    // filter installed later runs first, so ours sees such a drop before the
    // window's does, and leaves it to the window's rule afterwards.
    qApp->installEventFilter(this);
}

WindowDrops::~WindowDrops()
{
    qApp->removeEventFilter(this);
}

void WindowDrops::watch(QWidget *target, bool folderPanel)
{
    target->setAcceptDrops(true);
    target->setProperty(FolderPanelProperty, folderPanel);
    m_targets.insert(target);
}

bool WindowDrops::carriesLocalFiles(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return false;
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl &u) { return u.isLocalFile(); });
}

bool WindowDrops::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        || !m_targets.contains(watched))
        return false;
    switch (type) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        if (!carriesLocalFiles(drag->mimeData()))
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!carriesLocalFiles(drop->mimeData()))
            return false;
        drop->acceptProposedAction();
        const bool folderPanel = watched->property(FolderPanelProperty).toBool();
        // On Frame3 the window's own filter runs next and applies its rule.
        const bool windowRuleRuns = watched == m_form.Frame3;
        dropped(drop->mimeData(), folderPanel, windowRuleRuns);
        return !windowRuleRuns;
    }
    default: break;
    }
    return false;
}

void WindowDrops::dropped(const QMimeData *data, bool folderPanel, bool windowRuleRuns)
{
    if (folderPanel && !windowRuleRuns)
        m_form.Frame3_DragDrop();
    // A file of another computer, or one whose address names no path here,
    // is refused at once; the rest is checked on a worker.
    m_requests.openUrls(data->urls(), MaxPlaylistEntries);
}

} // namespace tunvaro
