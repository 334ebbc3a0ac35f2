/*
 * Tests the About window (Form2) and the AboutHost that shows it. They cover the length and shape
 * of each credit entry and which entries are printed. They check how the printed lines are drawn
 * into the picture P1, and how the timer moves that picture up through the window one pixel per
 * tick until it has passed the top. They also check that the window shows a copy only until its
 * next repaint, and that the host raises an open window or builds a new one. The tests call
 * Timer1_Timer directly, so each call is one scroll step and the real 20 ms timer never has to
 * fire.
 */
#include "ui/abouthost.h"
#include "ui/form2.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

using tunvaro::AboutHost;
using tunvaro::Form2;

namespace {

// The colour of every pixel nothing is drawn on, in the window and in the picture; allBackground
// compares pixels to it exactly.
const QColor Background(0x40, 0x40, 0x40);

// Keeps every line handed to PrintText, in order.
class RecordingForm2 : public Form2 {
public:
    // Records the line and still calls Form2's own PrintText, so the picture is drawn as usual.
    void PrintText(const QString &text) override
    {
        printed.append(text);
        Form2::PrintText(text);
    }
    QStringList printed;
};

// Both the pixmap and the grabbed window are converted to one format, so pixel colours and QImage
// equality can be compared.
QImage rgb(const QImage &image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

bool allBackground(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != Background)
                return false;
        }
    }
    return true;
}

// Thresholds rather than exact colours, so letter pixels that are not pure yellow or pure black
// still count.
bool isYellow(const QColor &c)
{
    return c.red() > 200 && c.green() > 200 && c.blue() < 60;
}

bool isBlack(const QColor &c)
{
    return c.red() < 24 && c.green() < 24 && c.blue() < 24;
}

void tick(Form2 &about, int times)
{
    for (int i = 0; i < times; ++i)
        about.Timer1_Timer();
}

} // namespace

class TestAbout : public QObject {
    Q_OBJECT

private slots:
    void creditsShape_data();
    void creditsShape();
    void printsEntriesOneToSixteenOnly();
    void pictureHoldsShadowedLines();
    void scrollRunsOnceFromBelowToAbove_data();
    void scrollRunsOnceFromBelowToAbove();
    void copyIsGoneAtTheNextRepaint();
    void hostRaisesOpenWindowAndReopensClosedOne();
};

// One row for each entry of AboutLines, 0 to 17, holding its length and a pattern for it. For
// example, entry 1 is "Tunvaro v. 1.2 " (15 characters) followed by 28 underscores, which makes
// 43.
void TestAbout::creditsShape_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("shape");

    const QString months = QStringLiteral("(January|February|March|April|May|June|July|August|"
                                          "September|October|November|December)");
    // The site address is escaped so its characters, such as dots, match only themselves in the
    // pattern.
    const QString site = QRegularExpression::escape(Form2::SiteAddress());
    const struct {
        int length;
        QString shape;
    } rows[] = {
        { 2, QStringLiteral("^16$") },
        { 43, QStringLiteral("^Tunvaro v\\. 1\\.2 _{28}$") },
        { 49, QStringLiteral("^\\S.* $") },
        { 49, QStringLiteral("^\\S.* $") },
        { 37, QStringLiteral("^\\S.*\\S$") },
        { 1, QStringLiteral("^ $") },
        { 40, QStringLiteral("^\\S.* ") + months + QStringLiteral(" \\d{4}$") },
        { 43, QStringLiteral("^_{42} $") },
        { 1, QStringLiteral("^ $") },
        { 48, QStringLiteral("^\\S.*\\S {7}") + site + QStringLiteral(" $") },
        { 49, QStringLiteral("^\\S.* $") },
        { 29, QStringLiteral("^- \\S.*\\S$") },
        { 37, QStringLiteral("^- \\S.*\\S$") },
        { 51, QStringLiteral("^- \\S.* $") },
        { 27, QStringLiteral("^- \\S.*\\S$") },
        { 19, QStringLiteral("^\\.\\.\\.") },
        { 42, QStringLiteral("^_{41} $") },
        { 34, QStringLiteral("^\\S.*\\S$") },
    };
    int entry = 0;
    for (const auto &row : rows) {
        QTest::addRow("entry %d", entry) << entry << row.length << row.shape;
        ++entry;
    }
}

void TestAbout::creditsShape()
{
    QFETCH(int, entry);
    QFETCH(int, length);
    QFETCH(QString, shape);

    Form2 about;
    const QString text = about.AboutLines[static_cast<std::size_t>(entry)];
    QCOMPARE(text.size(), length);
    QVERIFY2(QRegularExpression(shape).match(text).hasMatch(), qPrintable(text));
    QCOMPARE(about.txtFine->text(), Form2::SiteAddress());
}

// Form_Load prints entries 1 to 16 in order and never prints entry 0 or entry 17.
void TestAbout::printsEntriesOneToSixteenOnly()
{
    RecordingForm2 about;
    about.Form_Load();
    QStringList expected;
    for (std::size_t k = 1; k <= 16; ++k)
        expected.append(about.AboutLines[k]);
    QCOMPARE(about.printed, expected);
    QVERIFY(!about.printed.contains(about.AboutLines[0]));
    QVERIFY(!about.printed.contains(about.AboutLines[17]));
}

void TestAbout::pictureHoldsShadowedLines()
{
    Form2 about;
    // The picture's drawing area is 6200 twips less the border, and 16 line
    // heights plus 100 pixels less the border.
    QCOMPARE(about.PictureWidth, 409);
    QCOMPARE((about.PictureHeight - 96) % 16, 0);
    // The line height h comes from PictureHeight. If PictureHeight were 320, h would be (320 - 96)
    // / 16 = 14.
    const int h = (about.PictureHeight - 96) / 16;
    QVERIFY(h > 10);
    QCOMPARE(about.P1.size(), QSize(about.PictureWidth, about.PictureHeight));

    // Line k occupies rows (k - 1)(h + 1) up to k(h + 1): yellow letters with
    // a black edge, and nothing at all for the blank lines.
    const QImage image = rgb(about.P1.toImage());
    for (int k = 1; k <= 16; ++k) {
        const QImage band = image.copy(0, (k - 1) * (h + 1), image.width(), h + 1);
        bool yellow = false;
        bool black = false;
        for (int y = 0; y < band.height(); ++y) {
            for (int x = 0; x < band.width(); ++x) {
                yellow = yellow || isYellow(band.pixelColor(x, y));
                black = black || isBlack(band.pixelColor(x, y));
            }
        }
        // A line holding only spaces must leave its band with neither yellow nor black. The
        // message names k when the check fails.
        const bool printed = !about.AboutLines[static_cast<std::size_t>(k)].trimmed().isEmpty();
        QVERIFY2(yellow == printed && black == printed, qPrintable(QString::number(k)));
    }
    // Everything below the 16 bands must be left as background.
    QVERIFY(allBackground(image.copy(0, 16 * (h + 1), image.width(), image.height() - 16 * (h + 1))));
}

void TestAbout::scrollRunsOnceFromBelowToAbove_data()
{
    QTest::addColumn<int>("clientHeight");
    // The second row resizes the window before Form_Load, so the scroll starts from that client
    // height instead of the one the window was built with.
    QTest::newRow("as created") << 0;
    QTest::newRow("resized before load") << 120;
}

void TestAbout::scrollRunsOnceFromBelowToAbove()
{
    QFETCH(int, clientHeight);

    Form2 about;
    if (clientHeight > 0) {
        about.resize(about.width(), clientHeight);
        about.Form_Load();
    } else {
        QCOMPARE(about.size(), QSize(411, 213));
    }
    const int start = about.height();
    QCOMPARE(about.ScrollY, start);
    QCOMPARE(about.ScrollX, 0);
    QVERIFY(about.Timer1->isActive());
    QCOMPARE(about.Timer1->interval(), 20);

    // Each tick moves the picture up one pixel, so it takes start + PictureHeight ticks to go from
    // ScrollY = start to ScrollY = -PictureHeight. With the window built at 213 high, the 213 +
    // PictureHeight ticks run first; the last tick then goes one pixel past that, stops the timer
    // and shows txtFine and cmdClose.
    const int ticks = start + about.PictureHeight + 1;
    tick(about, ticks - 1);
    QCOMPARE(about.ScrollY, -about.PictureHeight);
    QVERIFY(about.Timer1->isActive());
    QVERIFY(about.txtFine->isHidden());
    QVERIFY(about.cmdClose->isHidden());

    tick(about, 1);
    QCOMPARE(about.ScrollY, -about.PictureHeight - 1);
    QVERIFY(!about.Timer1->isActive());
    QVERIFY(!about.txtFine->isHidden());
    QVERIFY(!about.cmdClose->isHidden());
}

void TestAbout::copyIsGoneAtTheNextRepaint()
{
    Form2 about;
    // After n ticks the copy's top is at height - n + 1. With a height of 213, 164 ticks put it at
    // row 50.
    const int top = 50;
    // Copies go to the client height, then one pixel higher each tick.
    tick(about, about.height() - top + 1);

    const QImage shown = rgb(about.grab().toImage());
    QCOMPARE(shown.size(), about.size());
    QVERIFY(allBackground(shown.copy(0, 0, shown.width(), top)));
    // Only the part of the picture that fits below row 50 is compared.
    const int rows = shown.height() - top;
    const QImage picture = rgb(about.P1.toImage()).copy(0, 0, about.PictureWidth, rows);
    QCOMPARE(shown.copy(0, top, about.PictureWidth, rows), picture);

    // The window keeps no drawing: a repaint before the next tick is blank.
    QVERIFY(allBackground(rgb(about.grab().toImage())));
    tick(about, 1);
    // One more tick puts the copy one pixel higher, at row 49.
    QCOMPARE(rgb(about.grab().toImage()).copy(0, top - 1, about.PictureWidth, rows), picture);
}

void TestAbout::hostRaisesOpenWindowAndReopensClosedOne()
{
    AboutHost host;
    QPointer<Form2> first = host.show();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    tick(*first, 5);
    const int scrolled = first->ScrollY;
    // Five ticks from the start leave ScrollY five pixels above the window's height.
    QCOMPARE(scrolled, first->height() - 5);

    // Showing again while the window is open returns the same window and neither resets nor stops
    // its scroll.
    QCOMPARE(host.show(), first.data());
    QCOMPARE(first->ScrollY, scrolled);
    QVERIFY(first->Timer1->isActive());

    // From its current position the scroll needs ScrollY + PictureHeight + 1 more ticks to end,
    // which brings up cmdClose.
    tick(*first, first->ScrollY + first->PictureHeight + 1);
    QVERIFY(first->cmdClose->isVisible());
    QTest::mouseClick(first->cmdClose, Qt::LeftButton);
    QVERIFY(!first->isVisible());
    QVERIFY(!first->Timer1->isActive());
    // The closed window is destroyed only when the deferred-delete events are delivered. After
    // that the QPointer is null and the host no longer holds a window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
    QCOMPARE(host.window(), nullptr);

    // The new window starts the scroll again from its height, with cmdClose hidden.
    Form2 *second = host.show();
    QVERIFY(second->isVisible());
    QCOMPARE(second->ScrollY, second->height());
    QVERIFY(second->Timer1->isActive());
    QVERIFY(second->cmdClose->isHidden());

    // The close box works mid-scroll and stops the timer with the window.
    tick(*second, 3);
    // close() returning true shows the window accepts closing before the scroll has ended.
    QVERIFY(second->close());
    QVERIFY(!second->Timer1->isActive());
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
