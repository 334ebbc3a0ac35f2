#pragma once

class QKeyEvent;

namespace tunvaro {

// Key codes and the modifier mask as the window's key handlers take them:
// letters 65-90, digits 48-57, Enter 13, Delete 46, keypad Del 110, F1 112;
// Shift 1, Ctrl 2, Alt 4. Keys without a code give 0.
int keyCodeOf(const QKeyEvent *event);
int shiftMaskOf(const QKeyEvent *event);

inline constexpr int KeyEnter = 13;
inline constexpr int KeyDelete = 46;
inline constexpr int KeyKeypadDelete = 110;
inline constexpr int KeyF = 70;
inline constexpr int MaskShift = 1;
inline constexpr int MaskCtrl = 2;
inline constexpr int MaskAlt = 4;

} // namespace tunvaro
