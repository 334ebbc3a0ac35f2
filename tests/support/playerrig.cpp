#include "playerrig.h"

#include <QListWidget>

namespace tunvaro::test {

PlayerRig::PlayerRig()
    : PlayerRig(nullptr)
{
}

PlayerRig::PlayerRig(std::unique_ptr<MciDevice> realDevice, std::unique_ptr<FileDetails> realDetails)
{
    Form1Services services;
    if (realDevice) {
        services.device = std::move(realDevice);
    } else {
        auto fake = std::make_unique<FakeDevice>();
        device = fake.get();
        services.device = std::move(fake);
    }
    if (realDetails) {
        services.details = std::move(realDetails);
    } else {
        auto fake = std::make_unique<FakeDetails>();
        details = fake.get();
        services.details = std::move(fake);
    }
    auto fakeDialogs = std::make_unique<FakeDialogs>();
    auto fakePrompts = std::make_unique<FakePrompts>();
    auto fakeOpener = std::make_unique<FakeOpener>();
    dialogs = fakeDialogs.get();
    prompts = fakePrompts.get();
    opener = fakeOpener.get();
    services.dialogs = std::move(fakeDialogs);
    services.prompts = std::move(fakePrompts);
    services.opener = std::move(fakeOpener);
    player = std::make_unique<Player>(std::move(services));
}

QStringList itemsOf(const QListWidget *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items.append(list->item(i)->text());
    return items;
}

} // namespace tunvaro::test
