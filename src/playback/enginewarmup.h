#pragma once

class QObject;

namespace tunvaro {

// Starts the sound engine (PlaybackPipeline::warmUp) on a worker thread once
// window has been painted for the first time and the event loop has come
// back to idle, so that nothing slow runs before the window is on screen and
// the first Play costs no more than the later ones. A window that is never
// painted leaves the engine to the first open, as before. The window's own
// thread only ever starts the worker.
void warmUpEngineOnceShown(QObject *window);

} // namespace tunvaro
