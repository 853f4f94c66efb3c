#include "platform/linux/wayland_clipboard.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/clipboard_types.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace quorvel::platform::linuxdesktop {
namespace {

// UTF-8 under the MIME names and under the X names Xwayland clients ask for.
constexpr const char* textTypes[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT"};
// A reader that stops reading holds no more than this many transfers open,
// and none for longer than this.
constexpr std::size_t maxWriters = 16;
constexpr gint64 writerLifetimeUs = 10 * G_USEC_PER_SEC;
}  // namespace

/// Writes one answer into a reader's pipe without ever blocking the helper.
struct WaylandClipboard::Writer {
  int fd;
  std::string bytes;
  std::size_t written = 0;
  gint64 started = g_get_monotonic_time();
  unsigned watch = 0;

  Writer(int pipe, std::string data) : fd(pipe), bytes(std::move(data)) {}
  ~Writer() {
    if (watch) g_source_remove(watch);
    ::close(fd);
  }
  /// Writes what the pipe takes now; true when all is written or it failed.
  bool writeSome() {
    while (written < bytes.size()) {
      ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
      if (n > 0) {
        written += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        return n < 0 && errno != EAGAIN;
      }
    }
    return true;
  }
};

std::unique_ptr<WaylandClipboard> WaylandClipboard::create(WaylandConnection& connection, RunLoop& loop) {
  const auto* managerGlobal = connection.find(zwlr_data_control_manager_v1_interface.name);
  const auto* seatGlobal = connection.find(wl_seat_interface.name);
  if (!managerGlobal || !seatGlobal) return nullptr;
  auto* manager = static_cast<zwlr_data_control_manager_v1*>(
      connection.bind(*managerGlobal, &zwlr_data_control_manager_v1_interface, 2));
  auto* seat = static_cast<wl_seat*>(connection.bind(*seatGlobal, &wl_seat_interface, 1));
  return std::unique_ptr<WaylandClipboard>(new WaylandClipboard(connection, loop, manager, seat));
}

WaylandClipboard::WaylandClipboard(WaylandConnection& connection, RunLoop& loop,
                                   zwlr_data_control_manager_v1* manager, wl_seat* seat)
    : connection_(connection), loop_(loop), manager_(manager), seat_(seat) {
  static const zwlr_data_control_device_v1_listener listener = {
      &WaylandClipboard::onDataOffer, &WaylandClipboard::onSelection, &WaylandClipboard::onFinished,
      &WaylandClipboard::onSelection,  // the primary selection's offers are dropped alike
  };
  device_ = zwlr_data_control_manager_v1_get_data_device(manager_, seat_);
  zwlr_data_control_device_v1_add_listener(device_, &listener, this);
  connection_.flush();
}

WaylandClipboard::~WaylandClipboard() {
  *alive_ = false;
  writers_.clear();
  if (source_) zwlr_data_control_source_v1_destroy(source_);
  if (device_) zwlr_data_control_device_v1_destroy(device_);
  zwlr_data_control_manager_v1_destroy(manager_);
  wl_seat_destroy(seat_);
  connection_.flush();
}

void WaylandClipboard::prepareForNewContents(bool) {
  // Only this host has the clipboard; it travels nowhere else.
  pending_ = Content{};
}

bool WaylandClipboard::setString(std::string_view text) {
  if (!device_ || !connection_.alive()) return false;
  if (!pending_) pending_ = Content{};
  pending_->text.assign(text);
  std::weak_ptr<bool> alive = alive_;
  loop_.post([this, alive] {
    if (auto still = alive.lock(); still && *still) commit();
  });
  return true;
}

bool WaylandClipboard::setData(std::string_view data, std::string_view type) {
  if (!pending_) {
    // Described after it went out: set again with the addition.
    if (!source_) return false;
    pending_ = content_;
    std::weak_ptr<bool> alive = alive_;
    loop_.post([this, alive] {
      if (auto still = alive.lock(); still && *still) commit();
    });
  }
  if (type == concealedType) {
    pending_->secret = true;
  } else if (type != transientType) {  // no convention here; the secret mark keeps it out of history
    pending_->extra[std::string(type)] = std::string(data);
  }
  return true;
}

void WaylandClipboard::commit() {
  if (!pending_ || !device_) return;
  static const zwlr_data_control_source_v1_listener listener = {&WaylandClipboard::onSend,
                                                                &WaylandClipboard::onCancelled};
  zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(manager_);
  zwlr_data_control_source_v1_add_listener(source, &listener, this);
  for (const char* type : textTypes) zwlr_data_control_source_v1_offer(source, type);
  zwlr_data_control_source_v1_offer(source, "STRING");
  if (pending_->secret) zwlr_data_control_source_v1_offer(source, passwordHint);
  for (const auto& [type, data] : pending_->extra) zwlr_data_control_source_v1_offer(source, type.c_str());
  zwlr_data_control_device_v1_set_selection(device_, source);
  dropSource();
  source_ = source;
  content_ = std::move(*pending_);
  pending_.reset();
  connection_.flush();
}

void WaylandClipboard::dropSource() {
  if (source_) zwlr_data_control_source_v1_destroy(source_);
  source_ = nullptr;
}

std::optional<std::string> WaylandClipboard::bytesFor(const std::string& type) const {
  for (const char* text : textTypes) {
    if (type == text) return content_.text;
  }
  if (type == "STRING") return latin1(content_.text);
  if (content_.secret && type == passwordHint) return std::string("secret");
  if (auto it = content_.extra.find(type); it != content_.extra.end()) return it->second;
  return std::nullopt;
}

void WaylandClipboard::send(const std::string& type, int fd) {
  gint64 now = g_get_monotonic_time();
  std::erase_if(writers_, [now](const auto& w) { return now - w->started > writerLifetimeUs; });
  std::optional<std::string> bytes = bytesFor(type);
  if (!bytes || writers_.size() >= maxWriters) {
    ::close(fd);
    return;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  auto writer = std::make_unique<Writer>(fd, std::move(*bytes));
  if (writer->writeSome()) return;  // done (or the reader went away): closed now
  struct Watch {
    WaylandClipboard* self;
    Writer* writer;
  };
  writer->watch = g_unix_fd_add_full(
      G_PRIORITY_DEFAULT, fd, static_cast<GIOCondition>(G_IO_OUT | G_IO_ERR | G_IO_HUP),
      [](gint, GIOCondition, gpointer data) -> gboolean {
        auto* w = static_cast<Watch*>(data);
        if (!w->writer->writeSome()) return G_SOURCE_CONTINUE;
        w->writer->watch = 0;  // removed by returning
        std::erase_if(w->self->writers_, [&](const auto& owned) { return owned.get() == w->writer; });
        return G_SOURCE_REMOVE;
      },
      new Watch{this, writer.get()}, [](gpointer data) { delete static_cast<Watch*>(data); });
  writers_.push_back(std::move(writer));
}

void WaylandClipboard::onSend(void* data, zwlr_data_control_source_v1* source, const char* type, std::int32_t fd) {
  auto* self = static_cast<WaylandClipboard*>(data);
  if (source != self->source_ || !type) {
    ::close(fd);
    return;
  }
  self->send(type, fd);
}

void WaylandClipboard::onCancelled(void* data, zwlr_data_control_source_v1* source) {
  auto* self = static_cast<WaylandClipboard*>(data);
  // Someone else took the clipboard: ours is gone, and so is its content.
  if (source == self->source_) {
    self->dropSource();
    self->content_ = Content{};
  }
}

void WaylandClipboard::onDataOffer(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {
  // Announced offers are named by the selection event that follows.
}

void WaylandClipboard::onSelection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
  // The helper never reads the clipboard.
  if (offer) zwlr_data_control_offer_v1_destroy(offer);
}

void WaylandClipboard::onFinished(void* data, zwlr_data_control_device_v1* device) {
  auto* self = static_cast<WaylandClipboard*>(data);
  zwlr_data_control_device_v1_destroy(device);
  self->device_ = nullptr;
  self->dropSource();
}

}  // namespace quorvel::platform::linuxdesktop
