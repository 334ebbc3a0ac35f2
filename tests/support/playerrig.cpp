#include "playerrig.h"

#include "listentries.h"

#include "routines/offthread.h"

#include <QCoreApplication>
#include <QListView>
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

QStringList itemsOf(const QListView *list)
{
    return shown(*list->model());
}

} // namespace tunvaro::test
