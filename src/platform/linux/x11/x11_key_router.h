#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>

namespace quorvel::platform::linuxdesktop {

/// One X key event as the key watch receives it. Every key event of the
/// session arrives once as a raw event; a key the watch grabs also arrives
/// as a grabbed event, which the application gets only if it is posted again.
struct XKeyInput {
  enum class Kind { Raw, Grabbed };
  Kind kind = Kind::Raw;
  int keycode = 0;  // X key code
  bool down = false;
  unsigned long time = 0;  // server time; a raw event and its grabbed twin share it
  bool synthetic = false;  // came from the XTEST device
  bool repeat = false;     // auto-repeat; only grabbed events carry them
};

/// Pairs raw and grabbed events so the key logic hears each key event once,
/// in whichever order the server delivers the twins, and recognises the
/// events this process posted itself. Pure: no X calls.
class KeyRouter {
 public:
  /// Asks the key logic about one event; true to let the application have it.
  using Decide = std::function<bool(int keycode, bool down, bool repeat)>;

  explicit KeyRouter(Decide decide) : decide_(std::move(decide)) {}

  /// Records an event about to be posted by this process. Its twins are never
  /// reported; a grab that catches one hands it on only with `pass`.
  void posted(int keycode, bool down, bool pass = true);
  /// Handles one event; true when it is a grabbed event the application must
  /// still get (the caller posts it again).
  bool handle(const XKeyInput& input);

 private:
  struct Decision {
    int keycode;
    bool down;
    unsigned long time;
    bool pass;
  };
  std::optional<bool> takeOwn(int keycode, bool down);
  static bool take(std::deque<Decision>& list, const XKeyInput& input, bool& pass);
  static void remember(std::deque<Decision>& list, Decision decision);

  // Bounds: twins arrive within a few events of each other; the rest is stale.
  static constexpr std::size_t maxPending = 64;

  Decide decide_;
  struct Own {
    int keycode;
    bool down;
    bool pass;
  };
  std::deque<Own> own_;  // posted, twins not all seen yet
  std::deque<Decision> decidedRaw_;       // raw event decided, grabbed twin due
  std::deque<Decision> decidedGrabbed_;   // grabbed event decided first, raw twin due
};

}  // namespace quorvel::platform::linuxdesktop
