#include "platform/linux/compositor_windows.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/linux/sway_ipc.h"
#include "platform/linux/sway_tree.h"

namespace quorvel::platform::linuxdesktop {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

json window(int pid, const char* name, int x, int y, int w, int h) {
  return {{"type", "con"}, {"pid", pid}, {"name", name}, {"rect", {{"x", x}, {"y", y}, {"width", w}, {"height", h}}},
          {"nodes", json::array()}, {"floating_nodes", json::array()}};
}

// The shape of a real answer: root, output, workspace, windows tiled and floating.
json layout(std::vector<json> tiled, std::vector<json> floating) {
  json workspace = {{"type", "workspace"}, {"name", "1"}, {"rect", {{"x", 0}, {"y", 0}, {"width", 1280}, {"height", 800}}},
                    {"nodes", tiled}, {"floating_nodes", floating}};
  json output = {{"type", "output"}, {"name", "HEADLESS-1"}, {"nodes", {workspace}}};
  return {{"type", "root"}, {"name", "root"}, {"nodes", {output}}};
}

TEST(SwayTree, WindowsTiledAndFloatingWithTheirProcess) {
  json tree = layout({window(10, "Meet - abc - Chromium", 0, 0, 640, 800)},
                     {window(20, "Notes", 140, 90, 1000, 650)});
  auto windows = windowsOfTree(tree);
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].pid, 10);
  EXPECT_EQ(windows[1].frame, (ScreenRect{140, 90, 1000, 650}));
}

TEST(SwayTree, MalformedNodesAreSkipped) {
  json bad = window(30, "x", 0, 0, 10, 10);
  bad["rect"]["width"] = "wide";
  json noPid = window(0, "y", 0, 0, 10, 10);
  json empty = window(31, "z", 0, 0, 0, 10);
  json tree = layout({bad, noPid, empty, window(32, "ok", 1, 2, 3, 4)}, {});
  tree["nodes"][0]["floating_nodes"] = "not a list";
  auto windows = windowsOfTree(tree);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].title, "ok");
  EXPECT_TRUE(windowsOfTree(json("text")).empty());
}

TEST(SwayTree, NestingBeyondAnyLayoutIsNotFollowed) {
  json node = window(7, "deep", 0, 0, 5, 5);
  for (int i = 0; i < 10000; ++i) node = json{{"nodes", json::array({std::move(node)})}};
  EXPECT_TRUE(windowsOfTree(node).empty());
}

TEST(SwayTree, PickingTheWindow) {
  std::vector<CompositorWindow> windows = {
      {10, "Meet - abc - Chromium", {1, 1, 1, 1}},
      {10, "Inbox - Chromium", {2, 2, 2, 2}},
      {20, "Weekly sync | Microsoft Teams", {3, 3, 3, 3}},
      {30, "Same", {4, 4, 4, 4}},
      {30, "Same", {5, 5, 5, 5}},
      {40, "Meet - a - Chromium", {6, 6, 6, 6}},
      {40, "Meet - a - Chromium - Chromium", {7, 7, 7, 7}},
  };
  struct Case {
    int pid;
    const char* title;
    std::optional<ScreenRect> frame;
  } cases[] = {
      {10, "Meet - abc", ScreenRect{1, 1, 1, 1}},       // the browser's name after the title
      {10, "Inbox - Chromium", ScreenRect{2, 2, 2, 2}},  // exactly
      {10, "Meet", std::nullopt},                        // "Meet - abc - Chromium" is not "Meet - Chromium"
      {10, "Calendar", std::nullopt},                    // two windows, neither this one
      {20, "Other title", ScreenRect{3, 3, 3, 3}},       // the process's only window
      {30, "Same", std::nullopt},                        // two alike: which is unknown
      {40, "Meet - a - Chromium", ScreenRect{6, 6, 6, 6}},  // the exact title wins
      {50, "Meet - abc", std::nullopt},                  // no window of that process
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pickWindowFrame(windows, c.pid, c.title), c.frame) << c.pid << " " << c.title;
  }
}

TEST(CompositorWindows, AsksOncePerPassAndRestsAfterAFailure) {
  CompositorWindows::Clock::time_point now{std::chrono::seconds(1000)};
  int asks = 0;
  bool answering = true;
  CompositorWindows windows(
      [&]() -> std::optional<std::vector<CompositorWindow>> {
        ++asks;
        if (!answering) return std::nullopt;
        return windowsOfTree(layout({window(10, "Meet - abc - Chromium", 140, 90, 1000, 650)}, {}));
      },
      100ms, [&] { return now; });

  EXPECT_EQ(windows.frameOf(10, "Meet - abc"), (ScreenRect{140, 90, 1000, 650}));
  EXPECT_EQ(windows.frameOf(10, "Meet - abc"), (ScreenRect{140, 90, 1000, 650}));
  EXPECT_EQ(asks, 1);
  now += 100ms;
  windows.frameOf(10, "Meet - abc");
  EXPECT_EQ(asks, 2);

  answering = false;
  now += 100ms;
  EXPECT_EQ(windows.frameOf(10, "Meet - abc"), std::nullopt);  // nothing kept from before
  now += 1900ms;
  EXPECT_EQ(windows.frameOf(10, "Meet - abc"), std::nullopt);
  EXPECT_EQ(asks, 3);  // quiet for 2 s
  answering = true;
  now += 100ms;
  EXPECT_EQ(windows.frameOf(10, "Meet - abc"), (ScreenRect{140, 90, 1000, 650}));
  EXPECT_EQ(asks, 4);
}

// A compositor's socket played by a thread: answers one request with `reply`.
class FakeCompositor {
 public:
  explicit FakeCompositor(std::string reply, bool answer = true) {
    path_ = (std::filesystem::temp_directory_path() / ("quorvel-sway-" + std::to_string(::getpid()) + ".sock")).string();
    ::unlink(path_.c_str());
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener_, 4), 0);
    thread_ = std::thread([this, reply = std::move(reply), answer] {
      int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      char request[14];
      if (::recv(client, request, sizeof request, MSG_WAITALL) == static_cast<ssize_t>(sizeof request) && answer) {
        [[maybe_unused]] auto sent = ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
      }
      char rest;
      [[maybe_unused]] auto got = ::recv(client, &rest, 1, 0);  // until the asker hangs up
      ::close(client);
    });
  }
  ~FakeCompositor() {
    thread_.join();
    ::close(listener_);
    ::unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int listener_ = -1;
  std::thread thread_;
};

std::string message(std::uint32_t type, const std::string& payload, std::uint32_t length) {
  std::string m = "i3-ipc";
  m.append(reinterpret_cast<const char*>(&length), 4);
  m.append(reinterpret_cast<const char*>(&type), 4);
  return m + payload;
}

TEST(SwayIpc, TheTreeOrNothing) {
  std::string tree = layout({window(10, "Meet", 1, 2, 3, 4)}, {}).dump();
  struct Case {
    const char* what;
    std::string reply;
    bool answer;
    bool gotTree;
  } cases[] = {
      {"a tree", message(4, tree, static_cast<std::uint32_t>(tree.size())), true, true},
      {"another kind of answer", message(3, tree, static_cast<std::uint32_t>(tree.size())), true, false},
      {"not JSON", message(4, "{oops", 5), true, false},
      {"shorter than it says", message(4, tree, static_cast<std::uint32_t>(tree.size() + 10)), true, false},
      {"a length beyond any tree", message(4, tree, 0xffffffffu), true, false},
      {"another protocol", "HTTP/1.1 200 OK\r\n\r\n", true, false},
      {"no answer", "", false, false},
  };
  for (const Case& c : cases) {
    FakeCompositor compositor(c.reply, c.answer);
    auto answer = askSwayTree(compositor.path(), 200ms);
    EXPECT_EQ(answer.has_value(), c.gotTree) << c.what;
    if (answer) {
      EXPECT_EQ(windowsOfTree(*answer).size(), 1u);
    }
  }
  EXPECT_EQ(askSwayTree("/nonexistent/sway.sock", 200ms), std::nullopt);
  EXPECT_EQ(askSwayTree(std::string(200, 'x'), 200ms), std::nullopt);
}

}  // namespace
}  // namespace quorvel::platform::linuxdesktop
