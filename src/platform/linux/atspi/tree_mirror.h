#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/attribute.h"
#include "platform/attribute_value.h"
#include "platform/linux/atspi/value_pool.h"

namespace quorvel::platform::linuxdesktop {

/// Whether a mirror keeps the attribute: those the application reports
/// changes of (the first `reportedAttributeCount`), one bit each in a node.
constexpr bool isMirrored(Attribute attribute) {
  return static_cast<std::size_t>(attribute) < reportedAttributeCount;
}

/// The attributes an accessibility event says are out of date on its source,
/// one bit per mirrored Attribute.
std::uint32_t staleAfter(std::string_view eventType);

/// What was read of one application's elements, kept until the application
/// says it changed, so that a walk repeated every fraction of a second costs
/// the application almost nothing. Pure: the caller reads, feeds events and
/// owns the element handles (`keyOf` names the node an element stands for).
///
/// What events miss is read again on a schedule, so that the cost follows
/// what changed and what the logic watches, not the size of the page:
/// - class lists and ids above the elements the logic asks to keep fresh
///   (`keepFresh`: a speaker's name labels), up to their document, after
///   every pass;
/// - class lists and ids of elements carrying a token and everything above
///   them up to their document, oldest first, `watchedPerSecond` elements a
///   second;
/// - everything else kept, oldest first, `backstopPerSecond` elements a
///   second, after every pass.
class TreeMirror {
 public:
  using NodeKey = const void*;

  struct Settings {
    double watchedPerSecond = 30;   // token paths: elements whose class list and id are read again
    // Everything kept: elements read again a second (each up to three
    // requests; the browsers tried report every change these catch, and a
    // steady pass is otherwise about 20 requests).
    double backstopPerSecond = 2;
    std::size_t maxNodes = 40000;   // beyond this, everything is forgotten
    double freshForSeconds = 3;     // how long a `keepFresh` request lasts
    // What the application reports changes of (a window's title and
    // document, an application's windows), read again even without an event.
    double reportedEverySeconds = 1;
  };

  struct Stats {
    std::uint64_t hits = 0, misses = 0, refreshes = 0, invalidations = 0, forgotten = 0;
  };

  TreeMirror(Settings settings, std::function<double()> clock, std::function<NodeKey(const Element&)> keyOf);

  /// The kept result of a read (which may be a failure), or null when it is
  /// to be read from the application (unknown, out of date, or due). A
  /// `shortLived` node (a window, an application) is read again after every
  /// pass (`windowReadsDue`), whatever its events say, as is its frame; its
  /// title, document and windows, which the application reports changes of,
  /// at least every `reportedEverySeconds`.
  const std::optional<AttributeValue>* find(NodeKey node, Attribute attribute, bool shortLived = false);
  /// Whether the attribute of the node was ever read (and kept, even if out
  /// of date since).
  bool everRead(NodeKey node, Attribute attribute) const;
  /// Taken before a read and handed to store: a change reported while the
  /// read was under way leaves the stored result out of date.
  std::uint64_t epoch(NodeKey node) const;
  void store(NodeKey node, Attribute attribute, std::optional<AttributeValue> value, std::uint64_t epochBefore);

  /// The class names and ids the logic looks for (matched as it matches
  /// them: inside the class names joined with spaces, or the whole id).
  void setTokens(std::vector<std::string> tokens) { tokens_ = std::move(tokens); }
  /// The logic will look closely at this element in the next passes: its
  /// class list and id, and those of everything above it, are read on every
  /// pass for a while.
  void keepFresh(NodeKey node);
  /// A pass has written its lines: what is read of windows and applications
  /// on every pass (whether still open, their frames and documents, their
  /// titles where an event may have been missed) is out of date from now on.
  /// The caller reads it again at once, so that the next pass finds it kept:
  /// one pass old at most, and no caption waits for it. What an event made
  /// stale meanwhile (a window closed, a title changed) the pass reads itself.
  std::vector<std::pair<NodeKey, std::vector<Attribute>>> windowReadsDue();
  /// What events may have missed, due by the schedule, oldest first: nodes
  /// with the attributes kept of them. The caller reads these again after a
  /// pass has written its lines, and stores them: no pass waits for them,
  /// and only a value that really changed moves the node's stamp.
  std::vector<std::pair<NodeKey, std::vector<Attribute>>> rereadsDue();
  /// Nodes whose class list and id the caller is to read again now (after a
  /// pass has written its lines: what changed is seen by the next pass, and
  /// no pass waits for these reads): those kept fresh, and the token paths'
  /// share by the schedule.
  std::vector<NodeKey> classListsDue();
  /// Elements whose children changed since last asked, each with what was
  /// read of its children before: the caller reads the new children the same
  /// way while the pass the change asked for is still ahead, so that the
  /// pass finds them here. Oldest first, at most `maxChildrenChanged`.
  std::vector<std::pair<NodeKey, std::vector<Attribute>>> childrenChangedDue();
  bool childrenChangedPending() const { return !childrenChanged_.empty(); }
  static constexpr std::size_t maxChildrenChanged = 32;
  /// A number that changes whenever anything kept of the node or below it
  /// changes or falls due; none for a node not kept.
  std::optional<std::uint64_t> subtreeStamp(NodeKey node) const;
  /// Something about the node is not kept (read afresh each time): its
  /// stamp must not stay the same.
  void touch(NodeKey node);

  /// An event of the application about one of its elements.
  void changed(NodeKey node, std::string_view eventType);
  /// The element is gone (or was rebuilt): it and what is known below it are dropped.
  void forget(NodeKey node);
  void clear();

  /// Called when a node is first kept and when it is dropped (the caller
  /// holds its handle alive in between, so its key is never reused).
  std::function<void(NodeKey)> onKept;
  std::function<void(NodeKey)> onDropped;

  const Stats& stats() const { return stats_; }
  std::size_t size() const { return nodes_.size(); }
  std::size_t watchedCount() const { return watchedCount_; }

 private:
  // Most elements are read for four attributes (role, children, class list,
  // id): room for that many in the node, the rest of a node's in `extra_`.
  // A page's tens of thousands of nodes are most of the mirror's memory.
  static constexpr std::size_t inlineSlots = 4;
  struct Node {
    // What was read of each attribute, interned in `values_` (a page's
    // elements repeat a few roles, class lists and ids): `read` has a bit for
    // each attribute read and kept, perhaps out of date since; `known` for
    // those that may answer reads.
    std::array<ValuePool::Id, inlineSlots> ids{};
    std::array<Attribute, inlineSlots> slotAttributes{};
    std::uint16_t read = 0;
    std::uint16_t known = 0;
    std::uint16_t childReads = 0;  // what was read of its children, one bit per attribute
    std::uint8_t slots = 0;        // of `ids`, those in use
    bool watched : 1 = false;      // on the path from a token to the top
    bool everyPass : 1 = false;    // a window or an application
    bool fresh : 1 = false;        // in freshNodes_
    bool childrenChanged : 1 = false;  // in childrenChanged_
    bool extra : 1 = false;        // has values in extra_
    std::uint32_t epoch = 0;
    std::uint32_t turn[2] = {0, 0};  // place in each schedule queue
    std::uint64_t stamp = 0;   // the last change here or below
    NodeKey parent = nullptr;  // from the last children list that named it
    bool has(Attribute attribute) const { return read & (1u << static_cast<unsigned>(attribute)); }
  };
  /// Oldest-first queue of nodes; a node's later entries supersede earlier ones.
  struct Schedule {
    std::deque<std::pair<NodeKey, std::uint64_t>> queue;
    double allowance = 0;
  };
  /// The id of what was read of the attribute (none when nothing was).
  ValuePool::Id idOf(NodeKey key, const Node& node, Attribute attribute) const;
  ValuePool::Id& slotFor(NodeKey key, Node& node, Attribute attribute);
  const std::optional<AttributeValue>& valueOf(NodeKey key, const Node& node, Attribute attribute) const {
    return values_.value(idOf(key, node, attribute));
  }
  /// Lets go of everything read of the node.
  void releaseValues(NodeKey key, Node& node);
  bool carriesToken(const AttributeValue& value) const;
  bool isDocument(NodeKey key, const Node& node) const;
  void watchPath(NodeKey node);
  void enqueue(int schedule, NodeKey node, Node& entry);
  /// Takes what is due from a schedule: class lists into `due` (watched
  /// paths), or nodes with their kept attributes into `rereads` (everything).
  void runSchedule(int schedule, double elapsed, double perSecond, std::vector<NodeKey>* due,
                   std::vector<std::pair<NodeKey, std::vector<Attribute>>>* rereads);
  void invalidate(NodeKey node, Node& entry, std::uint32_t attributes);
  void noteChildrenChanged(NodeKey node, Node& entry);
  void markEveryPass(NodeKey key, Node& node);
  /// The node for an element, kept from now on.
  std::unordered_map<NodeKey, Node>::iterator keep(NodeKey key);

  Settings settings_;
  std::function<double()> clock_;
  std::function<NodeKey(const Element&)> keyOf_;
  std::unordered_map<NodeKey, Node> nodes_;
  ValuePool values_;
  std::unordered_map<NodeKey, std::vector<std::pair<Attribute, ValuePool::Id>>> extra_;
  std::unordered_map<NodeKey, double> freshUntil_;  // of the nodes in freshNodes_
  std::vector<std::string> tokens_;
  Schedule schedules_[2];  // 0: watched paths, 1: everything
  double lastDue_ = -1;
  double lastReread_ = -1;
  double lastReported_ = -1;
  std::uint32_t nextTurn_ = 0;
  std::uint64_t nextStamp_ = 0;
  std::vector<NodeKey> everyPassNodes_;
  std::vector<NodeKey> freshNodes_;
  std::vector<NodeKey> childrenChanged_;
  std::size_t watchedCount_ = 0;
  Stats stats_;
};

}  // namespace quorvel::platform::linuxdesktop
