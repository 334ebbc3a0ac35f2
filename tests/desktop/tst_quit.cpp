// A media client's Quit (a signal to end comes to the same Quit) ends the
// player whatever message box is open: the box is closed and the window
// closes as the user's close does. The boxes are real QMessageBoxes in the
// offscreen platform; a watchdog closes each after 5 s and tells, so no test
// can block on one.
#include "desktop/mediaplayer.h"
#include "desktoprig.h"
#include "ui/form1.h"

#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

constexpr int WatchdogMs = 5000;

// Shows a real box as the window's prompts do (modal, with its own event
// loop) and returns once it was closed; true when the watchdog closed it.
bool runBox(QWidget *parent)
{
    QMessageBox box(
        QMessageBox::Critical, QStringLiteral("Tunvaro"), QStringLiteral("A box"), QMessageBox::Ok, parent);
    bool timedOut = false;
    QTimer::singleShot(WatchdogMs, &box, [&box, &timedOut] {
        timedOut = true;
        box.done(QMessageBox::Ok);
    });
    box.exec();
    return timedOut;
}

} // namespace

class TestQuit : public QObject {
    Q_OBJECT

private slots:
    // A step of the transport waits on its box (an open the device
    // refuses): Quit closes the box, the step ends, and the window closes.
    void aBoxAStepWaitsOn()
    {
        DesktopRig rig;
        rig.player->folders().addFiles(rig.files);
        rig.settle();
        rig.device->setResultForPrefix(QStringLiteral("open "), 263);
        QSignalSpy unloaded(&rig.form(), &Form1::unloaded);
        int boxes = 0;
        bool timedOut = false;
        rig.prompts->whileShown = [&] {
            ++boxes;
            if (boxes == 1)
                QTimer::singleShot(0, &rig.form(), [&rig] { rig.desktop().mediaPlayer().Quit(); });
            timedOut = runBox(&rig.form()) || timedOut;
        };
        rig.form().show();
        rig.player->transport().ComPlayPause_Click();
        QTRY_COMPARE_WITH_TIMEOUT(unloaded.size(), 1, 2 * WatchdogMs);
        QVERIFY(boxes >= 1);
        QVERIFY(!timedOut);
    }

    // A box shown on its own, with nothing held (a message from a worker's
    // result): Quit closes it with the window.
    void aBoxShownOnItsOwn()
    {
        DesktopRig rig;
        rig.form().show();
        QSignalSpy unloaded(&rig.form(), &Form1::unloaded);
        auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Tunvaro"), QStringLiteral("A box"),
            QMessageBox::Ok, &rig.form());
        box->setAttribute(Qt::WA_DeleteOnClose);
        const QPointer<QMessageBox> open(box);
        box->open();
        QVERIFY(box->isVisible());
        rig.desktop().mediaPlayer().Quit();
        QTRY_COMPARE(unloaded.size(), 1);
        QTRY_VERIFY(!open || !open->isVisible());
    }

    // A box that opens on the way out (the save of a playlist that fails)
    // does not hold the end either.
    void aBoxOnTheWayOut()
    {
        DesktopRig rig;
        rig.form().show();
        bool timedOut = true;
        bool shown = false;
        connect(&rig.form(), &Form1::unloaded, &rig.form(), [&] {
            shown = true;
            timedOut = runBox(&rig.form());
        });
        rig.desktop().mediaPlayer().Quit();
        QTRY_VERIFY_WITH_TIMEOUT(shown, 2 * WatchdogMs);
        QVERIFY(!timedOut);
    }
};

QTEST_MAIN(TestQuit)
#include "tst_quit.moc"
