/*
 * Builds the main window's services for tests. fakeServices puts a fake in place of each outside
 * service not given as real, and writes each fake's raw pointer into handles before moving
 * ownership into the returned services. FormRig passes itself as those handles.
 */
#include "formrig.h"

namespace tunvaro::test {

Form1Services fakeServices(
    FakeHandles &handles, std::unique_ptr<MciDevice> realDevice, std::unique_ptr<FileDetails> realDetails)
{
    Form1Services services;
    if (realDevice) {
        services.device = std::move(realDevice);
    } else {
        auto fake = std::make_unique<FakeDevice>();
        // The pointer is taken before the move, which leaves fake empty.
        handles.device = fake.get();
        services.device = std::move(fake);
    }
    if (realDetails) {
        services.details = std::move(realDetails);
    } else {
        auto fake = std::make_unique<FakeDetails>();
        handles.details = fake.get();
        services.details = std::move(fake);
    }
    auto dialogs = std::make_unique<FakeDialogs>();
    auto prompts = std::make_unique<FakePrompts>();
    auto opener = std::make_unique<FakeOpener>();
    handles.dialogs = dialogs.get();
    handles.prompts = prompts.get();
    handles.opener = opener.get();
    services.dialogs = std::move(dialogs);
    services.prompts = std::move(prompts);
    services.opener = std::move(opener);
    return services;
}

FormRig::FormRig()
    : FormRig(nullptr)
{
}

// The FakeHandles base is built before form, so *this can take the pointers here.
FormRig::FormRig(std::unique_ptr<MciDevice> realDevice, std::unique_ptr<FileDetails> realDetails)
    : form(std::make_unique<Form1>(fakeServices(*this, std::move(realDevice), std::move(realDetails))))
{
}

} // namespace tunvaro::test
