#pragma once

// The OS process has been asked to stop (SIGINT, SIGTERM). Work that can run long on the game thread,
// such as loading a pack, checks it between steps so the stop is not held up until the work ends.
bool IsEngineExitRequested();
// Safe to call from a signal handler. There is no way back: the process is on its way out.
void RequestEngineExit();
