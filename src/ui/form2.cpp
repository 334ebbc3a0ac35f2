/*
 * Shows an About window whose credits scroll upward. The constructor builds a stopped timer, a
 * hidden address label and a hidden Close button, then calls Form_Load. Form_Load fills AboutLines
 * and draws 16 lines, each with a shadow, into the off-screen picture P1. It then starts the timer
 * with a 20 ms interval. Each tick stores where P1 goes and asks for a repaint; paintEvent draws
 * P1 there once, and ScrollY moves up one pixel. Once the picture is wholly above the window, the
 * timer stops and the label and Close button appear.
 */
#include "ui/form2.h"

#include "core/textconv.h"
#include "ui/controls.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace tunvaro {

namespace {

using namespace colours;

// P1's sunken border takes this many pixels off every side of its outer size.
constexpr int PictureBorder = 2;
// Converted to pixels by tw; the border is taken off later.
constexpr int PictureOuterWidth = 6200; // twips
// One pixel of scrolling per tick: 50 pixels a second.
constexpr int TickMilliseconds = 20;

// A line of n underscores followed by one space, so rule(42) is 43 characters.
QString rule(int underscores)
{
    return QString(underscores, QLatin1Char('_')) + QLatin1Char(' ');
}

} // namespace

Form2::Form2(const QIcon &icon, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_printFont(QStringLiteral("Liberation Sans"), 12, QFont::Bold)
{
    setWindowTitle(QStringLiteral("   Tunvaro - About"));
    setWindowIcon(icon);
    resize(tw(6165), tw(3195));
    setBackColor(this, bgr(DarkGrey));
    setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    // Only the main window's closing ends the run.
    setAttribute(Qt::WA_QuitOnClose, false);

    // Interval 0 and stopped: the timer waits for Form_Load.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(0);
    connect(Timer1, &QTimer::timeout, this, &Form2::Timer1_Timer);

    txtFine = new QLabel(SiteAddress(), this);
    txtFine->setObjectName(QStringLiteral("txtFine"));
    txtFine->setGeometry(twRect(840, 1800, 4455, 375));
    txtFine->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    txtFine->setFont(QFont(QStringLiteral("Liberation Sans"), 12, QFont::Bold));
    setForeColor(txtFine, bgr(Yellow));
    txtFine->hide();

    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setGeometry(twRect(5040, 2640, 855, 375));
    cmdClose->hide();
    connect(cmdClose, &QPushButton::clicked, this, &Form2::cmdClose_Click);

    // It runs after resize, because ScrollY starts at the window's height.
    Form_Load();
}

QString Form2::SiteAddress()
{
    return QStringLiteral("tunvaro.example.org");
}

void Form2::fillAboutLines()
{
    // Entry 0 holds the line count as text, and Form_Load uses it to size the picture.
    AboutLines = {
        QStringLiteral("16"),
        QStringLiteral("Tunvaro v. 1.2 ") + QString(28, QLatin1Char('_')),
        QStringLiteral("This program is free software: use it, share it, "),
        QStringLiteral("change it and pass it on as long as you keep the "),
        QStringLiteral("credits and this notice in each copy."),
        QStringLiteral(" "),
        QStringLiteral("By the Tunvaro developers, December 2026"),
        rule(42),
        QStringLiteral(" "),
        QStringLiteral("Visit the project at:       ") + SiteAddress() + QLatin1Char(' '),
        QStringLiteral("Tunvaro is built with these free software parts: "),
        QStringLiteral("- Qt 6 for windows and timers"),
        QStringLiteral("- GStreamer 1.22 for the sound output"),
        QStringLiteral("- TagLib for each file's artist, year and duration "),
        QStringLiteral("- Liberation fonts for text"),
        QStringLiteral("... and many others"),
        rule(41),
        QStringLiteral("Credits are shown once per opening"),
    };
}

void Form2::Form_Load()
{
    fillAboutLines();

    m_lineHeight = QFontMetrics(m_printFont).size(Qt::TextSingleLine, QStringLiteral("Test Height")).height();
    // Example: with a line height of 19, 16 × 19 = 304, plus a 100-pixel margin gives 404, and 400
    // after the borders.
    const int outerHeight = RoundHalfEven(NumberOf(AboutLines[0]) * m_lineHeight) + 100;
    const int width = tw(PictureOuterWidth) - 2 * PictureBorder;
    const int height = outerHeight - 2 * PictureBorder;
    P1 = QPixmap(width, height);
    P1.fill(bgr(DarkGrey));
    m_printPos = QPoint(0, 0);
    m_copyPending = false;

    // Always the 16 lines after the count, whatever entry 0 says.
    for (int k = 1; k <= 16; ++k)
        PrintText(AboutLines[static_cast<std::size_t>(k)]);

    // The picture starts at the window's bottom edge, just out of sight, and rises into view.
    ScrollX = 0;
    ScrollY = this->height();
    PictureHeight = height;
    PictureWidth = width;
    Timer1->setInterval(TickMilliseconds);
    Timer1->start();
}

void Form2::PrintText(const QString &text)
{
    QPainter painter(&P1);
    painter.setFont(m_printFont);
    // drawText places the baseline at y, so adding the ascent puts the top of the text at
    // m_printPos.y.
    const int ascent = painter.fontMetrics().ascent();

    // Each line starts 10 pixels from the left.
    m_printPos.setX(10);
    const QPoint at = m_printPos;
    painter.setPen(bgr(Black));
    painter.drawText(at.x(), at.y() + ascent, text);

    // The shadow print goes one pixel right and down from the first, and the
    // next line starts one line height below it.
    m_printPos = at + QPoint(1, 1);
    painter.setPen(bgr(Yellow));
    painter.drawText(m_printPos.x(), m_printPos.y() + ascent, text);
    m_printPos = QPoint(0, m_printPos.y() + m_lineHeight);
}

void Form2::Timer1_Timer()
{
    m_copyPos = QPoint(ScrollX, ScrollY);
    m_copyPending = true;
    update();
    --ScrollY;
    // Example: with a 400-pixel picture, the timer stops once ScrollY reaches -401, when its
    // bottom has passed the top edge.
    if (ScrollY < -PictureHeight) {
        Timer1->stop();
        txtFine->show();
        cmdClose->show();
        // The last copy lies wholly above the window; the repaint clears it.
        m_copyPending = false;
        update();
    }
}

void Form2::cmdClose_Click()
{
    close();
}

void Form2::paintEvent(QPaintEvent *event)
{
    // The base paint leaves only the background. A repaint that comes without a pending tick, such
    // as an expose, therefore shows no credits until the next tick.
    QWidget::paintEvent(event);
    if (!m_copyPending)
        return;
    QPainter painter(this);
    painter.drawPixmap(m_copyPos, P1);
    // Cleared so that P1 is drawn once per tick and no more.
    m_copyPending = false;
}

void Form2::closeEvent(QCloseEvent *event)
{
    // Stopped so that no tick repaints or moves the picture after the window closes.
    Timer1->stop();
    QWidget::closeEvent(event);
}

} // namespace tunvaro
