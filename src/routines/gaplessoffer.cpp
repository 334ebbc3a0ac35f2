#include "routines/gaplessoffer.h"

#include "core/entries.h"
#include "core/folderregistry.h"
#include "core/trackdetails.h"
#include "core/transitions.h"
#include "routines/deviceroutines.h"
#include "ui/controls.h"
#include "ui/form1.h"

#include <QAction>

namespace tunvaro {

namespace {

// The song of playlist entry index as one path (a cue track's tells its
// track), or an empty path when its folder is no longer listed.
QString songPath(const Form1 &form, int index)
{
    const Entry &entry = form.playlist.at(index);
    const QString folder = form.folders.registry().folderOf(entry);
    // Hidden files count as absent, as the device routine takes them.
    if (folder.isEmpty() || entry.name.startsWith(QLatin1Char('.')))
        return {};
    return SongPathOf(folder, entry);
}

} // namespace

GaplessOffer::GaplessOffer(Form1 &form, DeviceRoutines &device)
    : m_form(form)
    , m_device(device)
{
}

void GaplessOffer::sync()
{
    const PlayerState &st = m_form.state;
    const TransportControls &c = st.Controls;
    // While a file plays, the entry the clock would go on to: the next in
    // the order of play.
    int index = -1;
    QString path;
    // Nothing while Stop After This Song says playing stops at this file's end.
    if (st.PlayMode && c.showsPause && c.clock && st.PauseState != PauseMode::Paused && !st.FileMissing) {
        index = m_form.order.next(st.CurrentIndex, m_form.playlist.count(), true);
        if (FileEndOutcomeTo(index, st.StopAfter) != AtFileEnd::PlayNext)
            index = -1;
    }
    if (index >= 0) {
        path = songPath(m_form, index);
        if (path.isEmpty())
            index = -1;
    }
    if (index == m_offeredIndex && path == m_offeredPath)
        return;
    // The device is offered the sound file, and a track's part of it.
    bool offered = false;
    if (path.isEmpty()) {
        offered = m_device.OfferNext(QString());
    } else {
        const Entry &entry = m_form.playlist.at(index);
        offered
            = m_device.OfferNext(m_form.folders.registry().folderOf(entry) + entry.name, entry.track.get());
    }
    if (offered) {
        m_offeredIndex = index;
        m_offeredPath = path;
        return;
    }
    // Refused (the usual close and open will do), or too late to change:
    // then the device keeps the earlier offer, and the clock checks it
    // against the playlist when the device goes on.
    if (!path.isEmpty() && m_device.OfferNext(QString())) {
        m_offeredIndex = -1;
        m_offeredPath.clear();
    }
}

void GaplessOffer::opened()
{
    m_offeredIndex = -1;
    m_offeredPath.clear();
    m_chainsSeen = 0;
}

GaplessOffer::WentOn GaplessOffer::look()
{
    const int chains = m_device.ChainedCount();
    if (chains <= m_chainsSeen)
        return WentOn::No;
    m_chainsSeen = chains;
    const PlayerState &st = m_form.state;
    const int next = m_form.order.next(st.CurrentIndex, m_form.playlist.count(), true);
    const bool asOffered = next >= 0 && next == m_offeredIndex && songPath(m_form, next) == m_offeredPath;
    m_offeredIndex = -1;
    m_offeredPath.clear();
    // Should the playlist have changed after the device took the offer, the
    // entry the clock picks is played the usual way.
    return asOffered ? WentOn::AsOffered : WentOn::Elsewhere;
}

} // namespace tunvaro
