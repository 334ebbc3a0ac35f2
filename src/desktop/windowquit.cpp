/*
 * Makes a quit request close every modal box and then the window. quit installs an
 * application-wide event filter once, dismisses each visible modal top-level window other than the
 * form, and queues the form's close on the scheduler. From then on, the filter catches each box as
 * it is shown and dismisses it from the event loop.
 */
#include "desktop/windowquit.h"

#include "routines/scheduler.h"
#include "ui/form1.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>

namespace tunvaro {

WindowQuit::WindowQuit(Form1 &form, Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_form(form)
    , m_scheduler(scheduler)
{
}

WindowQuit::~WindowQuit()
{
    // The filter exists only once quit has run, so it is removed only then.
    if (m_quitting)
        qApp->removeEventFilter(this);
}

void WindowQuit::quit()
{
    if (!m_quitting) {
        m_quitting = true;
        qApp->installEventFilter(this);
    }
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && isBox(window))
            dismiss(window);
    }
    m_scheduler.run([this] { m_form.close(); });
}

bool WindowQuit::isBox(const QObject *object) const
{
    const auto *widget = qobject_cast<const QWidget *>(object);
    return widget && widget != &m_form && widget->isWindow() && widget->windowModality() != Qt::NonModal;
}

void WindowQuit::dismiss(QWidget *box)
{
    if (auto *dialog = qobject_cast<QDialog *>(box))
        dialog->reject();
    else
        box->close();
}

bool WindowQuit::eventFilter(QObject *watched, QEvent *event)
{
    // A box is shown before its event loop starts (QDialog::exec): closed
    // from the event loop, its own loop ends at once.
    if (event->type() == QEvent::Show && isBox(watched)) {
        QMetaObject::invokeMethod(
            this,
            [box = QPointer<QWidget>(static_cast<QWidget *>(watched))] {
                if (box && box->isVisible())
                    dismiss(box);
            },
            Qt::QueuedConnection);
    }
    // The Show event is never consumed; the box appears and is dismissed once the queued call
    // runs.
    return false;
}

} // namespace tunvaro
