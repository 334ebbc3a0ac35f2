#pragma once

#include "core/soundoutputs.h"

typedef struct _GstElement GstElement;

namespace tunvaro {

// The sound outputs GStreamer's device monitor lists (class "Audio/Sink"),
// process-wide. The monitor starts once, on a thread of its own, after the
// engine has started (startOutputMonitor, which PlaybackPipeline::startEngine
// calls), and follows outputs added and removed from its bus's sync handler;
// each change is told through outputWatch() as values. Nothing here runs
// before GStreamer has started.
SoundOutputWatch &outputWatch();
void startOutputMonitor();
// The outputs listed now.
QList<SoundOutput> listedOutputs();

// The output later sinks are made for: "" for the engine's own choice.
void chooseOutput(const QString &id);
QString chosenOutput();
// A new sink from the chosen output (gst_device_create_element), floating;
// null when the engine's own choice is in use or the chosen output is not
// listed (gone), and then the engine's own choice plays.
GstElement *makeChosenOutput();

} // namespace tunvaro
