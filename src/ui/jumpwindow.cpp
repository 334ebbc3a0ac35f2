/*
 * Lays out the Jump to Song window as a search field over a list of matches, and turns its keys
 * and clicks into signals. The list shows a MatchListModel built over the playlist model.
 * showMatches fills it and selects the first match, and chosenRow reads the selection back as a
 * playlist row. One event filter on both the field and the list handles Enter, Escape and the
 * paging keys before either widget sees them.
 */
#include "ui/jumpwindow.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

#include <utility>

namespace tunvaro {

JumpWindow::JumpWindow(const EntryListModel &playlist, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_matches(playlist)
{
    setObjectName(QStringLiteral("JumpWindow"));
    setWindowTitle(QStringLiteral("Jump to Song"));
    resize(360, 320);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("Find"));
    m_field->setAccessibleName(QStringLiteral("Find"));
    m_field->setClearButtonEnabled(true);

    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("Matches"));
    m_list->setAccessibleName(QStringLiteral("Matches"));
    m_list->setModel(&m_matches);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // As the playlist: one line per row, laid out in slices, only the rows
    // in sight drawn, so any number of matches shows at once.
    m_list->setUniformItemSizes(true);
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(20000);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_field);
    layout->addWidget(m_list);
    // Focusing the window puts the focus in the field, so typing starts there.
    setFocusProxy(m_field);

    m_field->installEventFilter(this);
    m_list->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, &JumpWindow::queryChanged);
    // The clicked match is turned into a playlist row; a -1, for an index outside the matches,
    // emits nothing.
    connect(m_list, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        const int row = m_matches.playlistRow(index.row());
        if (row >= 0)
            emit matchDoubleClicked(row);
    });
}

void JumpWindow::showMatches(QList<int> rows)
{
    m_matches.setRows(std::move(rows));
    if (m_matches.count() > 0) {
        const QModelIndex first = m_matches.index(0);
        // Setting the current index with ClearAndSelect both selects the first match and makes it
        // current, which chosenRow needs. With no matches, the list is left as the reset left it.
        m_list->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
        m_list->scrollTo(first);
    }
}

int JumpWindow::chosenRow() const
{
    const QModelIndex current = m_list->selectionModel()->currentIndex();
    const bool selected = current.isValid() && m_list->selectionModel()->isSelected(current);
    // A current row that is not selected counts as no choice and falls back to match 0; with no
    // matches, playlistRow(0) gives -1.
    return m_matches.playlistRow(selected ? current.row() : 0);
}

bool JumpWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    // Returning true stops the key there, so neither the field nor the list also acts on Enter.
    case Qt::Key_Enter: emit enterPressed(); return true;
    case Qt::Key_Escape: close(); return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // From the field, the keys move through the matches.
        if (watched == m_field) {
            // The same key event is handed to the list, which moves its current match; returning
            // true keeps the field's cursor still.
            QCoreApplication::sendEvent(m_list, event);
            return true;
        }
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void JumpWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape pressed where neither filtered widget has the focus still closes the window.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tunvaro
