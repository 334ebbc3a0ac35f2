#include "formrig.h"

namespace tunvaro::test {

FormRig::FormRig()
    : FormRig(nullptr)
{
}

FormRig::FormRig(std::unique_ptr<MciDevice> realDevice, std::unique_ptr<FileDetails> realDetails)
{
    std::unique_ptr<MciDevice> theDevice = std::move(realDevice);
    if (!theDevice) {
        auto fakeDevice = std::make_unique<FakeDevice>();
        device = fakeDevice.get();
        theDevice = std::move(fakeDevice);
    }
    std::unique_ptr<FileDetails> theDetails = std::move(realDetails);
    if (!theDetails) {
        auto fakeDetails = std::make_unique<FakeDetails>();
        details = fakeDetails.get();
        theDetails = std::move(fakeDetails);
    }
    auto fakeDialogs = std::make_unique<FakeDialogs>();
    auto fakePrompts = std::make_unique<FakePrompts>();
    auto fakeOpener = std::make_unique<FakeOpener>();
    dialogs = fakeDialogs.get();
    prompts = fakePrompts.get();
    opener = fakeOpener.get();
    Form1Services services;
    services.device = std::move(theDevice);
    services.details = std::move(theDetails);
    services.dialogs = std::move(fakeDialogs);
    services.prompts = std::move(fakePrompts);
    services.opener = std::move(fakeOpener);
    form = std::make_unique<Form1>(std::move(services));
}

} // namespace tunvaro::test
