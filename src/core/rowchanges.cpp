/*
 * Forwards a model's top-level row signals to one callback as RowChange values, so that side lists
 * can follow them with followRowChange.
 */
#include "core/rowchanges.h"

#include <memory>

namespace tunvaro {

void onRowChanges(
    const QAbstractItemModel *model, const QObject *context, std::function<void(const RowChange &)> changed)
{
    // The four connections share one callback, so any state it captures exists once.
    const auto call = std::make_shared<std::function<void(const RowChange &)>>(std::move(changed));
    QObject::connect(model, &QAbstractItemModel::rowsInserted, context,
        [call](const QModelIndex &parent, int first, int last) {
            // Rows under a parent row are not reported.
            if (!parent.isValid())
                (*call)(RowChange { RowChange::Inserted, first, last });
        });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, context,
        [call](const QModelIndex &parent, int first, int last) {
            if (!parent.isValid())
                (*call)(RowChange { RowChange::Removed, first, last });
        });
    QObject::connect(model, &QAbstractItemModel::rowsMoved, context,
        [call](const QModelIndex &parent, int first, int last, const QModelIndex &to, int before) {
            // Moves into or out of a child level are not reported.
            if (!parent.isValid() && !to.isValid())
                (*call)(RowChange { RowChange::Moved, first, last, before });
        });
    // A reset has no row range, so rows carries the count read after the reset, letting a side
    // list be rebuilt at that size.
    QObject::connect(model, &QAbstractItemModel::modelReset, context, [call, model] {
        (*call)(RowChange { RowChange::Reset, 0, -1, 0, model->rowCount() });
    });
}

} // namespace tunvaro
