#pragma once

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <array>

class QLabel;
class QPushButton;
class QTimer;

namespace tunvaro {

// The About window. At load the credits are printed once into the hidden
// picture P1; every 20 ms tick of Timer1 puts that picture on the window
// one pixel higher, from just below the client area until it has left the
// top. Then the site address and Close appear.
//
// The window keeps no drawing of its own: a tick's copy is painted by the
// repaint that tick asks for, and any later repaint shows only the
// background until the next tick.
class Form2 : public QWidget {
    Q_OBJECT

public:
    // icon: the two-notes picture, shown as the window's icon.
    explicit Form2(const QIcon &icon = QIcon(), QWidget *parent = nullptr);

    // Where the project lives on the web; shown by txtFine and the credits.
    static QString SiteAddress();

    // The picture box's persistent image: its drawing area, that is its
    // outer size less the 2-pixel sunken border on every side.
    QPixmap P1;
    QTimer *Timer1 = nullptr;
    QLabel *txtFine = nullptr;
    QPushButton *cmdClose = nullptr;

    // Top edge of the next copy, in window pixels; starts at the client
    // height and ends at -PictureHeight - 1.
    int ScrollY = 0;
    int PictureHeight = 0;
    int PictureWidth = 0;
    qint32 ScrollX = 0;
    // Entry 0 is the count of printed lines ("16"), entries 1 to 16 are
    // printed in order, entry 17 is never shown.
    std::array<QString, 18> AboutLines;

    // Fills the credits, renders them into a fresh P1 and starts the scroll.
    void Form_Load();
    // Prints one line black at x 10 and again yellow one pixel right and
    // down, then moves the print position below the second print.
    virtual void PrintText(const QString &text);
    void Timer1_Timer();
    void cmdClose_Click();

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void fillAboutLines();

    QFont m_printFont;
    int m_lineHeight = 0;
    QPoint m_printPos; // P1's current print position
    QPoint m_copyPos; // where the last tick put the picture
    bool m_copyPending = false; // the last tick's copy is still to be painted
};

} // namespace tunvaro
