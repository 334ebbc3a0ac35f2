#include "ui/keys.h"

#include <QKeyEvent>

namespace tunvaro {

int keyCodeOf(const QKeyEvent *event)
{
    const int key = event->key();
    const bool keypad = event->modifiers().testFlag(Qt::KeypadModifier);
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return key; // the same codes as the letters' and digits' characters
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return KeyEnter;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return keypad ? KeyKeypadDelete : KeyDelete;
    // With Num Lock on, the keypad's Del key types the decimal separator: a
    // point, or a comma where the keyboard layout says so.
    case Qt::Key_Period:
    case Qt::Key_Comma: return keypad ? KeyKeypadDelete : 0;
    default: return 0;
    }
}

int shiftMaskOf(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers m = event->modifiers();
    return (m.testFlag(Qt::ShiftModifier) ? MaskShift : 0) | (m.testFlag(Qt::ControlModifier) ? MaskCtrl : 0)
        | (m.testFlag(Qt::AltModifier) ? MaskAlt : 0);
}

} // namespace tunvaro
