#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <chrono>
#include <optional>

namespace tunvaro {

// Starts this very program (/proc/self/exe) once more, with variable set to
// a marker made for this copy alone, and returns what the copy answered with
// writeHelperAnswer. The copy is expected to notice the marker before main
// (a static object's constructor), do one small job, answer and _exit:
// whatever it loads in doing so goes away with it. Its standard error goes
// to /dev/null, and any value variable had here is not passed on.
// nullopt when it could not be started, did not exit with status 0, did not
// answer with this copy's token, or was still running after timeout (it is
// then killed and reaped before this returns). Blocks the caller for at most
// timeout; never call it on the window's thread.
std::optional<QByteArray> outputOfHelperCopy(const char *variable, std::chrono::milliseconds timeout);

// True only in a copy started by outputOfHelperCopy for variable. The marker
// reads "<device>.<inode>.<token>": the device and inode numbers of the pipe
// the parent made for the copy's standard output, and a random token of 32
// hexadecimal digits. It holds only while standard output is that very pipe,
// which nothing but the parent can give; so a value set by anyone else (the
// user's "1", one inherited or left over from an earlier copy) is not ours,
// and the program runs as usual.
bool isHelperCopy(const char *variable);

// In a copy: writes the marker's token and a line break, then answer, on
// standard output; the parent takes only an answer that starts with its own
// token. False when not all of it could be written.
bool writeHelperAnswer(const char *variable, QByteArrayView answer);

} // namespace tunvaro
