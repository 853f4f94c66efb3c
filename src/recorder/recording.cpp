#include "recorder/recording.h"

#include <cmath>
#include <optional>

#include "common/version.h"
#include "recorder/tree_reader.h"

namespace quorvel::recorder {
namespace {

using nlohmann::json;

struct FoundWindow {
  platform::RunningApplication application;
  platform::Element element;
};

std::optional<FoundWindow> findWindow(platform::Platform& platform, const std::string& title) {
  for (const platform::RunningApplication& application : platform.workspace.runningApplications()) {
    platform::Element app = platform.accessibility.applicationElement(application.processIdentifier);
    auto windows = platform.accessibility.copyAttributeValue(app, platform::Attribute::Windows);
    const auto* list = windows ? std::get_if<platform::ElementList>(&*windows) : nullptr;
    if (!list) continue;
    for (const platform::Element& window : *list) {
      auto text = platform.accessibility.copyAttributeValue(window, platform::Attribute::Title);
      const auto* name = text ? std::get_if<std::string>(&*text) : nullptr;
      if (name && name->find(title) != std::string::npos) return FoundWindow{application, window};
    }
  }
  return std::nullopt;
}

double seconds(double value) { return std::round(value * 1000) / 1000; }

class Session {
 public:
  Session(platform::Platform& platform, const RecordingOptions& options)
      : platform_(platform), options_(options), reader_(platform.accessibility) {}

  std::variant<Recording, std::string> run() {
    started_ = platform_.runLoop.now();
    timer_ = platform_.runLoop.addRepeatingTimer(options_.interval, [this] { tick(); });
    tick();
    if (!done_) platform_.runLoop.run();
    if (!window_) return "no window whose title contains \"" + options_.title + "\"";
    return Recording{describe(), readings_, readingSeconds_};
  }

 private:
  void tick() {
    if (done_) return;
    double now = platform_.runLoop.now();
    if (!window_) {
      window_ = findWindow(platform_, options_.title);
      if (!window_) {
        if (now - started_ >= options_.findFor) finish();
        return;
      }
      platform::Pid pid = window_->application.processIdentifier;
      // Chromium shows its web content to those who ask for it.
      platform_.accessibility.setAttributeValue(platform_.accessibility.applicationElement(pid),
                                                platform::Attribute::ManualAccessibility, true);
      // Someone watching the application: its tree is mirrored and kept
      // fresh by its events, so a reading asks only for what changed.
      watch_ = platform_.accessibility.createObserver(pid, [](const platform::Element&, platform::Notification) {});
      if (watch_) watch_->attachToMainRunLoop();
      recordingFrom_ = now;
      first_ = read();
      if (!first_) {
        window_.reset();
        return;
      }
      last_ = *first_;
      return;
    }
    double at = now - recordingFrom_;
    std::optional<TreeSnapshot> snapshot = read();
    if (!snapshot) {
      steps_.push_back({{"at", seconds(at)}, {"remove", first_->root}});
      closed_ = true;
      finish();
      return;
    }
    Changes changes = changesBetween(last_, *snapshot, at, [this] { return reader_.freshId(); });
    reader_.settle(last_, *snapshot, changes.renamed);
    for (json& step : changes.steps) steps_.push_back(std::move(step));
    last_ = std::move(*snapshot);
    if (at >= options_.seconds) finish();
  }

  std::optional<TreeSnapshot> read() {
    double began = platform_.runLoop.now();
    platform_.accessibility.passStarted();
    std::optional<TreeSnapshot> snapshot = reader_.read(window_->element);
    platform_.accessibility.passEnded();
    ++readings_;
    readingSeconds_ += platform_.runLoop.now() - began;
    return snapshot;
  }

  void finish() {
    done_ = true;
    platform_.runLoop.cancelTimer(timer_);
    platform_.runLoop.quit();
  }

  json describe() {
    const platform::RunningApplication& app = window_->application;
    json application = {{"id", "app"}, {"pid", app.processIdentifier}};
    application["name"] = app.localizedName ? json(*app.localizedName) : json(nullptr);
    if (app.bundleIdentifier) application["bundleIdentifier"] = *app.bundleIdentifier;
    if (app.bundlePath) application["bundlePath"] = *app.bundlePath;
    if (auto front = platform_.workspace.frontmostApplication()) {
      application["frontmost"] = front->processIdentifier == app.processIdentifier;
    }
    application["windows"] = json::array({first_->describe(first_->root)});
    json timeline = std::move(steps_);
    // The recording ends with the window closing, so that a replay ends too.
    if (!closed_) timeline.push_back({{"at", seconds(platform_.runLoop.now() - recordingFrom_ + 0.5)}, {"remove", first_->root}});
    return {{"comment", std::string("Recorded by quorvel-record ") + version + " from the window \"" + options_.title +
                            "\" for " + std::to_string(static_cast<int>(options_.seconds)) + " s"},
            {"trusted", true},
            {"applications", json::array({application})},
            {"timeline", timeline}};
  }

  platform::Platform& platform_;
  const RecordingOptions& options_;
  TreeReader reader_;
  platform::RunLoop::TimerId timer_ = 0;
  double started_ = 0;
  double recordingFrom_ = 0;
  int readings_ = 0;
  double readingSeconds_ = 0;
  bool done_ = false;
  bool closed_ = false;
  std::optional<FoundWindow> window_;
  std::unique_ptr<platform::NotificationObserver> watch_;
  std::optional<TreeSnapshot> first_;
  TreeSnapshot last_;
  std::vector<json> steps_;
};

}  // namespace

std::variant<Recording, std::string> record(platform::Platform& platform, const RecordingOptions& options) {
  return Session(platform, options).run();
}

std::string formatDescription(const json& description) {
  std::string text = "{\"comment\": " + description.value("comment", json("")).dump() + ",\n";
  text += " \"trusted\": true,\n";
  text += " \"applications\": " + description.at("applications").dump() + ",\n";
  text += " \"timeline\": [";
  const json& timeline = description.at("timeline");
  for (std::size_t i = 0; i < timeline.size(); ++i) text += (i ? ",\n  " : "\n  ") + timeline[i].dump();
  text += "\n ]\n}\n";
  return text;
}

}  // namespace quorvel::recorder
