#pragma once

#include <QProgressBar>

#include <optional>

namespace tunvaro {

// A progress bar the user seeks with. It looks and draws as a QProgressBar,
// but a press or drag of the left button, and the arrow, page, Home and End
// keys while it has the focus, ask for a new value through seekRequested;
// the bar itself never changes its value, which whoever owns it sets from
// its own state. It takes the focus by click and Tab and is never disabled.
// Screen readers see it as a slider named "Position" whose value can be set.
class SeekBar : public QProgressBar {
    Q_OBJECT

public:
    // What Left/Right and Up/Down move, and what PageUp/PageDown move.
    static constexpr int Step = 5;
    static constexpr int PageStep = 20;

    explicit SeekBar(QWidget *parent = nullptr);

    // The value under x (in the widget's coordinates), from the left edge of
    // the contents rect (minimum) to its right edge (maximum), held within
    // them beyond either edge.
    int valueAt(int x) const;

signals:
    // The user asks for value, always within minimum and maximum.
    void seekRequested(int value);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void request(int value);

    // The value last asked for during the drag in progress, so that a drag
    // asks once for each value it passes, not once per mouse move.
    std::optional<int> m_dragged;
};

} // namespace tunvaro
