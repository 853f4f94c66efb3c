// The cost of one steady-state scan pass over a real page through AT-SPI:
// accessibility bus round trips and wall time. Run inside a desktop with the
// page open (tests/desktop/pass-cost does all of it).
//
//   quorvel_atspi_bench "<window title>" <token> [passes]

#include <atspi/atspi.h>
#include <dbus/dbus.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "observer/environment.h"
#include "observer/line_output.h"
#include "observer/observer_session.h"
#include "observer/scan_pass.h"
#include "observer/tunables.h"
#include "platform/platform_factory.h"

// Counts the messages libatspi sends: this program's own definitions of the
// libdbus send functions come first in symbol lookup and forward to libdbus.
static long busCalls = 0;

extern "C" dbus_bool_t dbus_connection_send_with_reply(DBusConnection* c, DBusMessage* m, DBusPendingCall** p, int t) {
  using Fn = dbus_bool_t (*)(DBusConnection*, DBusMessage*, DBusPendingCall**, int);
  static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "dbus_connection_send_with_reply"));
  ++busCalls;
  return next(c, m, p, t);
}

extern "C" DBusMessage* dbus_connection_send_with_reply_and_block(DBusConnection* c, DBusMessage* m, int t, DBusError* e) {
  using Fn = DBusMessage* (*)(DBusConnection*, DBusMessage*, int, DBusError*);
  static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "dbus_connection_send_with_reply_and_block"));
  ++busCalls;
  return next(c, m, t, e);
}

namespace {

/// Swallows the lines a pass writes.
class NullStreams : public quorvel::platform::StandardStreams {
 public:
  std::optional<std::string> readLine() override { return std::nullopt; }
  bool writeOut(std::string_view bytes) override {
    lines += std::count(bytes.begin(), bytes.end(), '\n');
    return true;
  }
  bool writeErr(std::string_view) override { return true; }
  long lines = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: quorvel_atspi_bench <title> <token> [passes]\n");
    return 2;
  }
  int passes = argc > 3 ? std::stoi(argv[3]) : 20;
  using namespace quorvel;
  Environment env = currentEnvironment();
  std::string error;
  auto instance = platform::createNativePlatform(env, error);
  platform::Platform& p = instance->platform();
  if (!p.accessibility.isProcessTrusted()) return 1;
  p.accessibility.setMessagingTimeout(tunables::AX_MESSAGE_TIMEOUT);

  Vocabulary vocabulary = loadVocabulary(env);
  NullStreams streams;
  LineOutput output(streams);
  ObserverSettings settings;
  settings.identity = {argv[1], argv[2]};
  settings.mode = "live";
  settings.parentPid = p.process.parentProcessId();
  ObserverSession session(p, vocabulary, settings, output);

  for (int i = 0; i < 3; ++i) scanOnce(session);  // find the window, switch it on, remember the mic button
  if (!session.counters.everFoundMeetWindow) {
    std::fprintf(stderr, "no meeting window found\n");
    return 1;
  }
  busCalls = 0;
  long linesBefore = streams.lines;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < passes; ++i) scanOnce(session);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("steady-state pass over the Meet page, without a mirror (%d passes):\n", passes);
  std::printf("  accessibility bus calls per pass  %.0f\n", double(busCalls) / passes);
  std::printf("  wall time per pass                %.1f ms\n", seconds * 1000 / passes);
  std::printf("  lines per pass                    %.1f\n", double(streams.lines - linesBefore) / passes);
  return 0;
}
