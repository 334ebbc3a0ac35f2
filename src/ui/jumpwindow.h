#pragma once

#include "ui/listmodels.h"
#include "ui/matchlistmodel.h"

#include <QList>
#include <QWidget>

class QLineEdit;
class QListView;

namespace tunvaro {

// The "Jump to Song" window: a field ("Find") and the playlist entries
// that match what is typed in it ("Matches"). It finds nothing itself: it
// announces the text typed, shows the matches it is given and announces
// the choice of one. Enter in the field or in the list chooses the selected
// match (the first is selected whenever matches are shown); a double-click
// chooses the match clicked; Escape closes the window. Up, Down, Page Up
// and Page Down in the field move through the matches.
class JumpWindow : public QWidget {
    Q_OBJECT

public:
    explicit JumpWindow(const EntryListModel &playlist, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QListView *matchList() const { return m_list; }
    const MatchListModel &matches() const { return m_matches; }

    // Shows rows (ascending playlist rows) as the matches, the first one
    // selected and in sight.
    void showMatches(QList<int> rows);
    // The playlist row of the selected match, of the first one when none is
    // selected; -1 when there are no matches.
    int chosenRow() const;

signals:
    // The field's text changed, by typing or otherwise.
    void queryChanged(const QString &query);
    // Enter was pressed in the field or in the list.
    void enterPressed();
    // A match was double-clicked: the playlist row it shows.
    void matchDoubleClicked(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    MatchListModel m_matches;
    QLineEdit *m_field = nullptr;
    QListView *m_list = nullptr;
};

} // namespace tunvaro
