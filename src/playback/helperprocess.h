#pragma once

#include <QByteArray>

#include <chrono>
#include <optional>

namespace tunvaro {

// Starts this very program (/proc/self/exe) once more, with variable set to
// "1" in its environment, and returns what it wrote on its standard output.
// The copy is expected to notice the variable before main (a static object's
// constructor), do one small job, write its answer and _exit: whatever it
// loads in doing so goes away with it. Its standard error goes to /dev/null.
// nullopt when it could not be started, did not exit with status 0, or was
// still running after timeout (it is then killed and reaped before this
// returns). Blocks the caller for at most timeout; never call it on the
// window's thread.
std::optional<QByteArray> outputOfHelperCopy(const char *variable, std::chrono::milliseconds timeout);

// True in a copy started by outputOfHelperCopy for variable.
bool isHelperCopy(const char *variable);

} // namespace tunvaro
