#pragma once

#include <QByteArray>

// What the pipeline asks of the engine's start beyond PlaybackPipeline's
// static interface (startEngine, outputFactory, ...); both are carried out in
// enginestartup.cpp.
namespace tunvaro {

// The output made from factory refused an open: later opens play into
// silence until PlaybackPipeline::refreshOutput finds an output again.
void forgetOutput(const QByteArray &factory);

} // namespace tunvaro
