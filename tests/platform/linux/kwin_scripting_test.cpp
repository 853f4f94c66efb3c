#include "platform/linux/kwin_scripting.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/linux/kwin_window_report.h"

namespace quorvel::platform::linuxdesktop {
namespace {

using namespace std::chrono_literals;

TEST(KWinWindowReport, TheScriptCallsBackOnlyAUniqueName) {
  std::string script = kwinWindowScript(":1.42");
  EXPECT_NE(script.find("callDBus(\":1.42\", \"/org/quorvel/KWinWindows\""), std::string::npos);
  EXPECT_EQ(script.find("REPORT_TO"), std::string::npos);
  for (const char* name : {"", "org.example.Name", ":1.42\"); evil(); (\"", "1.42"}) {
    EXPECT_EQ(kwinWindowScript(name), "") << name;
  }
}

TEST(KWinWindowReport, WindowsOfAReport) {
  struct Case {
    const char* what;
    std::string report;
    std::optional<std::size_t> windows;
  } cases[] = {
      {"Plasma 6: fractional frames", R"([{"pid":10,"caption":"Meet - abc — Mozilla Firefox","x":140.0,"y":90.5,"width":1000,"height":650}])", 1},
      {"no windows", "[]", 0},
      {"not JSON", "[{", std::nullopt},
      {"not a list", R"({"pid":1})", std::nullopt},
      {"entries without a process or a size are left out",
       R"([{"pid":0,"x":0,"y":0,"width":5,"height":5},{"pid":7,"x":0,"y":0,"width":0,"height":5},
          {"pid":"7","x":0,"y":0,"width":5,"height":5},{"pid":8,"x":"a","y":0,"width":5,"height":5},
          {"pid":9,"x":1e300,"y":0,"width":5,"height":5},"text",{"pid":11,"x":-10,"y":0,"width":5,"height":5}])",
       1},
      {"beyond any desktop's size", "[" + std::string(5 << 20, ' ') + "]", std::nullopt},
  };
  for (const Case& c : cases) {
    auto windows = windowsOfKWinReport(c.report);
    ASSERT_EQ(windows.has_value(), c.windows.has_value()) << c.what;
    if (windows) {
      EXPECT_EQ(windows->size(), *c.windows) << c.what;
    }
  }
  auto first = windowsOfKWinReport(cases[0].report);
  EXPECT_EQ((*first)[0].frame, (ScreenRect{140, 91, 1000, 650}));
  EXPECT_EQ((*first)[0].title, "Meet - abc — Mozilla Firefox");

  std::string many = "[";
  for (int i = 0; i < 1500; ++i) many += R"({"pid":5,"caption":"w","x":0,"y":0,"width":1,"height":1},)";
  many.back() = ']';
  EXPECT_EQ(windowsOfKWinReport(many)->size(), 1000u);
  // A caption cut at its bound stays whole characters.
  std::string longCaption;
  for (int i = 0; i < 3000; ++i) longCaption += "é";
  auto cut = windowsOfKWinReport(R"([{"pid":5,"caption":")" + longCaption + R"(","x":0,"y":0,"width":1,"height":1}])");
  EXPECT_LE((*cut)[0].title.size(), 4096u);
  EXPECT_EQ((*cut)[0].title.size() % 2, 0u);
}

// KWin's scripting interface played on a private bus: loads a script file,
// runs it by calling back the name written in it with `report`, unloads it.
class FakeKWin {
 public:
  struct Behaviour {
    bool plasma5Paths = false;
    bool reports = true;            // a script that never calls back: false
    bool stuckPlugin = false;       // the name is taken until unloaded once
    bool impostorFirst = false;     // another connection reports first
    bool frozen = false;            // takes calls and never answers
  };

  FakeKWin(const std::string& address, Behaviour behaviour) : behaviour_(behaviour), loaded_(behaviour.stuckPlugin) {
    ready_ = false;
    thread_ = std::thread([this, address] { serve(address); });
    while (!ready_) std::this_thread::sleep_for(1ms);
  }
  ~FakeKWin() {
    g_main_loop_quit(loop_);
    thread_.join();
  }

  int loads() const { return loads_; }
  int unloads() const { return unloads_; }
  bool stillLoaded() const { return loaded_; }
  std::string scriptPath() const { return scriptPath_; }
  /// The script file's mode when KWin read it.
  unsigned scriptMode() const { return scriptMode_; }
  std::string report = R"([{"pid":10,"caption":"Meet - abc - Chromium","x":140,"y":90,"width":1000,"height":650}])";

 private:
  static GVariant* connectAndReport(GDBusConnection* from, const std::string& to, const std::string& report) {
    g_dbus_connection_call(from, to.c_str(), kwinReportPath, kwinReportInterface, kwinReportMethod,
                           g_variant_new("(s)", report.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, 1000, nullptr,
                           nullptr, nullptr);
    return nullptr;
  }

  static void onCall(GDBusConnection* connection, const gchar*, const gchar* path, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* kwin = static_cast<FakeKWin*>(data);
    if (kwin->behaviour_.frozen) {
      kwin->unanswered_.push_back(invocation);
      g_object_ref(invocation);
      return;
    }
    std::string name(method);
    if (name == "loadScript") {
      const gchar *file = nullptr, *plugin = nullptr;
      g_variant_get(parameters, "(&s&s)", &file, &plugin);
      ++kwin->loads_;
      kwin->scriptPath_ = file;
      if (kwin->loaded_) {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(i)", -1));
        return;
      }
      kwin->loaded_ = true;
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(i)", ++kwin->nextId_));
    } else if (name == "unloadScript") {
      ++kwin->unloads_;
      gboolean was = kwin->loaded_;
      kwin->loaded_ = false;
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", was));
    } else if (name == "run") {
      std::string expected = (kwin->behaviour_.plasma5Paths ? "/" : "/Scripting/Script") + std::to_string(kwin->nextId_);
      if (path != expected) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownObject", "no");
        return;
      }
      g_dbus_method_invocation_return_value(invocation, nullptr);
      struct stat status {};
      kwin->scriptMode_ = ::stat(kwin->scriptPath_.c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
      std::ifstream file(kwin->scriptPath_);
      std::stringstream text;
      text << file.rdbuf();
      std::smatch match;
      std::string script = text.str();
      if (!std::regex_search(script, match, std::regex("callDBus\\(\"(:[0-9.]+)\"")) || !kwin->behaviour_.reports) return;
      if (kwin->behaviour_.impostorFirst) {
        connectAndReport(kwin->impostor_, match[1], R"([{"pid":10,"caption":"Meet - abc","x":0,"y":0,"width":1,"height":1}])");
      }
      connectAndReport(connection, match[1], kwin->report);
    }
  }

  void serve(const std::string& address) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    auto connect = [&] {
      return g_dbus_connection_new_for_address_sync(
          address.c_str(),
          GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                               G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr);
    };
    GDBusConnection* connection = connect();
    impostor_ = connect();
    const char* xml =
        "<node><interface name='org.kde.kwin.Scripting'>"
        "<method name='loadScript'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
        "<arg type='i' direction='out'/></method>"
        "<method name='unloadScript'><arg type='s' direction='in'/><arg type='b' direction='out'/></method>"
        "</interface><interface name='org.kde.kwin.Script'><method name='run'/></interface></node>";
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
    static const GDBusInterfaceVTable vtable = {&FakeKWin::onCall, nullptr, nullptr, {}};
    g_dbus_connection_register_object(connection, "/Scripting", node->interfaces[0], &vtable, this, nullptr, nullptr);
    for (const char* path : {"/Scripting/Script1", "/Scripting/Script2", "/Scripting/Script3", "/1", "/2", "/3"}) {
      g_dbus_connection_register_object(connection, path, node->interfaces[1], &vtable, this, nullptr, nullptr);
    }
    g_dbus_node_info_unref(node);
    GVariant* owned = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", "org.kde.KWin", 4u), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    if (owned) g_variant_unref(owned);
    loop_ = g_main_loop_new(context, FALSE);
    ready_ = true;
    g_main_loop_run(loop_);
    for (GDBusMethodInvocation* invocation : unanswered_) g_object_unref(invocation);
    g_object_unref(impostor_);
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  Behaviour behaviour_;
  std::thread thread_;
  std::atomic<bool> ready_;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* impostor_ = nullptr;
  std::vector<GDBusMethodInvocation*> unanswered_;
  std::atomic<int> loads_ = 0, unloads_ = 0, nextId_ = 0;
  std::atomic<bool> loaded_;
  std::string scriptPath_;
  std::atomic<unsigned> scriptMode_ = 0;
};

// A private session bus and a private runtime folder for each case.
class KWinScriptingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);
    runtime_ = std::filesystem::temp_directory_path() / ("quorvel-kwin-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(runtime_);
    std::filesystem::create_directory(runtime_);
    ::chmod(runtime_.c_str(), 0700);
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    runtimeBefore_ = before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  void TearDown() override {
    if (runtimeBefore_) ::setenv("XDG_RUNTIME_DIR", runtimeBefore_->c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
    std::filesystem::remove_all(runtime_);
  }
  std::string address() const { return g_test_dbus_get_bus_address(bus_); }
  GObjectOwned<GDBusConnection> client() const {
    return GObjectOwned<GDBusConnection>(g_dbus_connection_new_for_address_sync(
        address().c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr));
  }

  GTestDBus* bus_ = nullptr;
  std::filesystem::path runtime_;
  std::optional<std::string> runtimeBefore_;
};

TEST_F(KWinScriptingTest, AsksPlasma6And5AndLeavesNothingLoaded) {
  for (bool plasma5 : {false, true}) {
    FakeKWin kwin(address(), {.plasma5Paths = plasma5});
    auto scripting = KWinScripting::ofBus(client(), 250ms);
    ASSERT_TRUE(scripting);
    for (int ask = 0; ask < 3; ++ask) {
      auto windows = scripting->askWindows(250ms);
      ASSERT_TRUE(windows) << "plasma5 " << plasma5 << " ask " << ask;
      ASSERT_EQ(windows->size(), 1u);
      EXPECT_EQ((*windows)[0].frame, (ScreenRect{140, 90, 1000, 650}));
      EXPECT_FALSE(kwin.stillLoaded());
      // Read by KWin from the private folder, the user's alone, and gone after.
      EXPECT_EQ(kwin.scriptMode(), 0600u);
      EXPECT_EQ(kwin.scriptPath().rfind(runtime_.string(), 0), 0u);
      EXPECT_FALSE(std::filesystem::exists(kwin.scriptPath()));
    }
  }
}

TEST_F(KWinScriptingTest, WhatKWinDoesNotTellIsNothing) {
  struct Case {
    const char* what;
    FakeKWin::Behaviour behaviour;
    bool answered;
  } cases[] = {
      {"a script left loaded by an earlier ask is unloaded, then loaded again", {.stuckPlugin = true}, true},
      {"the script never reports", {.reports = false}, false},
      {"another program reports first: not taken", {.impostorFirst = true}, true},
  };
  for (const Case& c : cases) {
    FakeKWin kwin(address(), c.behaviour);
    auto scripting = KWinScripting::ofBus(client(), 250ms);
    ASSERT_TRUE(scripting) << c.what;
    auto windows = scripting->askWindows(250ms);
    EXPECT_EQ(windows.has_value(), c.answered) << c.what;
    if (windows) {
      ASSERT_EQ(windows->size(), 1u) << c.what;
      EXPECT_EQ((*windows)[0].frame, (ScreenRect{140, 90, 1000, 650})) << c.what;
    }
    EXPECT_FALSE(kwin.stillLoaded()) << c.what;
  }
}

TEST_F(KWinScriptingTest, AFrozenKWinCostsOneBoundedWait) {
  FakeKWin kwin(address(), {.frozen = true});
  auto scripting = KWinScripting::ofBus(client(), 250ms);
  ASSERT_TRUE(scripting);
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(scripting->askWindows(250ms));
  // The ask and the unload after it, bounded by the one deadline.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_FALSE(std::filesystem::exists(runtime_ / ("quorvel-kwin-" + std::to_string(::getpid()) + ".js")));
}

TEST_F(KWinScriptingTest, NoKWinNoAsker) {
  EXPECT_FALSE(KWinScripting::ofBus(client(), 250ms));
  FakeKWin kwin(address(), {});
  ::setenv("XDG_RUNTIME_DIR", "/tmp", 1);  // shared with every user: no script there
  EXPECT_FALSE(KWinScripting::ofBus(client(), 250ms));
}

}  // namespace
}  // namespace quorvel::platform::linuxdesktop
