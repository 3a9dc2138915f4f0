// An interrupted run leaves nothing behind. SIGINT, SIGTERM and SIGHUP are
// taken by one thread of their own: it stops the ffmpeg children, removes
// every temporary output still in the making and ends the process with
// 128 + the signal's number (130, 143, 129).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace erasefx::cli {

// Call first in main, before any other thread exists: every later thread
// inherits the blocked signals, so only the watcher ever sees them.
void InstallInterruptHandling();

// True once a signal has arrived; the watcher then ends the process, and a
// failure seen meanwhile (a child that died of the same signal) is not
// reported.
bool Interrupted();
// Waits for the watcher to end the process; returns only when interrupt
// handling is not installed.
void AwaitInterruptExit();

// Runs `make` and records the temporary file it returns, under the lock the
// watcher takes, so no file is made between the watcher's sweep and the end.
std::string MakeTemporary(const std::function<std::string()>& make);
void ForgetTemporary(const std::string& path);

// The same for a child process: `spawn` returns its id (or -1).
pid_t StartChild(const std::function<pid_t()>& spawn);
void ForgetChild(pid_t pid);

}  // namespace erasefx::cli
