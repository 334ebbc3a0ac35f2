#pragma once

#include <memory>

typedef struct _GstElement GstElement;

// The silent sink that records what reaches the output, for tests and
// measurements (outputrecorder.h, PlaybackPipeline::recordOutputTo).
namespace tunvaro {

class OutputRecorder;

// The recorder set by PlaybackPipeline::recordOutputTo; null for none, and
// then an open plays to the sound output.
std::shared_ptr<OutputRecorder> outputRecorderInUse();

// A fakesink that plays at the speed of real sound, every buffer and every
// stream start recorded on the way in.
GstElement *makeRecordingSink(std::shared_ptr<OutputRecorder> recorder);

} // namespace tunvaro
