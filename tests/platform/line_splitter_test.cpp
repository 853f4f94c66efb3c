#include "platform/line_splitter.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvel::platform {
namespace {

/// Feeds the chunks, then ends the input; lines as text, overlong ones as "<long>".
std::vector<std::string> split(const std::vector<std::string>& chunks, std::size_t limit) {
  LineSplitter splitter(limit);
  std::vector<std::string> lines;
  auto take = [&](std::optional<InputLine> line) {
    if (!line) return false;
    lines.push_back(line->overlong ? "<long>" : line->text);
    return true;
  };
  for (const auto& chunk : chunks) {
    splitter.feed(chunk);
    while (take(splitter.next())) {
    }
  }
  take(splitter.finish());
  return lines;
}

TEST(LineSplitter, CutsAtLineFeedsAndSkipsOverlongLinesWhole) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* what;
    std::vector<std::string> chunks;
    Lines lines;
  } cases[] = {
      {"plain and CR LF", {"a\nSTOP\r\n\n"}, {"a", "STOP", ""}},
      {"split across reads", {"ST", "O", "P\r", "\nx"}, {"STOP", "x"}},
      {"a bare CR stays", {"a\rb\n"}, {"a\rb"}},
      {"exactly the limit", {"12345678\n"}, {"12345678"}},
      {"one over, in one read", {"123456789\nok\n"}, {"<long>", "ok"}},
      {"over the limit across reads, reported once", {"12345", "6789", "0123", "456\nSTOP\n"}, {"<long>", "STOP"}},
      {"an endless line", {"12345678", "9", "abcdefgh", "ijk"}, {"<long>"}},
      {"last line without LF", {"a\nlast"}, {"a", "last"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.chunks, 8), c.lines) << c.what;
}

TEST(LineSplitter, ManyShortReadsOfOneLongLineStayLinear) {
  // A line fed one byte at a time is scanned once, not from its start each time.
  LineSplitter splitter(1 << 20);
  for (int i = 0; i < 500000; ++i) {
    splitter.feed("x");
    ASSERT_FALSE(splitter.next());
  }
  splitter.feed("\n");
  auto line = splitter.next();
  ASSERT_TRUE(line);
  EXPECT_EQ(line->text.size(), 500000u);
}

}  // namespace
}  // namespace quorvel::platform
