#pragma once

#include "fakedevice.h"
#include "fakeservices.h"
#include "ui/form1.h"

#include <memory>

namespace tunvaro::test {

// The fakes a rig's window owns, reached through raw pointers. A pointer
// stays null where a real device or real details took the fake's place.
struct FakeHandles {
    FakeDevice *device = nullptr;
    FakeDetails *details = nullptr;
    FakeDialogs *dialogs = nullptr;
    FakePrompts *prompts = nullptr;
    FakeOpener *opener = nullptr;
};

// The window's services with every outside service faked, apart from a real
// device or real details when given; handles gets the fakes' pointers.
Form1Services fakeServices(FakeHandles &handles, std::unique_ptr<MciDevice> realDevice = nullptr,
    std::unique_ptr<FileDetails> realDetails = nullptr);

// A main window built offscreen with every outside service faked.
struct FormRig : FakeHandles {
    FormRig();
    // With a real device or real details in place of the fakes (their
    // pointers then stay null).
    explicit FormRig(
        std::unique_ptr<MciDevice> realDevice, std::unique_ptr<FileDetails> realDetails = nullptr);

    std::unique_ptr<Form1> form;
};

} // namespace tunvaro::test
