// Answers written into readers' pipes: whole, never blocking, bounded.

#include "platform/linux/wayland/pipe_writers.h"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <optional>

namespace quorvel::platform::linuxdesktop {
namespace {

struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    if (read >= 0) ::close(read);
  }
  std::string drain(std::size_t at_most) {
    std::string got(at_most, '\0');
    ssize_t n = ::read(read, got.data(), got.size());
    got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return got;
  }
};

TEST(PipeWriters, ASmallAnswerIsWrittenAtOnceAndClosed) {
  PipeWriters writers;
  Pipe pipe;
  std::optional<bool> whole;
  writers.write(pipe.write, "answer", [&](bool w) { whole = w; });
  EXPECT_EQ(whole, true);
  EXPECT_EQ(pipe.drain(64), "answer");
  EXPECT_EQ(pipe.drain(64), "");  // closed: end of file
}

TEST(PipeWriters, AReaderThatWentAwayFailsTheAnswer) {
  std::signal(SIGPIPE, SIG_IGN);  // as the helper runs
  PipeWriters writers;
  Pipe pipe;
  ::close(pipe.read);
  pipe.read = -1;
  std::optional<bool> whole;
  writers.write(pipe.write, "nobody reads", [&](bool w) { whole = w; });
  EXPECT_EQ(whole, false);
}

TEST(PipeWriters, ALargeAnswerGoesOutAsTheReaderReads) {
  PipeWriters writers;
  Pipe pipe;
  std::string big(1 << 20, 'x');
  std::optional<bool> whole;
  writers.write(pipe.write, big, [&](bool w) { whole = w; });
  EXPECT_FALSE(whole.has_value());  // a pipe holds far less: the rest waits, the caller does not
  std::string got;
  for (int turns = 0; !whole && turns < 100000; ++turns) {
    got += pipe.drain(1 << 16);
    g_main_context_iteration(nullptr, FALSE);
  }
  got += pipe.drain(1 << 20);
  EXPECT_EQ(whole, true);
  EXPECT_EQ(got.size(), big.size());
}

TEST(PipeWriters, ReadersThatStopReadingHoldAtMostSixteen) {
  PipeWriters writers;
  std::vector<std::unique_ptr<Pipe>> pipes;
  int refused = 0;
  for (int i = 0; i < 17; ++i) {
    pipes.push_back(std::make_unique<Pipe>());
    writers.write(pipes.back()->write, std::string(1 << 20, 'y'), [&](bool w) { refused += w ? 0 : 1; });
  }
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(pipes.back()->drain(16), "");  // the refused one was closed unwritten
}

}  // namespace
}  // namespace quorvel::platform::linuxdesktop
