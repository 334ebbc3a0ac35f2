/*
 * Helpers that create and colour controls using the twip and 0x00BBGGRR conventions of controls.h.
 * They also predict a label's width. setBackColor and setForeColor each change a copy of the
 * widget's palette and set it back. plainLabelWidth measures with the label's font, so many
 * lengths can be tried without touching the label.
 */
#include "ui/controls.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QStyle>
#include <QWidget>

namespace tunvaro {

QLineEdit *textBox(QWidget *parent, const char *name, const QString &text, const QRect &rect, unsigned fore,
    Qt::Alignment align)
{
    auto *e = place(new QLineEdit(text, parent), name, rect);
    // The caller's align chooses only the horizontal placement; vertical centring is added to
    // every box.
    e->setAlignment(align | Qt::AlignVCenter);
    setBackColor(e, bgr(colours::PaleCyan));
    setForeColor(e, bgr(fore));
    return e;
}

void setBackColor(QWidget *widget, const QColor &color)
{
    QPalette p = widget->palette();
    // All three background roles are set, so the colour shows whichever role the style fills from;
    // auto-fill makes a plain widget paint its Window role.
    p.setColor(QPalette::Window, color);
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Button, color);
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

void setForeColor(QWidget *widget, const QColor &color)
{
    QPalette p = widget->palette();
    // Foreground roles are written for each colour group, so text keeps this colour while the
    // widget is inactive or disabled.
    for (auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        p.setColor(group, QPalette::WindowText, color);
        p.setColor(group, QPalette::Text, color);
        p.setColor(group, QPalette::ButtonText, color);
    }
    widget->setPalette(p);
}

QColor foreColor(const QWidget *widget)
{
    return widget->palette().color(QPalette::Active, QPalette::WindowText);
}

QColor buttonShadowColor()
{
    // Read from the application palette, not a widget's, so every caller gets the same shade.
    return QApplication::palette().color(QPalette::Active, QPalette::Dark);
}

int plainLabelWidth(const QLabel &label, QStringView text)
{
    const QString whole = text.toString();
    // QLabel leaves out the horizontal centring, which only moves the box,
    // and measures in a 2000-pixel box that a line without wrapping
    // overflows freely.
    const Qt::Alignment align = QStyle::visualAlignment(
        whole.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, label.alignment());
    const int flags = static_cast<int>(align & ~(Qt::AlignVCenter | Qt::AlignHCenter));
    const QMargins margins = label.contentsMargins();
    const int width = label.fontMetrics().boundingRect(0, 0, 2000, 2000, flags, whole).width()
        + 2 * label.margin() + margins.left() + margins.right();
    // The measured width is clamped to the label's limits: a 50-pixel text with minimumWidth 80
    // gives 80.
    return qBound(label.minimumWidth(), width, label.maximumWidth());
}

} // namespace tunvaro
