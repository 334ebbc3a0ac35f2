#include "ui/seekbar.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace tunvaro {

namespace {

// A progress bar is read out as a value nobody can change; this one is a
// slider, and setting its value asks for a seek as the mouse would.
class SeekBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SeekBarAccessible(SeekBar *bar)
        : QAccessibleWidget(bar, QAccessible::Slider)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString::number(bar()->value());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return bar()->value(); }
    QVariant maximumValue() const override { return bar()->maximum(); }
    QVariant minimumValue() const override { return bar()->minimum(); }
    QVariant minimumStepSize() const override { return SeekBar::Step; }
    // The value shown changes only when the owner draws the new position.
    void setCurrentValue(const QVariant &value) override
    {
        emit bar()->seekRequested(std::clamp(value.toInt(), bar()->minimum(), bar()->maximum()));
    }

private:
    SeekBar *bar() const { return static_cast<SeekBar *>(widget()); }
};

QAccessibleInterface *seekBarAccessible(const QString &className, QObject *object)
{
    if (className != QLatin1String(SeekBar::staticMetaObject.className()))
        return nullptr;
    auto *bar = qobject_cast<SeekBar *>(object);
    return bar ? new SeekBarAccessible(bar) : nullptr;
}

} // namespace

SeekBar::SeekBar(QWidget *parent)
    : QProgressBar(parent)
{
    // Installing the same factory again changes nothing.
    QAccessible::installFactory(seekBarAccessible);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Position"));
}

int SeekBar::valueAt(int x) const
{
    // The first and the last pixel of the contents are the two ends.
    const QRect inside = contentsRect();
    return QStyle::sliderValueFromPosition(
        minimum(), maximum(), x - inside.left(), inside.width() - 1, isRightToLeft());
}

void SeekBar::request(int value)
{
    emit seekRequested(std::clamp(value, minimum(), maximum()));
}

void SeekBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QProgressBar::mousePressEvent(event);
        return;
    }
    event->accept();
    m_dragged = valueAt(event->position().toPoint().x());
    request(*m_dragged);
}

void SeekBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragged || !(event->buttons() & Qt::LeftButton)) {
        QProgressBar::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const int value = valueAt(event->position().toPoint().x());
    if (value == *m_dragged)
        return;
    m_dragged = value;
    request(value);
}

void SeekBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragged.reset();
    QProgressBar::mouseReleaseEvent(event);
}

void SeekBar::keyPressEvent(QKeyEvent *event)
{
    // Left and Right go the way the bar grows on screen.
    const int forward = isRightToLeft() ? -1 : 1;
    switch (event->key()) {
    case Qt::Key_Left: request(value() - forward * Step); break;
    case Qt::Key_Right: request(value() + forward * Step); break;
    case Qt::Key_Up: request(value() + Step); break;
    case Qt::Key_Down: request(value() - Step); break;
    case Qt::Key_PageUp: request(value() + PageStep); break;
    case Qt::Key_PageDown: request(value() - PageStep); break;
    case Qt::Key_Home: request(minimum()); break;
    case Qt::Key_End: request(maximum()); break;
    default: QProgressBar::keyPressEvent(event); return;
    }
    event->accept();
}

void SeekBar::paintEvent(QPaintEvent *event)
{
    QProgressBar::paintEvent(event);
    // A progress bar's style draws no focus; the keys need one to be found.
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
}

} // namespace tunvaro
