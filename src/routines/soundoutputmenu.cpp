/*
 * Keeps the Sound Output menu's checked item in line with the choice read from configPath at
 * start, the watch's listings, the device giving up an output, and the user's picks. keptRead and
 * listed each record their part and call follow, which rebuilds only until both are in; after
 * that, outputOnListing settles the output in use. apply then rebuilds the menu, tells the device
 * of a change and reports a fallback. choose writes each pick through a writer where a newer pick
 * replaces one still waiting.
 */
#include "routines/soundoutputmenu.h"

#include "routines/offthread.h"
#include "ui/form1.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace tunvaro {

SoundOutputMenu::SoundOutputMenu(Form1 &form, QString configPath)
    : m_form(form)
    , m_path(std::move(configPath))
{
    m_group = new QActionGroup(m_form.mSoundOut);
    m_group->setExclusive(true);
    rebuild();
    // The outputs are looked for once the menu is opened.
    QObject::connect(m_form.mSoundOut, &QMenu::aboutToShow, &m_context, [this] {
        if (SoundOutputWatch *watch = m_form.device().soundOutputWatch())
            watch->want();
    });
    runOffThread(
        &m_context, CancelToken(),
        [path = m_path](const CancelToken &) { return readSoundOutputFile(path).value; },
        [this](const QString &kept) { keptRead(kept); });
}

SoundOutputMenu::~SoundOutputMenu() = default;

void SoundOutputMenu::keptRead(const QString &kept)
{
    // A choice made meanwhile stands.
    if (m_kept)
        return;
    m_kept = kept;
    m_waiting = kept;
    // An output kept from an earlier run is looked for at once.
    if (!kept.isEmpty()) {
        if (SoundOutputWatch *watch = m_form.device().soundOutputWatch())
            watch->want();
    }
    follow();
}

void SoundOutputMenu::listed(const QList<SoundOutput> &present, quint64 serial)
{
    // m_serial starts at 0, so a listing of serial 0 is never taken, and a repeated serial is
    // dropped.
    if (serial <= m_serial)
        return;
    m_serial = serial;
    m_present = present;
    follow();
}

void SoundOutputMenu::follow()
{
    if (!m_kept || !m_present) {
        rebuild();
        return;
    }
    apply(outputOnListing(m_waiting, m_inUse, *m_present), true);
}

void SoundOutputMenu::apply(const OutputAfterListing &after, bool tellDevice)
{
    const bool changed = tellDevice && after.inUse != m_inUse;
    m_inUse = after.inUse;
    // Once the kept output is in use it is no longer awaited.
    if (!m_inUse.isEmpty() && m_inUse == m_waiting)
        m_waiting.clear();
    rebuild();
    if (changed)
        m_form.device().setSoundOutput(m_inUse);
    if (after.fellBack)
        m_form.prompts().message(&m_form,
            QStringLiteral(
                "The sound output in use is no longer there: playing goes on at the automatic output."),
            QStringLiteral("Sound Output"), Prompts::Icon::Information);
}

void SoundOutputMenu::gaveUp(const QString &id)
{
    if (id.isEmpty() || id != m_inUse)
        return;
    // tellDevice is false because the device already plays at its own choice, so only the menu and
    // the message follow.
    apply(OutputAfterListing { QString(), true }, false);
}

void SoundOutputMenu::choose(const QString &id)
{
    if (id == m_inUse) {
        // Picking the checked item again still rebuilds, so the check marks match m_inUse.
        rebuild();
        return;
    }
    m_inUse = id;
    // With m_kept set, a kept choice read later gives way to this pick.
    m_kept = id;
    m_waiting.clear();
    rebuild();
    m_form.device().setSoundOutput(id);
    if (m_path.isEmpty())
        return;
    // A choice asked to be written before a newer one is dropped.
    m_writer.write([path = m_path, id] { return writeSoundOutputFile(path, id); }, [](const QString &) {});
}

void SoundOutputMenu::rebuild()
{
    QMenu *menu = m_form.mSoundOut;
    for (QAction *a : m_group->actions()) {
        m_group->removeAction(a);
        menu->removeAction(a);
        // Deleted later because choose, and so rebuild, runs from one of these actions' triggered
        // handlers.
        a->deleteLater();
    }
    const auto add = [this, menu](const QString &text, const QString &id) {
        QAction *a = menu->addAction(text);
        a->setCheckable(true);
        a->setChecked(id == m_inUse);
        a->setData(id);
        m_group->addAction(a);
        QObject::connect(a, &QAction::triggered, &m_context, [this, id] { choose(id); });
    };
    // The empty id is checked whenever m_inUse is empty.
    add(QStringLiteral("Automatic"), QString());
    for (const SoundOutput &output : m_present.value_or(QList<SoundOutput>()))
        add(output.name, output.id);
}

} // namespace tunvaro
