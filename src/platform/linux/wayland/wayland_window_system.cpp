// The window-system parts a Wayland compositor offers, over whatever else the
// build has (X11 reaches Xwayland applications only).

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "platform/linux/wayland/evdev/evdev_keyboard.h"
#include "platform/linux/wayland/portal/portal_clipboard.h"
#include "platform/linux/wayland/portal/portal_host.h"
#include "platform/linux/wayland/portal/portal_remote_desktop.h"
#include "platform/linux/wayland/portal/portal_shortcuts.h"
#include "platform/linux/session_kind.h"
#include "platform/linux/wayland/wayland_clipboard.h"
#include "platform/linux/wayland/wayland_connection.h"
#include "platform/linux/wayland/wayland_keys.h"
#include "platform/linux/wayland/wayland_toplevels.h"
#include "platform/linux/window_system.h"

namespace quorvel::platform::linuxdesktop {
namespace {

// How long the compositor may take to answer when first reached.
constexpr std::chrono::milliseconds connectTimeout{500};

/// The compositor, reached on first use, and what it offers.
class CompositorLink {
 public:
  CompositorLink(RunLoop& loop, std::function<void()> lost) : loop_(loop), lost_(std::move(lost)) {}

  WaylandClipboard* clipboard() {
    reach();
    return clipboard_.get();
  }
  WaylandKeys* keys() {
    reach();
    return keys_.get();
  }
  WaylandToplevels* toplevels() {
    reach();
    return toplevels_.get();
  }

 private:
  void reach() {
    if (tried_) return;
    tried_ = true;
    connection_ = WaylandConnection::open(connectTimeout);
    if (!connection_) return;
    connection_->onLost(lost_);
    clipboard_ = WaylandClipboard::create(*connection_, loop_);
    keys_ = WaylandKeys::create(*connection_, loop_);
    toplevels_ = WaylandToplevels::create(*connection_);
  }

  RunLoop& loop_;
  std::function<void()> lost_;
  bool tried_ = false;
  std::unique_ptr<WaylandConnection> connection_;
  // Destroyed before their connection.
  std::unique_ptr<WaylandClipboard> clipboard_;
  std::unique_ptr<WaylandKeys> keys_;
  std::unique_ptr<WaylandToplevels> toplevels_;
};

/// The desktop's remote-desktop session through its portal (GNOME, KDE),
/// where the compositor itself offers no clipboard control or no virtual
/// keyboard. Asked for when dictation starts, since the user must agree.
class RemoteLink {
 public:
  RemoteLink(RunLoop& loop, CompositorLink& compositor, PortalHost& host, std::function<void(const std::string&)> say)
      : loop_(loop), compositor_(compositor), host_(host), say_(std::move(say)) {}

  /// Told each consent token a session hands back.
  void onConsentToken(std::function<void(const std::string&)> told) {
    consentToken_ = std::move(told);
    if (remote_) remote_->onConsentToken(consentToken_);
  }

  /// The session, asked for again if the desktop ended it; null where there is no need or no portal.
  PortalRemoteDesktop* remote() {
    prepare();
    if (remote_) remote_->start();
    return remote_.get();
  }
  /// The session's clipboard, while the desktop shares it.
  PortalClipboard* clipboard() {
    PortalRemoteDesktop* session = remote();
    return session && session->clipboard() ? clipboard_.get() : nullptr;
  }

  void prepare() {
    if (tried_) return;
    tried_ = true;
    WaylandKeys* keys = compositor_.keys();
    if (compositor_.clipboard() && keys && keys->canPost()) return;
    remote_ = PortalRemoteDesktop::create(host_, say_);
    if (!remote_) return;
    remote_->onConsentToken(consentToken_);
    clipboard_ = std::make_unique<PortalClipboard>(*remote_, loop_);
    remote_->start();
  }

 private:
  RunLoop& loop_;
  CompositorLink& compositor_;
  PortalHost& host_;
  std::function<void(const std::string&)> say_;
  std::function<void(const std::string&)> consentToken_;
  bool tried_ = false;
  std::unique_ptr<PortalRemoteDesktop> remote_;
  std::unique_ptr<PortalClipboard> clipboard_;  // destroyed before its session
};

/// Posts keys through the remote-desktop session by their kernel key codes,
/// which the compositor types with its own keymap. A desktop may apply keys
/// sent together out of order (KDE 5.27 typed a literal "v" for Control+V
/// sent within microseconds), so each key waits for the desktop's answer and
/// keys go out at least `keyGap` apart. A portal that leaves a key
/// unanswered fails the chord; the keys after it (the releases) still go
/// out, unawaited, so that nothing is left held.
class RemoteKeySource : public KeyEventSource {
 public:
  RemoteKeySource(RemoteLink& link, const EvdevKeyNames& names, RunLoop& loop)
      : link_(link), names_(names), loop_(loop) {}
  bool postKey(std::int64_t keycode, bool down, std::uint64_t, std::int64_t) override {
    auto code = names_.kernelCodeOf(keycode);
    if (!code) return false;
    std::this_thread::sleep_until(lastSent_ + keyGap);
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> taken = answer->get_future();
    bool sent = runOnMain<bool>(loop_, [this, code, down, answer] {
      PortalRemoteDesktop* remote = link_.remote();
      return remote && remote->key(*code, down, [answer](bool ok) { answer->set_value(ok); });
    });
    lastSent_ = std::chrono::steady_clock::now();
    if (!sent) return false;
    // The answer comes on the main loop: it cannot be awaited there.
    if (stalled_ || loop_.isMainThread()) return true;
    if (taken.wait_for(answerWait) != std::future_status::ready) {
      stalled_ = true;
      return false;
    }
    return taken.get();
  }

 private:
  static constexpr std::chrono::milliseconds keyGap{10};
  static constexpr std::chrono::milliseconds answerWait{250};

  RemoteLink& link_;
  const EvdevKeyNames& names_;
  RunLoop& loop_;
  std::chrono::steady_clock::time_point lastSent_{};
  bool stalled_ = false;
};

/// The clipboard through data control where the compositor has it; else
/// the remote-desktop session's while the desktop shares it; else the other
/// window system's.
class CompositorClipboard : public Clipboard {
 public:
  CompositorClipboard(Clipboard& fallback, CompositorLink& link, RemoteLink& remote)
      : fallback_(fallback), link_(link), remote_(remote) {}

  void prepareForNewContents(bool currentHostOnly) override { current().prepareForNewContents(currentHostOnly); }
  bool setString(std::string_view text) override { return current().setString(text); }
  bool setData(std::string_view data, std::string_view type) override { return current().setData(data, type); }
  bool offerAsPrimary() override { return current().offerAsPrimary(); }
  std::optional<std::uint64_t> textReads() override { return current().textReads(); }
  std::optional<Refusal> refusal() override {
    if (link_.clipboard()) return std::nullopt;
    if (PortalRemoteDesktop* session = remote_.remote()) return session->refusal(/*forClipboard=*/true);
    if (auto other = fallback_.refusal()) return other;
    return Refusal::Unsupported;
  }

 private:
  Clipboard& current() {
    if (WaylandClipboard* clipboard = link_.clipboard()) return *clipboard;
    if (PortalClipboard* clipboard = remote_.clipboard()) return *clipboard;
    return fallback_;
  }

  Clipboard& fallback_;
  CompositorLink& link_;
  RemoteLink& remote_;
};

/// The layout the compositor's keyboard has, where it offers a virtual
/// keyboard to type with; else the other window system's.
class CompositorLayout : public KeyboardLayout {
 public:
  CompositorLayout(KeyboardLayout& fallback, CompositorLink& link) : fallback_(fallback), link_(link) {}

  bool hasUnicodeLayout() override { return current().hasUnicodeLayout(); }
  std::optional<std::u16string> translateWithCommand(std::int64_t keycode) override {
    return current().translateWithCommand(keycode);
  }
  std::int64_t pasteModifierKeycode() override { return current().pasteModifierKeycode(); }
  std::uint64_t pasteModifierFlag() override { return current().pasteModifierFlag(); }

 private:
  KeyboardLayout& current() {
    if (WaylandKeys* keys = link_.keys()) return *keys;
    return fallback_;
  }

  KeyboardLayout& fallback_;
  CompositorLink& link_;
};

/// The trigger through the desktop portal's global shortcuts: the desktop
/// takes the key away from applications and tells when it goes down and up.
/// No other key is seen.
class PortalTap : public EventTap {
 public:
  PortalTap(std::unique_ptr<PortalShortcuts> portal, KeyTapCallback callback, const EvdevKeyNames& names,
            const PortalHost& host, const TriggerBindingCallback& told)
      : portal_(std::move(portal)), callback_(std::move(callback)), names_(names) {
    portal_->onKey([this](bool down) {
      if (!trigger_) return;
      TapEvent event;
      event.type = down ? TapEventType::KeyDown : TapEventType::KeyUp;
      event.keycode = *trigger_;
      callback_(event);
    });
    portal_->onBinding([this, &host, &told](TriggerBinding::Outcome outcome, const std::string& shortcut) {
      if (!trigger_ || !told) return;
      TriggerBinding binding;
      binding.keycode = *trigger_;
      binding.outcome = outcome;
      binding.shortcut = shortcut;
      switch (host.registration()) {
        case PortalHost::Registration::NoId: binding.applicationId = TriggerBinding::ApplicationId::NotNamed; break;
        case PortalHost::Registration::Registered: binding.applicationId = TriggerBinding::ApplicationId::Told; break;
        case PortalHost::Registration::Unsupported:
          binding.applicationId = TriggerBinding::ApplicationId::CannotTell;
          break;
        case PortalHost::Registration::Refused: binding.applicationId = TriggerBinding::ApplicationId::NotTaken; break;
      }
      told(binding);
    });
  }
  void enable() override {}
  void setRemovableKeys(const std::vector<std::int64_t>& keycodes) override {
    // The trigger is the key announced besides the armed Escape and Return;
    // it stays bound while other keys are held and it is left out.
    for (std::int64_t keycode : keycodes) {
      if (keycode == Key::Escape || keycode == Key::Return || keycode == Key::KeypadEnter || keycode == trigger_) continue;
      auto symbol = names_.symbolOf(keycode);
      if (!symbol) continue;
      trigger_ = keycode;
      portal_->bind(*symbol);
      return;
    }
  }

 private:
  std::unique_ptr<PortalShortcuts> portal_;
  KeyTapCallback callback_;
  const EvdevKeyNames& names_;
  std::optional<std::int64_t> trigger_;
};

/// Keys where a Wayland session lets them be seen at all: no protocol lets
/// a client watch every key. The trigger through the desktop portal's
/// global shortcuts where it offers them; else every key from the kernel's
/// input devices this user may read. Keys are posted through the
/// compositor's virtual keyboard where it has one.
class DeviceKeyboard : public Keyboard {
 public:
  DeviceKeyboard(Keyboard& other, CompositorLink& link, RemoteLink& remote, PortalHost& host, RunLoop& loop,
                 std::function<void(const std::string&)> say)
      : other_(other),
        link_(link),
        remote_(remote),
        host_(host),
        loop_(loop),
        say_(std::move(say)),
        devices_([this] { return openInputDevices("/dev/input", denied_); }) {}

  std::unique_ptr<EventTap> createKeyboardTap(KeyTapCallback callback) override {
    if (auto portal = PortalShortcuts::create(host_, say_)) {
      return std::make_unique<PortalTap>(std::move(portal), std::move(callback), names_, host_, bindingTold_);
    }
    if (auto tap = devices_.createKeyboardTap(std::move(callback))) return tap;
    if (!told_) {
      told_ = true;
      std::string start = "this is a Wayland session, where no application may watch every key: quorvel needs the "
                          "desktop portal's global shortcuts (not offered here) or read access to the keyboard "
                          "devices (/dev/input/event*: ";
      if (denied_ > 0) {
        say_(start + std::to_string(denied_) + " of them refused); add yourself to the \"input\" group (sudo "
             "usermod -aG input $USER) and log in again, or use an X11 session");
      } else {
        say_(start + "none found); use a desktop whose portal offers global shortcuts, or an X11 session");
      }
    }
    return nullptr;
  }
  std::unique_ptr<EventTap> createPointerTap(PointerTapCallback callback) override {
    return devices_.createPointerTap(std::move(callback));
  }
  std::optional<Unavailable> tapUnavailable() override {
    // Devices this user may not read are a permission to grant; no portal
    // and no devices at all leave nothing to grant.
    if (!told_ || denied_ > 0) return std::nullopt;
    return Unavailable{"no_portal",
                       "a Wayland session without the desktop portal's global shortcuts and without keyboard devices"};
  }
  bool hardwareKeyDown(std::int64_t keycode) override {
    return devices_.readable() ? devices_.hardwareKeyDown(keycode) : other_.hardwareKeyDown(keycode);
  }
  std::uint64_t hardwareFlags() override {
    return devices_.readable() ? devices_.hardwareFlags() : other_.hardwareFlags();
  }
  std::unique_ptr<KeyEventSource> createEventSource() override {
    // The paste asks from its own thread; the compositor and the portal are
    // the main thread's.
    if (!loop_.isMainThread()) {
      return runOnMain<std::unique_ptr<KeyEventSource>>(loop_, [this] { return createEventSource(); });
    }
    if (WaylandKeys* keys = link_.keys(); keys && keys->canPost()) return keys->createEventSource();
    if (PortalRemoteDesktop* remote = remote_.remote(); remote && remote->keyboard()) {
      return std::make_unique<RemoteKeySource>(remote_, names_, loop_);
    }
    return other_.createEventSource();
  }
  void onTriggerBinding(TriggerBindingCallback told) override { bindingTold_ = std::move(told); }
  void onConsentToken(std::function<void(const std::string&)> told) override {
    remote_.onConsentToken(std::move(told));
  }
  std::optional<Refusal> eventSourceRefusal() override {
    if (PortalRemoteDesktop* remote = remote_.remote()) return remote->refusal(/*forClipboard=*/false);
    if (auto other = other_.eventSourceRefusal()) return other;
    return Refusal::Unsupported;
  }

 private:
  Keyboard& other_;
  CompositorLink& link_;
  RemoteLink& remote_;
  PortalHost& host_;
  TriggerBindingCallback bindingTold_;
  RunLoop& loop_;
  std::function<void(const std::string&)> say_;
  int denied_ = 0;
  EvdevKeyNames names_;
  EvdevKeyboard devices_;
  bool told_ = false;
};

class WaylandWindowSystem : public WindowSystem {
 public:
  WaylandWindowSystem(std::unique_ptr<WindowSystem> other, RunLoop& loop,
                      std::function<void(const std::string&)> say, std::function<void()> lost,
                      ToolkitWindows toolkits, PortalSettings portals)
      : other_(std::move(other)),
        loop_(loop),
        toolkits_(std::move(toolkits)),
        host_(std::move(portals), say),
        link_(loop, std::move(lost)),
        remote_(loop, link_, host_, say),
        keyboard_(other_->keyboard(), link_, remote_, host_, loop, say),
        layout_(other_->keyboardLayout(), link_),
        clipboard_(other_->clipboard(), link_, remote_) {}

  Keyboard& keyboard() override { return keyboard_; }
  KeyboardLayout& keyboardLayout() override { return layout_; }
  Clipboard& clipboard() override { return clipboard_; }
  std::optional<Pid> activePid() override {
    // An Xwayland window in front is known to X; a Wayland one to its toolkit.
    if (auto pid = other_->activePid()) return pid;
    return toolkits_.activePid();
  }
  std::optional<std::string> activeWindowClass() override {
    if (other_->activePid()) return other_->activeWindowClass();
    WaylandToplevels* toplevels = link_.toplevels();
    return toplevels ? toplevels->activeAppId() : std::nullopt;
  }
  bool activate(Pid pid) override {
    if (other_->activate(pid)) return true;
    WaylandToplevels* toplevels = link_.toplevels();
    return toplevels && toplevels->activate(toolkits_.titles(pid));
  }
  std::string missing() override { return other_->missing(); }
  void prepareForDictation() override {
    loop_.post([this] { remote_.prepare(); });
  }

 private:
  std::unique_ptr<WindowSystem> other_;
  RunLoop& loop_;
  ToolkitWindows toolkits_;
  PortalHost host_;
  CompositorLink link_;
  RemoteLink remote_;
  DeviceKeyboard keyboard_;
  CompositorLayout layout_;
  CompositorClipboard clipboard_;
};

}  // namespace

std::unique_ptr<WindowSystem> withWayland(std::unique_ptr<WindowSystem> windows, RunLoop& loop,
                                          std::function<void(const std::string&)> say, std::function<void()> lost,
                                          ToolkitWindows toolkits, PortalSettings portals) {
  if (!isWaylandSession()) return windows;
  return std::make_unique<WaylandWindowSystem>(std::move(windows), loop, say, [say, lost] {
    say("lost the connection to the Wayland compositor; ending");
    lost();
  }, std::move(toolkits), std::move(portals));
}

}  // namespace quorvel::platform::linuxdesktop
