#pragma once

#include "core/soundoutputs.h"

typedef struct _GstElement GstElement;

namespace tunvaro {

// The sound outputs GStreamer's device monitor lists (class "Audio/Sink"),
// process-wide. The monitor starts once, on a thread of its own, when both
// the engine has started (PlaybackPipeline::startEngine calls
// engineStartedForOutputs) and the window wants the outputs (the watch's
// want(): its device providers load the system's sound libraries into the
// process for good, which a player that never lists them is spared). It
// follows outputs added and removed from its bus's sync handler. The first
// list told is the whole one found by its start; each change after it is
// told as it comes, all through outputWatch() as values numbered in the
// order the list changed. Nothing here runs before GStreamer has started.
SoundOutputWatch &outputWatch();
void engineStartedForOutputs();
// The outputs listed now.
QList<SoundOutput> listedOutputs();

// The output later sinks are made for: "" for the engine's own choice.
void chooseOutput(const QString &id);
QString chosenOutput();
// A sink of output id failed: the engine's own choice is used from now on,
// unless another output was chosen meanwhile.
void forgetChosenOutput(const QString &id);
// Whether the output of id is listed now.
bool isListedOutput(const QString &id);
// A new sink from the chosen output (gst_device_create_element), floating,
// and that output's id in *id; null when the engine's own choice is in use
// or the chosen output is not listed (gone), and then the engine's own
// choice plays.
GstElement *makeChosenOutput(QString *id);
// For tests: whether the monitor was started (it starts only once the
// outputs are wanted and the engine has started).
bool outputMonitorStarted();

} // namespace tunvaro
