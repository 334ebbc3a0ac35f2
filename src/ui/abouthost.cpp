#include "ui/abouthost.h"

namespace tunvaro {

AboutHost::AboutHost(const QIcon &icon)
    : m_icon(icon)
{
}

AboutHost::~AboutHost()
{
    delete m_form.data();
}

Form2 *AboutHost::show()
{
    // A closed window is only waiting for its deletion: it counts as gone.
    if (m_form && m_form->isHidden())
        m_form.clear();
    if (!m_form) {
        m_form = new Form2(m_icon);
        m_form->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_form->show();
    m_form->raise();
    m_form->activateWindow();
    return m_form;
}

} // namespace tunvaro
