#pragma once

#include "ui/form2.h"

#include <QIcon>
#include <QPointer>

namespace tunvaro {

// The main window's "About": at most one About window at a time, never
// modal. A closed window is deleted, so the next show() loads it afresh and
// its credits scroll from the start.
class AboutHost {
public:
    explicit AboutHost(const QIcon &icon = QIcon());
    ~AboutHost();
    AboutHost(const AboutHost &) = delete;
    AboutHost &operator=(const AboutHost &) = delete;

    // Opens a new About window, or brings the open one to the front without
    // touching its scroll. Returns the window shown.
    Form2 *show();
    // The open window, or nullptr.
    Form2 *window() const { return m_form; }

private:
    QIcon m_icon;
    QPointer<Form2> m_form;
};

} // namespace tunvaro
