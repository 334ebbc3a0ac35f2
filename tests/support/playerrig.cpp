#include "playerrig.h"

#include "routines/offthread.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QTest>

namespace tunvaro::test {

PlayerRig::PlayerRig()
    : PlayerRig(nullptr)
{
}

PlayerRig::PlayerRig(std::unique_ptr<MciDevice> realDevice, std::unique_ptr<FileDetails> realDetails)
    : player(std::make_unique<Player>(fakeServices(*this, std::move(realDevice), std::move(realDetails))))
{
}

void PlayerRig::settle()
{
    QTRY_VERIFY_WITH_TIMEOUT(pendingWork() == 0, 10000);
    QCoreApplication::processEvents();
}

QStringList itemsOf(const QListWidget *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items.append(list->item(i)->text());
    return items;
}

} // namespace tunvaro::test
