// The cost of one steady-state scan pass over a real page through AT-SPI:
// accessibility bus round trips and wall time. Passes are 0.35 s apart, with
// the main loop serving the application's events in between, as in `live`.
// Run inside a desktop with the page open (tests/desktop/pass-cost and
// tests/desktop/mirror_bench.py do all of it). QUORVEL_ATSPI_MIRROR=0 measures
// the backend without its mirror.
//
//   quorvel_atspi_bench "<window title>" <token> [passes]

#include <atspi/atspi.h>
#include <dbus/dbus.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <cstdlib>
#include <string>

#include "platform/environment.h"
#include "common/line_output.h"
#include "observer/observer_main.h"
#include "observer/observer_session.h"
#include "observer/scan_pass.h"
#include "common/tunables.h"
#include "platform/platform_factory.h"

// Counts the messages libatspi sends: this program's own definitions of the
// libdbus send functions come first in symbol lookup and forward to libdbus.
static long busCalls = 0;
static std::map<std::string, long> callsByMember;
static bool traceCalls = false;  // QUORVEL_BENCH_TRACE: every call of the last pass

static void countCall(DBusMessage* m) {
  ++busCalls;
  const char* member = dbus_message_get_member(m);
  const char* interface = dbus_message_get_interface(m);
  std::string key = std::string(interface ? interface : "?") + "." + (member ? member : "?");
  if (key == "org.freedesktop.DBus.Properties.Get") {
    const char* iface = nullptr;
    const char* property = nullptr;
    if (dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID)) {
      key += std::string(" ") + property;
    }
  }
  ++callsByMember[key];
  if (traceCalls) {
    const char* path = dbus_message_get_path(m);
    const char* to = dbus_message_get_destination(m);
    std::printf("    call %s %s %s\n", key.c_str(), path ? path : "?", to ? to : "?");
  }
}

// libdbus's blocking send makes its request through the other one, which is
// then not counted a second time.
static thread_local bool inBlockingSend = false;

extern "C" dbus_bool_t dbus_connection_send_with_reply(DBusConnection* c, DBusMessage* m, DBusPendingCall** p, int t) {
  using Fn = dbus_bool_t (*)(DBusConnection*, DBusMessage*, DBusPendingCall**, int);
  static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "dbus_connection_send_with_reply"));
  if (!inBlockingSend) countCall(m);
  return next(c, m, p, t);
}

extern "C" DBusMessage* dbus_connection_send_with_reply_and_block(DBusConnection* c, DBusMessage* m, int t, DBusError* e) {
  using Fn = DBusMessage* (*)(DBusConnection*, DBusMessage*, int, DBusError*);
  static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "dbus_connection_send_with_reply_and_block"));
  countCall(m);
  inBlockingSend = true;
  DBusMessage* reply = next(c, m, t, e);
  inBlockingSend = false;
  return reply;
}

namespace {

/// Swallows the lines a pass writes.
class NullStreams : public quorvel::platform::StandardStreams {
 public:
  std::optional<quorvel::platform::InputLine> readLine() override { return std::nullopt; }
  bool writeOut(std::string_view bytes) override {
    lines += std::count(bytes.begin(), bytes.end(), '\n');
    // The first walk of the whole window has ended once the mic is known.
    if (bytes.find("MUTE\t0") != std::string_view::npos || bytes.find("MUTE\t1") != std::string_view::npos) micKnown = true;
    return true;
  }
  bool micKnown = false;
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
  addPlatformWebHosts(vocabulary, env, p.name);
  NullStreams streams;
  LineOutput output(streams);
  ObserverSettings settings;
  settings.identity = {argv[1], argv[2]};
  settings.mode = "live";
  settings.isTeams = tokenMeansTeams(settings.identity.fallbackToken);
  settings.parentPid = p.process.parentProcessId();
  ObserverSession session(p, vocabulary, settings, output);

  // Find the window, switch it on, fill the mirror: until the first whole
  // walk has ended (up to 35 s on the largest pages), then 4.2 s more, past
  // the 3 s for which the speakers of the captions it found are watched
  // closely.
  auto firstStart = std::chrono::steady_clock::now();
  double firstWall = -1;
  long firstCalls = 0;
  std::map<std::string, long> firstByMember;
  for (int i = 0, after = 0; after < 12 && i < 120; ++i, after += streams.micKnown ? 1 : 0) {
    scanOnce(session);
    if (streams.micKnown && firstWall < 0) {
      firstWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - firstStart).count();
      firstCalls = busCalls;
      firstByMember = callsByMember;
    }
    p.runLoop.sleep(0.35);
  }
  if (!session.counters.everFoundMeetWindow && !session.counters.trackingTeams) {
    std::fprintf(stderr, "no meeting window found\n");
    return 1;
  }
  // Everything sent counts, also what event handling sends between passes.
  busCalls = 0;
  callsByMember.clear();
  long linesBefore = streams.lines;
  double wall = 0;
  for (int i = 0; i < passes; ++i) {
    traceCalls = i == passes - 1 && std::getenv("QUORVEL_BENCH_TRACE");
    auto start = std::chrono::steady_clock::now();
    scanOnce(session);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    p.runLoop.sleep(0.35);
  }
  const char* mirror = std::getenv("QUORVEL_ATSPI_MIRROR");
  std::printf("steady-state pass, %s (%d passes):\n", mirror && std::string(mirror) == "0" ? "without a mirror" : "with the mirror",
              passes);
  std::printf("  accessibility bus calls per pass  %.1f\n", double(busCalls) / passes);
  std::printf("  wall time per pass                %.1f ms\n", wall * 1000 / passes);
  std::printf("  lines per pass                    %.1f\n", double(streams.lines - linesBefore) / passes);
  if (std::getenv("QUORVEL_BENCH_BREAKDOWN")) {
    for (const auto& [member, calls] : callsByMember) std::printf("    %-50s %.1f\n", member.c_str(), double(calls) / passes);
  }
  std::printf("until the first MUTE line:\n");
  std::printf("  wall time                         %.1f ms\n", firstWall * 1000);
  std::printf("  accessibility bus calls           %ld\n", firstCalls);
  if (std::getenv("QUORVEL_BENCH_BREAKDOWN")) {
    for (const auto& [member, calls] : firstByMember) std::printf("    %-50s %ld\n", member.c_str(), calls);
  }
  return 0;
}
