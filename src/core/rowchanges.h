#pragma once

#include <QAbstractItemModel>
#include <QObject>

#include <algorithm>
#include <functional>

// One way for a list of values kept beside a list model, one value per row
// (the playlist's parts of its total, Jump to Song's keys), to follow the
// model's rows however they change.
namespace tunvaro {

// A change to the rows of a flat list model, as the model announces it.
struct RowChange {
    enum Kind { Inserted, Removed, Moved, Reset };
    Kind kind = Reset;
    // Rows first to last, both included: where the new rows stand
    // (Inserted), or the rows that go or move, counted before the change.
    int first = 0;
    int last = -1;
    // Moved: the row they go before, counted before the move; never inside
    // first to last.
    int before = 0;
    // Reset: how many rows the model has afterwards.
    int rows = 0;

    int count() const { return last - first + 1; }
};

// Makes side, one value per row, follow change: inserted rows get blank,
// removed rows' values go, moved rows' values go with them, and a reset
// leaves rows blank values. For QList and std::vector alike.
template <typename List>
void followRowChange(List &side, const RowChange &change, const typename List::value_type &blank = {})
{
    const auto at = [&side](int row) { return side.begin() + row; };
    switch (change.kind) {
    case RowChange::Inserted: side.insert(at(change.first), change.count(), blank); break;
    case RowChange::Removed: side.erase(at(change.first), at(change.last + 1)); break;
    case RowChange::Moved:
        if (change.before > change.last)
            std::rotate(at(change.first), at(change.last + 1), at(change.before));
        else if (change.before < change.first)
            std::rotate(at(change.before), at(change.first), at(change.last + 1));
        break;
    case RowChange::Reset: side = List(change.rows, blank); break;
    }
}

// Calls changed with each change to the top-level rows of model once it is
// made (rows inserted, removed or moved, or a reset), for as long as context
// lives. A change inside rows (dataChanged) is no change to the rows.
void onRowChanges(
    const QAbstractItemModel *model, const QObject *context, std::function<void(const RowChange &)> changed);

} // namespace tunvaro
