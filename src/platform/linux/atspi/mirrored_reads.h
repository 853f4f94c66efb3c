#pragma once

#include <atspi/atspi.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/attribute.h"
#include "platform/attribute_value.h"
#include "platform/linux/atspi/atspi_reads.h"
#include "platform/linux/atspi/request_budget.h"
#include "platform/linux/atspi/tree_mirror.h"
#include "platform/linux/glib_owned.h"

namespace quorvel::platform::linuxdesktop {

/// The reads of elements, bounded as a pass bounds them, and for the
/// applications someone watches, answered from a TreeMirror that their events
/// keep fresh: what events may miss is read again after the passes, new
/// children before the pass their change asks for, and a page never walked
/// is read level by level with each level's requests sent together
/// (mirrored_prefetch.cpp).
class MirroredReads {
 public:
  /// `mirror`: whether watched applications are mirrored at all.
  /// `documentRead` hears of each window read for its document (the bus
  /// name, and whether it had one).
  MirroredReads(bool mirror, RequestBudget& budget, ReadContext& context, const std::atomic<bool>& abandoned,
                std::function<void(const std::string&, bool)> documentRead);
  ~MirroredReads();
  MirroredReads(const MirroredReads&) = delete;
  MirroredReads& operator=(const MirroredReads&) = delete;

  /// One attribute of an accessible: from the mirror when it holds it, else
  /// asked of its application (unless it kept this pass waiting already).
  std::optional<AttributeValue> read(AtspiAccessible* accessible, Attribute attribute);

  /// From now on the elements of the application on `busName` are mirrored.
  void mirrorApplication(const std::string& busName);
  void watchTokens(const std::vector<std::string>& tokens);
  void keepFresh(AtspiAccessible* accessible);
  std::optional<std::uint64_t> subtreeStamp(AtspiAccessible* accessible);
  bool mirroring() const { return mirror_ != nullptr; }

  /// A pass begins: new documents reported meanwhile are linked in.
  void passStarted();
  /// A pass has written its lines: what the mirror keeps is read again.
  void passEnded();

 private:
  bool mirrored(AtspiAccessible* accessible) const;
  /// What the mirror holds for the read, when it may answer it.
  const std::optional<AttributeValue>* keptValue(AtspiAccessible* accessible, Attribute attribute);
  std::optional<AttributeValue> readMirrored(AtspiAccessible* accessible, Attribute attribute, RequestLog& log);
  /// Reads from the application and keeps what it answered.
  std::optional<AttributeValue> readIntoMirror(AtspiAccessible* accessible, AtspiRole role, Attribute attribute,
                                               RequestLog& log);
  /// Whether reading the attribute starts the walk of a page never walked.
  bool walksNewPage(AtspiAccessible* accessible, Attribute attribute);
  /// Reads a document's elements into the mirror; false when a wait ran out.
  bool prefetchSubtree(AtspiAccessible* root);
  /// Reads again, after a pass, what events may have missed.
  void rereadDue();
  /// Reads again, after a pass, whether each window is still open, its frame
  /// and document, and titles where an event may have been missed.
  void readWindowsAgain();
  /// Reads the new children of elements whose children changed, as their
  /// predecessors were read, before the pass the change asked for.
  void readNewChildren();
  /// A document built in place of one kept: its nearest kept ancestor's
  /// children are read again (the browser reports no change there).
  void noteNewDocument(AtspiAccessible* document);
  void linkNewDocuments();
  /// The application says the element is gone: dropped from the mirror with
  /// what is known below it.
  void forgetGone(AtspiAccessible* accessible);
  /// Lets go of the elements the mirror dropped (outside event delivery).
  void releaseDropped();
  static void mirrorEvent(AtspiEvent* event, void* self);

  static constexpr std::size_t maxNewDocuments = 8;
  static constexpr int maxDocumentDepth = 16;

  bool mirrorWanted_;
  RequestBudget& budget_;
  ReadContext& context_;
  const std::atomic<bool>& abandoned_;
  std::function<void(const std::string&, bool)> documentRead_;
  std::unique_ptr<TreeMirror> mirror_;
  std::set<std::string, std::less<>> mirroredApps_;  // bus names
  std::vector<std::string> tokens_;
  GObjectOwned<AtspiEventListener> listener_;
  SourceOwned newChildrenTimer_;
  bool newChildrenRead_ = false;  // since the last pass started
  std::vector<GObjectOwned<AtspiAccessible>> newDocuments_;  // reported, not yet linked
  std::vector<GObjectOwned<AtspiAccessible>> dropped_;
};

}  // namespace quorvel::platform::linuxdesktop
