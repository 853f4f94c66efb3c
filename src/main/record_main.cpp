// quorvel-record: records a real window's accessibility tree, and its changes
// for a while, into a desktop description that `QUORVEL_PLATFORM=sim` replays.

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "common/version.h"
#include "platform/environment.h"
#include "platform/platform_factory.h"
#include "recorder/recording.h"

namespace {

constexpr const char* usage = "usage: quorvel-record <window title> [seconds]  > desktop.json\n";

constexpr const char* help =
    "usage: quorvel-record <window title> [seconds]  > desktop.json\n"
    "       quorvel-record --version | --help\n"
    "\n"
    "Records the accessibility tree of the first window whose title contains <window title>,\n"
    "and its changes for [seconds] (default 30, at most 3600), as a desktop description on\n"
    "standard output. quorvel replays it on its in-memory desktop:\n"
    "\n"
    "  QUORVEL_PLATFORM=sim QUORVEL_SIM=desktop.json quorvel \"<title>\" <token> live\n"
    "\n"
    "The description holds what the window showed (names, captions): keep it private.\n"
    "Exit status: 0 recorded; 1 a wrong command line, no such window, or no accessibility.\n"
    "More: man quorvel-record\n";

void write(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    write(STDOUT_FILENO, help);
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--version") {
    write(STDOUT_FILENO, std::string("quorvel-record ") + quorvel::version + "\n");
    return 0;
  }
  if (argc < 2 || argc > 3 || !*argv[1]) {
    write(STDERR_FILENO, usage);
    return 1;
  }
  quorvel::recorder::RecordingOptions options;
  options.title = argv[1];
  if (argc == 3) {
    char* end = nullptr;
    errno = 0;
    double seconds = std::strtod(argv[2], &end);
    if (errno || end == argv[2] || *end || !(seconds > 0 && seconds <= 3600)) {
      write(STDERR_FILENO, "quorvel-record: seconds must be a number above 0 and at most 3600\n" + std::string(usage));
      return 1;
    }
    options.seconds = seconds;
  }

  quorvel::Environment env = quorvel::currentEnvironment();
  if (std::string ignored = quorvel::platform::ignoredSetting(env); !ignored.empty()) {
    write(STDERR_FILENO, "quorvel-record: " + ignored + "\n");
  }
  std::string error;
  auto instance = quorvel::platform::createPlatform(env, error);
  if (!instance) {
    write(STDERR_FILENO, "quorvel-record: " + error + "\n");
    return 1;
  }
  instance->starting("record");
  quorvel::platform::Platform& platform = instance->platform();
  // From here on the run ends as quorvel's does, through the platform (at
  // once, everything written): libraries hold what they hold until then.
  if (!platform.accessibility.isProcessTrusted()) {
    write(STDERR_FILENO, "quorvel-record: the accessibility interface is not available\n");
    platform.process.exit(1);
    return 1;
  }
  platform.accessibility.setMessagingTimeout(1.0f);
  auto recorded = quorvel::recorder::record(platform, options);
  if (const auto* why = std::get_if<std::string>(&recorded)) {
    write(STDERR_FILENO, "quorvel-record: " + *why + "\n");
    platform.process.exit(1);
    return 1;
  }
  const auto& recording = std::get<quorvel::recorder::Recording>(recorded);
  write(STDOUT_FILENO, quorvel::recorder::formatDescription(recording.description));
  char summary[200];
  std::snprintf(summary, sizeof summary, "quorvel-record: %zu steps from %d readings of the tree, %.0f ms each\n",
                recording.description["timeline"].size(), recording.readings,
                recording.readings ? recording.readingSeconds * 1000 / recording.readings : 0.0);
  write(STDERR_FILENO, summary);
  platform.process.exit(0);
  return 0;
}
