#include "ui/optionshost.h"

#include <QLineEdit>

namespace tunvaro {

OptionsHost::OptionsHost(Prompts &prompts, QObject *parent)
    : QObject(parent)
    , m_prompts(prompts)
{
}

OptionsHost::~OptionsHost()
{
    delete m_form.data();
}

Form3 &OptionsHost::options()
{
    if (!m_form) {
        m_form = new Form3(m_prompts);
        connect(m_form, &Form3::closeClicked, this, &OptionsHost::groupValuesChosen);
        connect(m_form, &Form3::discarded, this, &OptionsHost::discard);
    }
    return *m_form;
}

void OptionsHost::show(const QString &quanti, const QString &tempo)
{
    Form3 &form = options();
    form.opzQuanti->setText(quanti);
    form.opzTempo->setText(tempo);
    form.show();
    form.raise();
    form.activateWindow();
}

void OptionsHost::discard()
{
    // The window is still inside its close event: forget it at once, so the
    // next read gets a fresh one, but delete it only when control is back in
    // the event loop.
    Form3 *old = m_form.data();
    m_form.clear();
    if (old) {
        old->disconnect(this);
        old->deleteLater();
    }
}

} // namespace tunvaro
