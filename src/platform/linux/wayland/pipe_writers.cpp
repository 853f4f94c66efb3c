#include "platform/linux/wayland/pipe_writers.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>

namespace quorvel::platform::linuxdesktop {
namespace {

constexpr std::size_t maxWriters = 16;
constexpr gint64 writerLifetimeUs = 10 * G_USEC_PER_SEC;

enum class Progress { More, Whole, Failed };

}  // namespace

struct PipeWriters::Writer {
  int fd;
  std::string bytes;
  std::function<void(bool)> done;
  std::size_t written = 0;
  gint64 started = g_get_monotonic_time();
  guint watch = 0;

  Writer(int pipe, std::string data, std::function<void(bool)> finished)
      : fd(pipe), bytes(std::move(data)), done(std::move(finished)) {}
  ~Writer() {
    if (watch) g_source_remove(watch);
    ::close(fd);
  }
  Progress writeSome() {
    while (written < bytes.size()) {
      ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
      if (n > 0) {
        written += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && errno == EAGAIN) {
        return Progress::More;
      } else {
        return Progress::Failed;
      }
    }
    return Progress::Whole;
  }
};

PipeWriters::PipeWriters() = default;

PipeWriters::~PipeWriters() {
  // Unfinished answers end here, unreported: their owner is going away.
  writers_.clear();
}

void PipeWriters::write(int fd, std::string bytes, std::function<void(bool)> done) {
  gint64 now = g_get_monotonic_time();
  for (auto it = writers_.begin(); it != writers_.end();) {
    if (now - (*it)->started <= writerLifetimeUs) {
      ++it;
      continue;
    }
    auto stale = std::move(*it);
    it = writers_.erase(it);
    if (stale->done) stale->done(false);
  }
  if (writers_.size() >= maxWriters) {
    ::close(fd);
    if (done) done(false);
    return;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  auto writer = std::make_unique<Writer>(fd, std::move(bytes), std::move(done));
  Progress progress = writer->writeSome();
  if (progress != Progress::More) {
    auto finished = std::move(writer->done);
    writer.reset();  // closed before the reader is told
    if (finished) finished(progress == Progress::Whole);
    return;
  }
  struct Watch {
    PipeWriters* self;
    Writer* writer;
  };
  writer->watch = g_unix_fd_add_full(
      G_PRIORITY_DEFAULT, fd, static_cast<GIOCondition>(G_IO_OUT | G_IO_ERR | G_IO_HUP),
      [](gint, GIOCondition, gpointer data) -> gboolean {
        auto* w = static_cast<Watch*>(data);
        Progress progress = w->writer->writeSome();
        if (progress == Progress::More) return G_SOURCE_CONTINUE;
        w->writer->watch = 0;  // removed by returning
        w->self->finish(w->writer, progress == Progress::Whole);
        return G_SOURCE_REMOVE;
      },
      new Watch{this, writer.get()}, [](gpointer data) { delete static_cast<Watch*>(data); });
  writers_.push_back(std::move(writer));
}

void PipeWriters::finish(Writer* writer, bool whole) {
  for (auto it = writers_.begin(); it != writers_.end(); ++it) {
    if (it->get() != writer) continue;
    auto finished = std::move(*it);
    writers_.erase(it);
    auto done = std::move(finished->done);
    finished.reset();
    if (done) done(whole);
    return;
  }
}

}  // namespace quorvel::platform::linuxdesktop
