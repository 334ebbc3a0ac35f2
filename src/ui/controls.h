#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;

// Places and sizes are written in twips, 15 to a pixel, and colours as
// 0x00BBGGRR (blue, green, red bytes), the way the window tables give them.
namespace tunvaro {

constexpr int TwipsPerPixel = 15;

// Twips to pixels, rounded to the nearest pixel.
constexpr int tw(int twips)
{
    return (twips >= 0 ? twips + TwipsPerPixel / 2 : twips - TwipsPerPixel / 2) / TwipsPerPixel;
}

inline QRect twRect(int left, int top, int width, int height)
{
    return QRect(tw(left), tw(top), tw(width), tw(height));
}

// The colours the windows are painted with, as 0x00BBGGRR.
namespace colours {
inline constexpr unsigned Black = 0x000000;
inline constexpr unsigned DarkGrey = 0x404040;
inline constexpr unsigned Pink = 0xFFC0FF;
inline constexpr unsigned PaleCyan = 0xFFFFC0;
inline constexpr unsigned Navy = 0x800000;
inline constexpr unsigned Red = 0x0000FF;
inline constexpr unsigned Blue = 0xFF0000;
inline constexpr unsigned Yellow = 0x00FFFF;
inline constexpr unsigned White = 0xFFFFFF;
} // namespace colours

// Names a control and puts it at rect (pixels).
template <typename W> W *place(W *widget, const char *name, const QRect &rect)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(rect);
    return widget;
}

// 0x00BBGGRR -> the colour.
constexpr QColor bgr(unsigned value)
{
    return QColor(static_cast<int>(value & 0xff), static_cast<int>((value >> 8) & 0xff),
        static_cast<int>((value >> 16) & 0xff));
}

// A text box in the pale cyan of every box of the player, text colour fore
// (0x00BBGGRR), vertically centred.
QLineEdit *textBox(QWidget *parent, const char *name, const QString &text, const QRect &rect, unsigned fore,
    Qt::Alignment align = Qt::AlignLeft);

void setBackColor(QWidget *widget, const QColor &color);
void setForeColor(QWidget *widget, const QColor &color);
QColor foreColor(const QWidget *widget);

// The desktop's button-shadow colour, used for labels of inputs that are off.
QColor buttonShadowColor();

// How wide label becomes, in pixels, when adjustSize() follows
// setText(text), worked out from its font without touching it. Holds for a
// plain-text label without word wrap, picture, frame or indent, as QLabel
// sizes one: its text's bounding box plus its margins, within its minimum
// and maximum widths.
int plainLabelWidth(const QLabel &label, QStringView text);

} // namespace tunvaro
