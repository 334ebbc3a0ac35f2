#include "formrig.h"

namespace tunvaro::test {

FormRig::FormRig()
{
    auto fakeDevice = std::make_unique<FakeDevice>();
    auto fakeDetails = std::make_unique<FakeDetails>();
    auto fakeDialogs = std::make_unique<FakeDialogs>();
    auto fakePrompts = std::make_unique<FakePrompts>();
    auto fakeOpener = std::make_unique<FakeOpener>();
    device = fakeDevice.get();
    details = fakeDetails.get();
    dialogs = fakeDialogs.get();
    prompts = fakePrompts.get();
    opener = fakeOpener.get();
    Form1Services services;
    services.device = std::move(fakeDevice);
    services.details = std::move(fakeDetails);
    services.dialogs = std::move(fakeDialogs);
    services.prompts = std::move(fakePrompts);
    services.opener = std::move(fakeOpener);
    form = std::make_unique<Form1>(std::move(services));
}

} // namespace tunvaro::test
