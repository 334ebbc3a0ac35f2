// What a screen reader says for each control of the main window that shows
// only a picture, and for the three lists and the volume slider.
#include "playerrig.h"

#include <QAccessible>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

using namespace tunvaro;
using namespace tunvaro::test;

// Each case builds its own PlayerRig and finds controls in rig.form() by object name, so the row
// names must match the widgets' object names exactly.
class TestAccessibleNames : public QObject {
    Q_OBJECT

private:
    // Returns the name QAccessible reports for the widget. When there is no accessible interface
    // it returns an empty string, which then fails the comparison.
    static QString spokenName(QWidget *w)
    {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        return iface ? iface->text(QAccessible::Name) : QString();
    }

private slots:
    void namesAtStart_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        // The control column holds the widget's object name and the name column the spoken text
        // expected before anything is played. The play button therefore says Play.
        QTest::newRow("play") << "ComPlayPause"
                              << "Play";
        QTest::newRow("stop") << "ComStop"
                              << "Stop";
        QTest::newRow("rewind") << "ComFastB"
                                << "Rewind";
        QTest::newRow("forward") << "ComFastF"
                                 << "Forward";
        QTest::newRow("previous") << "ComPrev"
                                  << "Previous";
        QTest::newRow("next") << "ComNext"
                              << "Next";
        QTest::newRow("clear") << "ComClose"
                               << "Clear Play List";
        QTest::newRow("open") << "ComOpen"
                              << "Open Folder";
        QTest::newRow("up") << "comUp"
                            << "Move up";
        QTest::newRow("down") << "comDw"
                              << "Move down";
        QTest::newRow("exit") << "ComExit"
                              << "Exit";
        QTest::newRow("volume") << "RegVolume"
                                << "Volume";
        QTest::newRow("candidates") << "ListA"
                                    << "Candidates";
        QTest::newRow("playlist") << "ListB"
                                  << "Playlist";
        QTest::newRow("used folders") << "ListOrigini"
                                      << "Used folders";
    }
    void namesAtStart()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        PlayerRig rig;
        auto *w = rig.form().findChild<QWidget *>(control);
        // A missing widget fails with its object name as the message, so a misspelt name in a row
        // is easy to spot.
        QVERIFY2(w, qPrintable(control));
        QCOMPARE(spokenName(w), name);
    }

    // The play button's name follows its tool tip as it turns into Pause and back.
    void playButtonNameFollowsItsToolTip()
    {
        PlayerRig rig;
        Form1 &f = rig.form();
        // Pause first and then Play, so the second check shows the name returns to Play rather
        // than merely starting there.
        f.PlayButtonShowsPause();
        QCOMPARE(spokenName(f.ComPlayPause), QStringLiteral("Pause"));
        f.PlayButtonShowsPlay();
        QCOMPARE(spokenName(f.ComPlayPause), QStringLiteral("Play"));
    }

    // Every button without a caption has a name.
    void noPictureButtonIsNameless()
    {
        PlayerRig rig;
        // findChildren reaches buttons at any depth in the form. Only buttons whose text is empty
        // are required to have a spoken name.
        const auto buttons = rig.form().findChildren<QPushButton *>();
        for (QPushButton *b : buttons) {
            if (b->text().isEmpty())
                QVERIFY2(!spokenName(b).isEmpty(), qPrintable(b->objectName()));
        }
    }
};

// QTEST_MAIN provides the application object the widgets and the accessibility queries run under.
QTEST_MAIN(TestAccessibleNames)
#include "tst_accessiblenames.moc"
