#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/accessibility.h"
#include "platform/sim/sim_node.h"

namespace quorvel::sim {

/// One attribute write, as the journal records it.
struct JournalEntry {
  platform::Pid pid = 0;
  std::string element;  // the element's scenario id, or "" when it has none
  platform::Attribute attribute = platform::Attribute::Role;
  std::string value;  // JSON text of the value written
  bool accepted = false;
};

/// Counts of platform reads, for cost checks.
struct ReadStats {
  std::uint64_t reads = 0;
  std::uint64_t failedReads = 0;
  std::uint64_t writes = 0;
  /// Reads per (element, attribute), kept only while trackPairs is on.
  bool trackPairs = false;
  std::map<std::pair<const Node*, platform::Attribute>, int> perPair;

  void reset() { *this = ReadStats{0, 0, 0, trackPairs, {}}; }
  /// The largest number of reads of one attribute of one element.
  int maxRepeats() const;
};

/// The in-memory desktop: applications with windows and element trees, a
/// system-wide element, notifications, and counts of what was read.
class SimDesktop {
 public:
  SimDesktop();

  // ---- structure
  std::vector<std::shared_ptr<Node>> applications;  // in the workspace's order
  std::shared_ptr<Node> systemWide;
  bool trusted = true;
  platform::Pid frontmostPid = 0;  // 0: no application in front

  std::shared_ptr<Node> find(std::string_view id) const;
  std::shared_ptr<Node> applicationByPid(platform::Pid pid) const;
  /// The application node of the pid, or a dead stand-in (equal for equal pids).
  std::shared_ptr<Node> applicationNode(platform::Pid pid);
  void registerIds(const std::shared_ptr<Node>& node);
  /// Adds a child (a window when the parent is an application) at `index`
  /// (the end when out of range).
  void addChild(Node& parent, std::shared_ptr<Node> child, std::size_t index = SIZE_MAX);
  void addApplication(std::shared_ptr<Node> application);
  /// Detaches the node; it and its subtree go stale.
  void remove(const std::shared_ptr<Node>& node);

  // ---- accessibility operations
  std::optional<platform::AttributeValue> read(const platform::Element& element, platform::Attribute attribute);
  bool write(const platform::Element& element, platform::Attribute attribute, const platform::AttributeValue& value);
  std::optional<bool> isSettable(const platform::Element& element, platform::Attribute attribute);

  // ---- notifications
  struct Subscription {
    platform::Pid pid;
    std::function<bool(platform::Notification)> wants;
    platform::NotificationCallback callback;
  };
  std::uint64_t subscribe(Subscription subscription);
  void unsubscribe(std::uint64_t id);
  /// Posts a notification from the node to the observers of its application.
  void post(const std::shared_ptr<Node>& node, platform::Notification notification);

  // ---- hooks set by the platform that hosts the desktop
  std::function<void(double)> spendTime;             // a timed-out read costs time
  std::function<void(std::function<void()>)> deliver;  // runs a callback on the main loop
  std::function<void(const JournalEntry&)> journalSink;
  float messagingTimeout = 1.0f;

  ReadStats stats;
  std::vector<JournalEntry> journal;
  /// When set, every read is appended here (benchmarks replay them).
  std::vector<std::pair<platform::Element, platform::Attribute>>* readLog = nullptr;

 private:
  std::map<std::string, std::weak_ptr<Node>, std::less<>> ids_;
  std::map<platform::Pid, std::shared_ptr<Node>> ghosts_;
  std::map<std::uint64_t, Subscription> subscriptions_;
  std::uint64_t nextSubscription_ = 1;
};

/// JSON text of a value, for the journal.
std::string describeValue(const platform::AttributeValue& value);

}  // namespace quorvel::sim
