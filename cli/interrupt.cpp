#include "cli/interrupt.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace erasefx::cli {
namespace {

std::mutex registryMutex;
std::vector<std::string> temporaries;
std::vector<pid_t> children;
std::atomic<bool> installed{false};
std::atomic<bool> interrupted{false};

sigset_t InterruptSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  return signals;
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "SIGHUP";
  }
}

// Whatever a child was writing is removed anyway, so it is killed outright:
// a decoder blocked on a full pipe would not even see a gentler signal.
void StopChild(pid_t pid) {
  kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

[[noreturn]] void Watch() {
  const sigset_t signals = InterruptSignals();
  int signal = 0;
  while (sigwait(&signals, &signal) != 0) {
  }
  interrupted = true;
  // Held to the end: nothing new is made once the sweep has begun.
  registryMutex.lock();
  for (pid_t pid : children) StopChild(pid);
  // The children are gone before their output files are removed, so none
  // is written again after its removal.
  for (const std::string& path : temporaries) unlink(path.c_str());
  // A progress bar on a terminal leaves its line open.
  std::fprintf(stderr, "%serasefx: interrupted by %s; the output was not written\n",
               isatty(STDERR_FILENO) == 1 ? "\n" : "", SignalName(signal));
  std::fflush(stderr);
  _exit(128 + signal);
}

template <class T>
void Erase(std::vector<T>& list, const T& item) {
  const auto found = std::find(list.begin(), list.end(), item);
  if (found != list.end()) list.erase(found);
}

}  // namespace

void InstallInterruptHandling() {
  const sigset_t signals = InterruptSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread(Watch).detach();
  installed = true;
}

bool Interrupted() { return interrupted; }

void AwaitInterruptExit() {
  if (!installed) return;
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

std::string MakeTemporary(const std::function<std::string()>& make) {
  std::lock_guard<std::mutex> lock(registryMutex);
  std::string path = make();
  if (!path.empty()) temporaries.push_back(path);
  return path;
}

void ForgetTemporary(const std::string& path) {
  std::lock_guard<std::mutex> lock(registryMutex);
  Erase(temporaries, path);
}

pid_t StartChild(const std::function<pid_t()>& spawn) {
  std::lock_guard<std::mutex> lock(registryMutex);
  const pid_t pid = spawn();
  if (pid > 0) children.push_back(pid);
  return pid;
}

void ForgetChild(pid_t pid) {
  std::lock_guard<std::mutex> lock(registryMutex);
  Erase(children, pid);
}

}  // namespace erasefx::cli
