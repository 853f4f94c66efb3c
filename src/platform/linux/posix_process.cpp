#include "platform/linux/posix_process.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

#include <cerrno>
#include <csignal>
#include <climits>
#include <unistd.h>

namespace quorvel::platform::linuxdesktop {

Pid PosixProcess::parentProcessId() { return static_cast<Pid>(::getppid()); }

ProcessProbe PosixProcess::probe(Pid pid) {
  if (::kill(pid, 0) == 0) return ProcessProbe::Exists;
  return errno == ESRCH ? ProcessProbe::NoSuchProcess : ProcessProbe::OtherFailure;
}

void PosixProcess::exit(int status) {
  // Every line was written unbuffered; _exit keeps detached threads from
  // running into destroyed state during static destruction.
  ::_exit(status);
}

std::string PosixProcess::executablePath(Pid pid) {
  if (pid <= 0) return {};
  std::string link = "/proc/" + std::to_string(pid) + "/exe";
  char buffer[PATH_MAX];
  ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
  if (length <= 0) return {};
  return std::string(buffer, static_cast<std::size_t>(length));
}

namespace {

sigset_t terminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, signalNumber);
  return set;
}

}  // namespace

PosixProcess::PosixProcess() {
  sigset_t set = terminationSignals();
  // Threads started from now on inherit the mask; only the waiter takes them.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([this, set] {
    int signalNumber = 0;
    while (sigwait(&set, &signalNumber) == 0) signalled();
  }).detach();
}

void PosixProcess::signalled() {
  std::function<void()> handler;
  {
    std::lock_guard lock(mutex_);
    handler = terminationHandler_;
  }
  if (handler) {
    handler();
  } else {
    exit(0);
  }
}

void PosixProcess::terminate() { signalled(); }

void PosixProcess::onTerminationRequest(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  terminationHandler_ = std::move(handler);
}

}  // namespace quorvel::platform::linuxdesktop
