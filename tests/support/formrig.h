#pragma once

#include "fakedevice.h"
#include "fakeservices.h"
#include "ui/form1.h"

#include <memory>

namespace tunvaro::test {

// A main window built offscreen with every outside service faked; the raw
// pointers reach the fakes the window owns.
struct FormRig {
    FormRig();
    // With a real device or real details in place of the fakes (their
    // pointers below then stay null).
    explicit FormRig(
        std::unique_ptr<MciDevice> realDevice, std::unique_ptr<FileDetails> realDetails = nullptr);

    FakeDevice *device = nullptr;
    FakeDetails *details = nullptr;
    FakeDialogs *dialogs = nullptr;
    FakePrompts *prompts = nullptr;
    FakeOpener *opener = nullptr;
    std::unique_ptr<Form1> form;
};

} // namespace tunvaro::test
