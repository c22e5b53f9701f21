// The per-platform half of WorkerThread. Internal to the platform layer.
#pragma once

#include "platform/thread.h"

namespace zelk::platform {

// Starts entry(self) on a new thread; the Native handle is handed back owned.
bool StartNative(WorkerThread::Native*& out, void (*entry)(WorkerThread*), WorkerThread* self);
// Takes ownership of the handle: joins a finished thread, detaches one that is not.
void FinishNative(WorkerThread::Native* native, bool finished);

}  // namespace zelk::platform
