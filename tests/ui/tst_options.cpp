/*
 * Qt Test cases for the options window Form3 and its owner OptionsHost: start values, the editable
 * file-type combo, key handling in the count and minutes boxes, Tab order, and what show, the
 * Close button and a title-bar close do to the settings. Every test builds its own FakePrompts, so
 * error boxes are recorded in prompts.shown instead of appearing, and tests assert on that list.
 * Data-driven cases pair an _data slot that fills a row table with a same-named slot that QFETCHes
 * its columns. OptionsHost::options() hands back the same form across shows and Close clicks;
 * after a title-bar close it hands back a new form with start values.
 */
#include "fakeservices.h"
#include "ui/form3.h"
#include "ui/optionshost.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

// These declarations let std::function and Options be stored in QVariant, which QTest data columns
// require.
Q_DECLARE_METATYPE(std::function<void(tunvaro::Form3 &)>)
Q_DECLARE_METATYPE(tunvaro::Options)

using tunvaro::Form3;
using tunvaro::OptionsHost;
using tunvaro::Prompts;
using tunvaro::test::FakePrompts;

namespace {

// A QCOMPARE or QVERIFY failing here returns only from this helper, so callers must check
// QTest::currentTestFailed() afterwards.
void verifyStartValues(const Form3 &form)
{
    QCOMPARE(form.opzFiltro->text(), QString());
    QCOMPARE(form.optType->currentText(), QStringLiteral("all"));
    QCOMPARE(form.opzQuanti->text(), QStringLiteral("10"));
    QCOMPARE(form.opzTempo->text(), QStringLiteral("0"));
    QVERIFY(form.oSaveOnExit->isChecked());
    QVERIFY(form.oSaveSuoFile->isChecked());
    QVERIFY(form.oRestartSuoFile->isChecked());
    QVERIFY(form.oMaintPlayList->isChecked());
    QVERIFY(form.comExit->isEnabled());
}

// Runs pending deleteLater deletions now, with no event loop, so a QPointer to a closed form
// becomes null within the test.
void processDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// QTest runs the private slots as test functions, feeding each one the rows of its same-named
// _data slot.
class TestOptions : public QObject {
    Q_OBJECT

private slots:
    void settingsExistBeforeTheWindowIsShown();
    void typedFileTypeIsKept();
    void keyHandling_data();
    void keyHandling();
    void focusCyclesInTabOrder();
    void showRefreshesGroupBoxesOnly();
    void closeCopiesGroupBoxesAndKeepsSettings();
    void titleBarCloseDiscardsSettings();
    void valuesFollowTheControls_data();
    void valuesFollowTheControls();
};

// The host owns a form from construction, hidden but already holding the start values, and returns
// that same object on every call.
void TestOptions::settingsExistBeforeTheWindowIsShown()
{
    FakePrompts prompts;
    OptionsHost host(prompts);
    Form3 &form = host.options();
    QVERIFY(!form.isVisible());
    verifyStartValues(form);
    // Stops here because a failure inside verifyStartValues did not end this function.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(form.windowTitle(), QStringLiteral("   Tunvaro  v 1.2 -  Options"));
    QCOMPARE(&host.options(), &form);
}

// Typed text becomes the current text without being added as a seventh item.
void TestOptions::typedFileTypeIsKept()
{
    FakePrompts prompts;
    Form3 form(prompts);
    form.show();
    QStringList items;
    for (int i = 0; i < form.optType->count(); ++i)
        items.append(form.optType->itemText(i));
    QCOMPARE(items,
        QStringList({ QStringLiteral("all"), QStringLiteral("mp3"), QStringLiteral("wav"),
            QStringLiteral("wma"), QStringLiteral("asx"), QStringLiteral("mid") }));

    // Selecting first makes the typed text replace "all" rather than append to it.
    form.optType->lineEdit()->selectAll();
    QTest::keyClicks(form.optType->lineEdit(), QStringLiteral("ogg"));
    QTest::keyClick(form.optType->lineEdit(), Qt::Key_Return);
    QCOMPARE(form.optType->currentText(), QStringLiteral("ogg"));
    QCOMPARE(form.optType->count(), 6);
}

// Each row gives the box to type in, one key, the state of both boxes and of Close before and
// after, and whether an error prompt must appear.
void TestOptions::keyHandling_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("quantiBefore");
    QTest::addColumn<QString>("tempoBefore");
    QTest::addColumn<bool>("closeBefore");
    QTest::addColumn<QString>("quantiAfter");
    QTest::addColumn<QString>("tempoAfter");
    QTest::addColumn<bool>("closeAfter");
    QTest::addColumn<bool>("refused");

    const QString quanti = QStringLiteral("opzQuanti");
    const QString tempo = QStringLiteral("opzTempo");
    // Short helper that keeps the rows readable.
    auto s = [](const char *text) { return QString::fromUtf8(text); };

    // Count box: every key turns Close off; only a good Enter turns it on.
    QTest::newRow("count digit") << quanti << int(Qt::Key_5) << s("10") << s("0") << true << s("105")
                                 << s("0") << false << false;
    // Shift changes no text yet still turns Close off.
    QTest::newRow("count Shift alone")
        << quanti << int(Qt::Key_Shift) << s("10") << s("0") << true << s("10") << s("0") << false << false;
    // Enter on an empty count puts back "10", sets the minutes to "0" and turns Close on.
    QTest::newRow("count Enter empty")
        << quanti << int(Qt::Key_Return) << s("") << s("7") << false << s("10") << s("0") << true << false;
    QTest::newRow("count Enter number")
        << quanti << int(Qt::Key_Return) << s("25") << s("7") << false << s("25") << s("0") << true << false;
    // The count accepts "ALL", while the minutes box refuses "all" in a later row; keypad Enter
    // works like Return.
    QTest::newRow("count keypad Enter ALL")
        << quanti << int(Qt::Key_Enter) << s("ALL") << s("7") << false << s("ALL") << s("0") << true << false;
    // A refused Enter leaves both texts as they were, turns Close off and shows one error prompt.
    QTest::newRow("count Enter letter")
        << quanti << int(Qt::Key_Return) << s("1a") << s("7") << true << s("1a") << s("7") << false << true;
    QTest::newRow("count Enter sign")
        << quanti << int(Qt::Key_Return) << s("-3") << s("7") << true << s("-3") << s("7") << false << true;
    // Minutes box: any key but a refused Enter sets the count to "0" and
    // turns Close on, even before the text is a number.
    QTest::newRow("minutes digit") << tempo << int(Qt::Key_5) << s("10") << s("3") << false << s("0")
                                   << s("35") << true << false;
    // A letter typed in the minutes box still zeroes the count and turns Close on, although "3x"
    // is no number.
    QTest::newRow("minutes letter") << tempo << int(Qt::Key_X) << s("10") << s("3") << false << s("0")
                                    << s("3x") << true << false;
    // Unlike the count box, an empty minutes box is not refilled on Enter.
    QTest::newRow("minutes Enter empty")
        << tempo << int(Qt::Key_Return) << s("10") << s("") << false << s("0") << s("") << true << false;
    QTest::newRow("minutes Enter number")
        << tempo << int(Qt::Key_Return) << s("10") << s("15") << false << s("0") << s("15") << true << false;
    QTest::newRow("minutes Enter all") << tempo << int(Qt::Key_Return) << s("10") << s("all") << true
                                       << s("10") << s("all") << false << true;
    QTest::newRow("minutes Enter fraction") << tempo << int(Qt::Key_Return) << s("12") << s("1.5") << true
                                            << s("12") << s("1.5") << false << true;
    // A minutes key overwrites even a refused count such as "1a" and turns Close back on.
    QTest::newRow("minutes key after refused count")
        << tempo << int(Qt::Key_1) << s("1a") << s("3") << false << s("0") << s("31") << true << false;
}

void TestOptions::keyHandling()
{
    QFETCH(QString, box);
    QFETCH(int, key);
    QFETCH(QString, quantiBefore);
    QFETCH(QString, tempoBefore);
    QFETCH(bool, closeBefore);
    QFETCH(QString, quantiAfter);
    QFETCH(QString, tempoAfter);
    QFETCH(bool, closeAfter);
    QFETCH(bool, refused);

    FakePrompts prompts;
    Form3 form(prompts);
    form.show();
    // setText is no key press, so setting the start state this way changes nothing else.
    form.opzQuanti->setText(quantiBefore);
    form.opzTempo->setText(tempoBefore);
    form.comExit->setEnabled(closeBefore);
    // The box column must equal the widget's objectName for findChild to find it.
    auto *target = form.findChild<QLineEdit *>(box);
    QVERIFY(target);

    // Sends a press and release to the box; setText left the cursor at the end, so "10" plus 5
    // becomes "105".
    QTest::keyClick(target, Qt::Key(key));

    QCOMPARE(form.opzQuanti->text(), quantiAfter);
    QCOMPARE(form.opzTempo->text(), tempoAfter);
    QCOMPARE(form.comExit->isEnabled(), closeAfter);
    // Exactly one prompt for a refused entry and none for any other row.
    QCOMPARE(prompts.shown.size(), refused ? 1 : 0);
    if (refused) {
        QCOMPARE(prompts.shown[0].text, QStringLiteral("Unvalid entry"));
        QCOMPARE(prompts.shown[0].title, QStringLiteral("Error"));
        QCOMPARE(prompts.shown[0].icon, Prompts::Icon::Critical);
    }
}

// The expected list ends where it begins, so the last Tab proves the order wraps round.
void TestOptions::focusCyclesInTabOrder()
{
    FakePrompts prompts;
    Form3 form(prompts);
    form.show();
    // Keyboard focus only moves inside an active window, so the test waits for activation first.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    const QList<QWidget *> order
        = { form.opzQuanti, form.oSaveSuoFile, form.oRestartSuoFile, form.oMaintPlayList, form.comExit,
              form.opzTempo, form.oSaveOnExit, form.opzFiltro, form.optType, form.opzQuanti };
    for (QWidget *expected : order) {
        QWidget *focus = QApplication::focusWidget();
        // Focus may sit on a child, such as the combo box's line edit, rather than on the control
        // itself.
        QVERIFY2(focus == expected || expected->isAncestorOf(focus),
            qPrintable(
                QStringLiteral("expected %1, focus in %2")
                    .arg(expected->objectName(), focus ? focus->objectName() : QStringLiteral("nothing"))));
        // Tab goes to whichever widget holds the focus now, not to the expected one.
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    // Passing through the group boxes by Tab is no key for them.
    QVERIFY(form.comExit->isEnabled());
    // Tabbing shows no error prompt, even out of boxes holding text.
    QVERIFY(prompts.shown.isEmpty());
}

// show(count, minutes) writes those two texts into the boxes and shows the form; filter and check
// boxes are left untouched.
void TestOptions::showRefreshesGroupBoxesOnly()
{
    FakePrompts prompts;
    OptionsHost host(prompts);
    host.show(QStringLiteral("5"), QStringLiteral("2"));
    Form3 &form = host.options();
    QVERIFY(form.isVisible());
    QCOMPARE(form.opzQuanti->text(), QStringLiteral("5"));
    QCOMPARE(form.opzTempo->text(), QStringLiteral("2"));

    form.oSaveOnExit->setChecked(false);
    form.opzFiltro->setText(QStringLiteral("live"));
    // A key in the count box turns Close off, as in keyHandling.
    QTest::keyClick(form.opzQuanti, Qt::Key_9);
    QVERIFY(!form.comExit->isEnabled());

    // Shown again while open: the typed count is replaced, all else stays,
    // and the copy is no key press, so Close stays off.
    host.show(QStringLiteral("8"), QStringLiteral("1"));
    // The open form is reused, not replaced.
    QCOMPARE(&host.options(), &form);
    QCOMPARE(form.opzQuanti->text(), QStringLiteral("8"));
    QCOMPARE(form.opzTempo->text(), QStringLiteral("1"));
    QVERIFY(!form.oSaveOnExit->isChecked());
    QCOMPARE(form.opzFiltro->text(), QStringLiteral("live"));
    QVERIFY(!form.comExit->isEnabled());
    QVERIFY(prompts.shown.isEmpty());
}

// The Close button emits groupValuesChosen once with the count and minutes texts, hides the form
// and keeps it.
void TestOptions::closeCopiesGroupBoxesAndKeepsSettings()
{
    FakePrompts prompts;
    OptionsHost host(prompts);
    QSignalSpy chosen(&host, &OptionsHost::groupValuesChosen);
    host.show(QStringLiteral("5"), QStringLiteral("2"));
    Form3 &form = host.options();
    form.oRestartSuoFile->setChecked(false);

    // Typing 7 after "2" makes the minutes "27" and zeroes the count, so the signal carries "0"
    // and "27".
    QTest::keyClick(form.opzTempo, Qt::Key_7);
    QTest::mouseClick(form.comExit, Qt::LeftButton);

    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen[0][0].toString(), QStringLiteral("0"));
    QCOMPARE(chosen[0][1].toString(), QStringLiteral("27"));
    QVERIFY(!form.isVisible());

    // Hidden, not discarded: the next show brings the same settings back.
    host.show(QStringLiteral("4"), QStringLiteral("0"));
    // The same form comes back with the unchecked restart box; only the count is rewritten by
    // show.
    QCOMPARE(&host.options(), &form);
    QVERIFY(!form.oRestartSuoFile->isChecked());
    QCOMPARE(form.opzQuanti->text(), QStringLiteral("4"));
}

// Closing by the title bar emits nothing and deletes the form, so every edit is lost.
void TestOptions::titleBarCloseDiscardsSettings()
{
    FakePrompts prompts;
    OptionsHost host(prompts);
    QSignalSpy chosen(&host, &OptionsHost::groupValuesChosen);
    host.show(QStringLiteral("5"), QStringLiteral("2"));
    // QPointer turns null once the form is deleted, which proves the deletion.
    QPointer<Form3> old = &host.options();
    old->oMaintPlayList->setChecked(false);
    old->opzFiltro->setText(QStringLiteral("live"));
    old->optType->setEditText(QStringLiteral("mp3"));
    QTest::keyClick(old->opzTempo, Qt::Key_3);

    // close() returns true when the close is accepted.
    QVERIFY(old->close());
    QVERIFY(chosen.isEmpty());
    processDeferredDeletes();
    QVERIFY(old.isNull());

    // Asking again after the deletion yields a new hidden form holding the start values.
    Form3 &fresh = host.options();
    QVERIFY(!fresh.isVisible());
    verifyStartValues(fresh);
}

// Each row pairs what is done to one control with the Options the form must then report.
void TestOptions::valuesFollowTheControls_data()
{
    using tunvaro::Options;
    // What the user does to one control, and the values that follow.
    QTest::addColumn<std::function<void(Form3 &)>>("change");
    QTest::addColumn<Options>("expected");
    // All four switches start true, so the order of the bool fields does not matter in this value.
    const Options start { QString(), QStringLiteral("all"), true, true, true, true };
    QTest::newRow("untouched") << std::function<void(Form3 &)>([](Form3 &) {}) << start;
    Options typed = start;
    typed.filterName = QStringLiteral("live");
    QTest::newRow("name typed") << std::function<void(Form3 &)>([](Form3 &f) {
        QTest::keyClicks(f.opzFiltro, QStringLiteral("live"));
    }) << typed;
    Options picked = start;
    picked.filterType = QStringLiteral("wav");
    QTest::newRow("type picked") << std::function<void(Form3 &)>([](Form3 &f) {
        // Index 2 is "wav" in the item list checked in typedFileTypeIsKept.
        f.optType->setCurrentIndex(2);
    }) << picked;
    Options own = start;
    own.filterType = QStringLiteral("ogg");
    QTest::newRow("type typed") << std::function<void(Form3 &)>([](Form3 &f) {
        f.optType->lineEdit()->selectAll();
        QTest::keyClicks(f.optType->lineEdit(), QStringLiteral("ogg"));
    }) << own;
    // Pointer-to-member table pairing each check box with its Options field, giving one row per
    // switch.
    const struct {
        const char *row;
        QCheckBox *Form3::*box;
        bool Options::*field;
    } switches[] = { { "save on exit off", &Form3::oSaveOnExit, &Options::saveOnExit },
        { "trace of last song off", &Form3::oSaveSuoFile, &Options::saveLastSong },
        { "restart off", &Form3::oRestartSuoFile, &Options::restartLastSong },
        { "maintain off", &Form3::oMaintPlayList, &Options::keepPlaylist } };
    for (const auto &sw : switches) {
        Options off = start;
        // Clears just the field this switch controls in a copy of the start values.
        off.*sw.field = false;
        // The member pointer is captured by value because sw is gone when the row runs.
        QTest::newRow(sw.row) << std::function<void(Form3 &)>([box = sw.box](Form3 &f) {
            QTest::mouseClick(f.*box, Qt::LeftButton);
        }) << off;
    }
    // Two clicks leave the box checked, so the start values are expected.
    QTest::newRow("switched off and on again") << std::function<void(Form3 &)>([](Form3 &f) {
        QTest::mouseClick(f.oMaintPlayList, Qt::LeftButton);
        QTest::mouseClick(f.oMaintPlayList, Qt::LeftButton);
    }) << start;
}

void TestOptions::valuesFollowTheControls()
{
    QFETCH(std::function<void(Form3 &)>, change);
    QFETCH(tunvaro::Options, expected);
    FakePrompts prompts;
    Form3 form(prompts);
    form.show();
    // Waits until the window is on screen so the mouse clicks reach the check boxes.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    change(form);
    // Values are read after the change, then compared field by field so a failure names the field.
    const tunvaro::Options values = form.values();
    QCOMPARE(values.filterName, expected.filterName);
    QCOMPARE(values.filterType, expected.filterType);
    QCOMPARE(values.saveOnExit, expected.saveOnExit);
    QCOMPARE(values.saveLastSong, expected.saveLastSong);
    QCOMPARE(values.restartLastSong, expected.restartLastSong);
    QCOMPARE(values.keepPlaylist, expected.keepPlaylist);
}

// QTEST_MAIN builds a QApplication, which the widgets need; the .moc include is required for a
// Q_OBJECT class in a .cpp file.
QTEST_MAIN(TestOptions)
#include "tst_options.moc"
