/*
 * Tests that SeekBar never moves its own value: mouse, keys and screen readers only emit
 * seekRequested with a value clamped to the range, and the owner decides what is shown. Bar gives
 * each test a fixed pixel-to-value mapping with a spy, and sendMouse delivers raw mouse events
 * directly to the widget.
 */
#include "ui/seekbar.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace tunvaro;

namespace {

// A bar whose contents run over 201 pixels (0 to 200) for the values 0 to
// 400: the value under pixel x is 2x.
struct Bar {
    // With 201 pixels for 0 to 400, pixel 100 gives value 200; the start value 100 lets tests
    // check it never changes.
    Bar()
    {
        bar.setGeometry(0, 0, 201, 20);
        bar.setRange(0, 400);
        bar.setValue(100);
    }
    // Collects the first argument of each recorded emission, in order.
    QList<int> asked() const
    {
        QList<int> values;
        for (const QList<QVariant> &call : spy)
            values.append(call.at(0).toInt());
        return values;
    }

    SeekBar bar;
    // Declared after bar, so the spy is built after the widget it watches.
    QSignalSpy spy { &bar, &SeekBar::seekRequested };
};

// y 10 is the middle of the 20-pixel-high bar.
void sendMouse(QWidget *widget, QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons held)
{
    const QPointF at(x, 10);
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    // sendEvent delivers at once, so the bar need not be shown.
    QApplication::sendEvent(widget, &event);
}

// Turns a braced list into a QList that can be streamed into a row.
QList<int> ints(std::initializer_list<int> values)
{
    return QList<int>(values);
}

} // namespace

class TestSeekBar : public QObject {
    Q_OBJECT

private slots:
    // One gesture per row, as steps: "p100" presses the left button at x 100,
    // "m150" moves there with it held, "h150" moves there with no button
    // held, "r" lets go.
    void mouse_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QList<int>>("asked");
        QTest::newRow("press at the left edge") << "p0 r" << ints({ 0 });
        QTest::newRow("press one pixel in") << "p1 r" << ints({ 2 });
        QTest::newRow("press in the middle") << "p100 r" << ints({ 200 });
        QTest::newRow("press one pixel before the right edge") << "p199 r" << ints({ 398 });
        QTest::newRow("press at the right edge") << "p200 r" << ints({ 400 });
        // 150 gives 300, while 260 would give 520 and is clamped to 400.
        QTest::newRow("drag past the right end") << "p100 m150 m260 r" << ints({ 200, 300, 400 });
        // -40 would give -80 and is clamped to 0.
        QTest::newRow("drag past the left end") << "p100 m50 m-40 r" << ints({ 200, 100, 0 });
        // 300 and 400 both clamp to 400, so the second move repeats the value and emits nothing.
        QTest::newRow("drag on past an end asks no more") << "p150 m300 m400 r" << ints({ 300, 400 });
        QTest::newRow("a move on the same value asks nothing") << "p100 m100 r" << ints({ 200 });
        // Once the button is released, moves emit nothing, even with "m" claiming the button is
        // held.
        QTest::newRow("after letting go a move asks nothing") << "p100 r m150 h180" << ints({ 200 });
        QTest::newRow("hovering asks nothing") << "h20 h180" << ints({});
        QTest::newRow("two clicks") << "p10 r p20 r" << ints({ 20, 40 });
    }
    void mouse()
    {
        QFETCH(QString, gesture);
        QFETCH(QList<int>, asked);
        Bar b;
        for (const QString &step : gesture.split(QLatin1Char(' '))) {
            // A step "r" has no number, so its x is 0.
            const int x = step.mid(1).toInt();
            switch (step.at(0).toLatin1()) {
            case 'p': sendMouse(&b.bar, QEvent::MouseButtonPress, x, Qt::LeftButton, Qt::LeftButton); break;
            case 'm': sendMouse(&b.bar, QEvent::MouseMove, x, Qt::NoButton, Qt::LeftButton); break;
            case 'h': sendMouse(&b.bar, QEvent::MouseMove, x, Qt::NoButton, Qt::NoButton); break;
            case 'r': sendMouse(&b.bar, QEvent::MouseButtonRelease, x, Qt::LeftButton, Qt::NoButton); break;
            // QFAIL ends the test function on a malformed gesture.
            default: QFAIL("unknown step");
            }
        }
        QCOMPARE(b.asked(), asked);
        // The value shown is its owner's to set.
        QCOMPARE(b.bar.value(), 100);
    }

    // Only the left button seeks; a right press and drag emit nothing.
    void rightButtonAsksNothing()
    {
        Bar b;
        sendMouse(&b.bar, QEvent::MouseButtonPress, 50, Qt::RightButton, Qt::RightButton);
        sendMouse(&b.bar, QEvent::MouseMove, 60, Qt::NoButton, Qt::RightButton);
        QVERIFY(b.spy.isEmpty());
    }

    // Arrows move 5, page keys 20, Home and End go to the ends, and every result is clamped to 0
    // to 400.
    void keys_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("key");
        QTest::addColumn<QList<int>>("asked");
        QTest::newRow("Right") << 100 << int(Qt::Key_Right) << ints({ 105 });
        QTest::newRow("Left") << 100 << int(Qt::Key_Left) << ints({ 95 });
        QTest::newRow("Up") << 100 << int(Qt::Key_Up) << ints({ 105 });
        QTest::newRow("Down") << 100 << int(Qt::Key_Down) << ints({ 95 });
        QTest::newRow("PageUp") << 100 << int(Qt::Key_PageUp) << ints({ 120 });
        QTest::newRow("PageDown") << 100 << int(Qt::Key_PageDown) << ints({ 80 });
        QTest::newRow("Home") << 100 << int(Qt::Key_Home) << ints({ 0 });
        QTest::newRow("End") << 100 << int(Qt::Key_End) << ints({ 400 });
        QTest::newRow("Left exactly one step in") << 5 << int(Qt::Key_Left) << ints({ 0 });
        QTest::newRow("Left less than a step in") << 3 << int(Qt::Key_Left) << ints({ 0 });
        QTest::newRow("Left at the start") << 0 << int(Qt::Key_Left) << ints({ 0 });
        QTest::newRow("Right exactly one step before the end") << 395 << int(Qt::Key_Right) << ints({ 400 });
        QTest::newRow("Right less than a step before the end") << 398 << int(Qt::Key_Right) << ints({ 400 });
        QTest::newRow("PageUp exactly a page before the end") << 380 << int(Qt::Key_PageUp) << ints({ 400 });
        QTest::newRow("PageUp less than a page before the end")
            << 390 << int(Qt::Key_PageUp) << ints({ 400 });
        QTest::newRow("PageDown less than a page in") << 12 << int(Qt::Key_PageDown) << ints({ 0 });
        QTest::newRow("another key asks nothing") << 100 << int(Qt::Key_A) << ints({});
        QTest::newRow("Space asks nothing") << 100 << int(Qt::Key_Space) << ints({});
    }
    void keys()
    {
        QFETCH(int, value);
        QFETCH(int, key);
        QFETCH(QList<int>, asked);
        Bar b;
        b.bar.setValue(value);
        QTest::keyClick(&b.bar, Qt::Key(key));
        QCOMPARE(b.asked(), asked);
        // The key only asks; the shown value stays where it was set.
        QCOMPARE(b.bar.value(), value);
    }

    // In right-to-left layout pixel 0 means 400, and Left steps up: 100 plus 5 gives 105, since
    // the press did not change the value.
    void rightToLeftMirrors()
    {
        Bar b;
        b.bar.setLayoutDirection(Qt::RightToLeft);
        sendMouse(&b.bar, QEvent::MouseButtonPress, 0, Qt::LeftButton, Qt::LeftButton);
        QTest::keyClick(&b.bar, Qt::Key_Left);
        QCOMPARE(b.asked(), ints({ 400, 105 }));
    }

    // Tab reaches it, a click gives it the focus, and the keys work there.
    void focus()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *button = new QPushButton(QStringLiteral("before"), &window);
        auto *bar = new SeekBar(&window);
        layout->addWidget(button);
        layout->addWidget(bar);
        bar->setRange(0, 100);
        bar->setValue(50);
        QSignalSpy spy(bar, &SeekBar::seekRequested);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // StrongFocus lets both Tab and a click give the bar focus.
        QCOMPARE(bar->focusPolicy(), Qt::StrongFocus);

        button->setFocus();
        QTest::keyClick(button, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), bar);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(spy.size(), 1);
        // 50 plus one arrow step of 5 gives 55.
        QCOMPARE(spy.at(0).at(0).toInt(), 55);

        button->setFocus();
        // A click two pixels in must also move the focus from the button to the bar.
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(2, bar->height() / 2));
        QCOMPARE(QApplication::focusWidget(), bar);
        QVERIFY(bar->isEnabled());
    }

    void readAsASlider()
    {
        Bar b;
        b.bar.setValue(123);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&b.bar);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::Slider);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Position"));
        QCOMPARE(face->text(QAccessible::Value), QStringLiteral("123"));
        QAccessibleValueInterface *value = face->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toInt(), 123);
        QCOMPARE(value->minimumValue().toInt(), 0);
        QCOMPARE(value->maximumValue().toInt(), 400);
        // The reported step of 5 matches the arrow-key step.
        QCOMPARE(value->minimumStepSize().toInt(), 5);
        QVERIFY(face->state().focusable);
    }

    void setByAScreenReader_data()
    {
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("asked");
        QTest::newRow("inside") << 250 << 250;
        QTest::newRow("the start") << 0 << 0;
        QTest::newRow("the end") << 400 << 400;
        // Values outside the range are clamped: 401 asks for 400, and -1 asks for 0.
        QTest::newRow("past the end") << 401 << 400;
        QTest::newRow("before the start") << -1 << 0;
    }
    void setByAScreenReader()
    {
        QFETCH(int, set);
        QFETCH(int, asked);
        Bar b;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&b.bar);
        QVERIFY(face && face->valueInterface());
        face->valueInterface()->setCurrentValue(set);
        QCOMPARE(b.asked(), ints({ asked }));
        // A screen reader setting a value only asks for it; the shown value stays 100.
        QCOMPARE(b.bar.value(), 100);
    }
};

// QTEST_MAIN creates the QApplication that widgets and accessibility need.
QTEST_MAIN(TestSeekBar)
#include "tst_seekbar.moc"
