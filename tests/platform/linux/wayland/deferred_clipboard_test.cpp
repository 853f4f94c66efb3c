// The clipboard content shared by the Wayland and portal clipboards, and when
// it goes out: whole, on the next turn of the loop.

#include "platform/linux/wayland/deferred_clipboard.h"

#include <gtest/gtest.h>

#include "platform/linux/clipboard_types.h"
#include "platform/sim/virtual_run_loop.h"

namespace quorvel::platform::linuxdesktop {
namespace {

TEST(ClipboardContent, EachTypeGivesItsBytes) {
  ClipboardContent content{"h\xC3\xA9llo \xE2\x86\x92", true, {{"application/x-note", "n"}}};
  EXPECT_EQ(content.types(),
            (std::vector<std::string>{"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT", "STRING",
                                      passwordHint, "application/x-note"}));
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"text/plain;charset=utf-8", content.text},
      {"text/plain", content.text},
      {"UTF8_STRING", content.text},
      {"TEXT", content.text},
      {"STRING", std::string("h\xE9llo ?")},  // Latin-1, "?" for what it lacks
      {passwordHint, std::string("secret")},
      {"application/x-note", std::string("n")},
      {"image/png", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [type, bytes] : cases) EXPECT_EQ(content.bytesFor(type), bytes) << type;

  content.secret = false;
  EXPECT_EQ(content.bytesFor(passwordHint), std::nullopt);
  EXPECT_EQ(content.types().size(), 6u);
}

class RecordingClipboard : public DeferredClipboard {
 public:
  using DeferredClipboard::DeferredClipboard;
  using DeferredClipboard::lost;
  using DeferredClipboard::owned;
  bool availableNow = true;
  bool accept = true;
  std::vector<ClipboardContent> offers;

 protected:
  bool available() override { return availableNow; }
  bool offer(const ClipboardContent& content) override {
    offers.push_back(content);
    return accept;
  }
};

class DeferredClipboardTest : public ::testing::Test {
 protected:
  sim::VirtualRunLoop loop;
  RecordingClipboard clipboard{loop};

  void write(std::string_view text) {
    clipboard.prepareForNewContents(true);
    ASSERT_TRUE(clipboard.setString(text));
    ASSERT_TRUE(clipboard.setData("", transientType));
    ASSERT_TRUE(clipboard.setData("", concealedType));
  }
};

TEST_F(DeferredClipboardTest, GoesOutOnceAndWholeOnTheNextTurn) {
  write("dictated");
  EXPECT_TRUE(clipboard.offers.empty());  // a clipboard manager would read it before the secret mark
  loop.runFor(0);
  ASSERT_EQ(clipboard.offers.size(), 1u);
  EXPECT_EQ(clipboard.offers[0].text, "dictated");
  EXPECT_TRUE(clipboard.offers[0].secret);
  EXPECT_TRUE(clipboard.offers[0].extra.empty());  // the transient mark has no type here
  EXPECT_TRUE(clipboard.owned());
}

TEST_F(DeferredClipboardTest, AMarkAddedAfterItWentOutOffersItAgain) {
  clipboard.prepareForNewContents(true);
  ASSERT_TRUE(clipboard.setString("plain"));
  loop.runFor(0);
  ASSERT_TRUE(clipboard.setData("", concealedType));
  loop.runFor(0);
  ASSERT_EQ(clipboard.offers.size(), 2u);
  EXPECT_EQ(clipboard.offers[1].text, "plain");
  EXPECT_TRUE(clipboard.offers[1].secret);
}

TEST_F(DeferredClipboardTest, FailsWhereItCannotBeOffered) {
  clipboard.availableNow = false;
  clipboard.prepareForNewContents(true);
  EXPECT_FALSE(clipboard.setString("nowhere"));
  loop.runFor(0);
  EXPECT_TRUE(clipboard.offers.empty());

  // Refused by the desktop: not ours, so nothing can be added to it.
  clipboard.availableNow = true;
  clipboard.accept = false;
  write("refused");
  loop.runFor(0);
  EXPECT_FALSE(clipboard.owned());
  EXPECT_FALSE(clipboard.setData("", concealedType));

  // Taken by someone else: the same.
  clipboard.accept = true;
  write("taken");
  loop.runFor(0);
  ASSERT_TRUE(clipboard.owned());
  clipboard.lost();
  EXPECT_FALSE(clipboard.owned());
  EXPECT_FALSE(clipboard.setData("", concealedType));
}

TEST_F(DeferredClipboardTest, NothingGoesOutAfterTheClipboardIsGone) {
  auto doomed = std::make_unique<RecordingClipboard>(loop);
  doomed->prepareForNewContents(true);
  ASSERT_TRUE(doomed->setString("late"));
  doomed.reset();
  loop.runFor(0);  // the queued turn finds it gone and does nothing
}

}  // namespace
}  // namespace quorvel::platform::linuxdesktop
