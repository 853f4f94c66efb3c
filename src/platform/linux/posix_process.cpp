#include "platform/linux/posix_process.h"

#include <glib-unix.h>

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

void PosixProcess::terminate() {
  if (terminationHandler_) {
    terminationHandler_();
  } else {
    exit(0);
  }
}

void PosixProcess::onTerminationRequest(std::function<void()> handler) {
  terminationHandler_ = std::move(handler);
  auto dispatch = [](gpointer data) -> gboolean {
    auto* self = static_cast<PosixProcess*>(data);
    if (self->terminationHandler_) self->terminationHandler_();
    return G_SOURCE_CONTINUE;
  };
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signalNumber, dispatch, this);
}

}  // namespace quorvel::platform::linuxdesktop
