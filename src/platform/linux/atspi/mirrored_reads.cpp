#include "platform/linux/atspi/mirrored_reads.h"

#include "platform/linux/atspi/atspi_class_reads.h"
#include "platform/linux/atspi/atspi_element.h"
#include "platform/linux/atspi/atspi_error.h"
#include "platform/linux/atspi/atspi_roles.h"

namespace quorvel::platform::linuxdesktop {
namespace {

// New children are read this long after their parent's change, at most this
// many reads at a time.
constexpr guint newChildrenDelayMs = 10;
constexpr std::size_t maxNewChildReads = 64;

// What the mirror listens to: every change Chromium reports about what the
// logic reads, and elements going away.
constexpr const char* mirrorEventTypes[] = {
    "object:children-changed", "object:text-changed", "object:property-change", "object:attributes-changed",
    "object:text-attributes-changed", "object:state-changed:defunct", "object:state-changed:busy",
    "document:load-complete", "document:reload",
};

// The mirror's key of an element is the element itself (held while kept).
AtspiAccessible* accessibleOf(TreeMirror::NodeKey key) {
  return static_cast<AtspiAccessible*>(const_cast<void*>(key));
}

// Held while it is read again: an event served while an answer comes may
// drop it from the mirror.
GObjectOwned<AtspiAccessible> holdWhileRead(TreeMirror::NodeKey key) { return retainObject(accessibleOf(key)); }

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A document that (re)built its content: Chromium reports the whole new tree
// with this alone, when it switches accessibility on and after a reload.
bool documentRebuilt(std::string_view type, int detail1) {
  return startsWith(type, "document:load-complete") || startsWith(type, "document:reload") ||
         (startsWith(type, "object:state-changed:busy") && detail1 == 0);
}

}  // namespace

MirroredReads::MirroredReads(bool mirror, RequestBudget& budget, ReadContext& context,
                             const std::atomic<bool>& abandoned,
                             std::function<void(const std::string&, bool)> documentRead)
    : mirrorWanted_(mirror),
      budget_(budget),
      context_(context),
      abandoned_(abandoned),
      documentRead_(std::move(documentRead)) {}

MirroredReads::~MirroredReads() {
  newChildrenTimer_.reset();
  if (listener_) {
    for (const char* type : mirrorEventTypes) atspi_event_listener_deregister(listener_.get(), type, nullptr);
  }
  if (mirror_) mirror_->clear();
  releaseDropped();
}

void MirroredReads::releaseDropped() {
  // Letting go may dispose an element, which sends its defunct event to the
  // listener: what that drops waits for the next call.
  std::vector<GObjectOwned<AtspiAccessible>> dropped;
  dropped.swap(dropped_);
}

void MirroredReads::mirrorApplication(const std::string& busName) {
  if (!mirrorWanted_ || busName.empty()) return;
  if (!mirror_) {
    mirror_ = std::make_unique<TreeMirror>(
        TreeMirror::Settings{}, [] { return g_get_monotonic_time() / 1e6; },
        [](const Element& element) -> TreeMirror::NodeKey {
          const AtspiElement* e = AtspiElement::of(element);
          return e && e->kind() == AtspiElement::Kind::Accessible ? e->accessible() : nullptr;
        });
    // Keys are the objects themselves: held while kept, so none is reused.
    mirror_->setTokens(tokens_);
    mirror_->onKept = [](TreeMirror::NodeKey key) { g_object_ref(const_cast<void*>(key)); };
    // Not let go of here: dropping happens inside libatspi's event delivery,
    // where the last reference going would dispose the element and send a
    // new event into the mirror while it is still dropping.
    mirror_->onDropped = [this](TreeMirror::NodeKey key) {
      dropped_.push_back(adoptObject(accessibleOf(key)));
    };
    listener_ = adoptObject(atspi_event_listener_new(&MirroredReads::mirrorEvent, this, nullptr));
    for (const char* type : mirrorEventTypes) atspi_event_listener_register(listener_.get(), type, nullptr);
  }
  mirroredApps_.insert(busName);
}

void MirroredReads::watchTokens(const std::vector<std::string>& tokens) {
  tokens_ = tokens;
  if (mirror_) mirror_->setTokens(tokens_);
}

bool MirroredReads::mirrored(AtspiAccessible* accessible) const {
  AtspiObject* object = ATSPI_OBJECT(accessible);
  return object && object->app && object->app->bus_name &&
         mirroredApps_.count(std::string_view(object->app->bus_name)) > 0;
}

void MirroredReads::mirrorEvent(AtspiEvent* event, void* data) {
  auto* self = static_cast<MirroredReads*>(data);
  if (event->source && event->type && self->mirror_ && self->mirrored(event->source)) {
    std::string_view type = event->type;
    if (startsWith(type, "object:children-changed:remove") && G_VALUE_HOLDS(&event->any_data, ATSPI_TYPE_ACCESSIBLE)) {
      if (auto* child = static_cast<AtspiAccessible*>(g_value_get_object(&event->any_data))) self->forgetGone(child);
    }
    bool rebuilt = documentRebuilt(type, event->detail1);
    if (rebuilt && !self->mirror_->subtreeStamp(event->source)) {
      // A document we never saw: the browser built it in place of one we
      // keep (it sends no children-changed for that). Its parent is asked for
      // outside event handling, where a request cannot deadlock.
      self->noteNewDocument(event->source);
    } else if (startsWith(type, "object:state-changed:defunct") && event->detail1) {
      self->forgetGone(event->source);
    } else if (rebuilt) {
      self->mirror_->forget(event->source);
    } else {
      self->mirror_->changed(event->source, type);
    }
    bool pending = self->mirror_->childrenChangedPending() || !self->newDocuments_.empty();
    if (pending && !self->newChildrenTimer_ && !self->newChildrenRead_ && !self->abandoned_) {
      // A moment later, so that the rest of the burst is in: the change asks
      // for a pass 0.1 s after it, which then finds what is new read already.
      // Once between passes: a page that changes all the time costs no more
      // than the passes would read anyway.
      self->newChildrenTimer_.reset(g_timeout_add(newChildrenDelayMs, [](gpointer data) -> gboolean {
        auto* accessibility = static_cast<MirroredReads*>(data);
        accessibility->newChildrenTimer_.ended();
        accessibility->readNewChildren();
        return G_SOURCE_REMOVE;
      }, self));
    }
  }
  g_boxed_free(ATSPI_TYPE_EVENT, event);
}

void MirroredReads::forgetGone(AtspiAccessible* accessible) {
  // Only our own records change here: this runs inside libatspi's event
  // delivery, perhaps while it disposes the application the element was of.
  mirror_->forget(accessible);
}

void MirroredReads::noteNewDocument(AtspiAccessible* document) {
  for (const auto& known : newDocuments_) {
    if (known.get() == document) return;
  }
  if (newDocuments_.size() < maxNewDocuments) newDocuments_.push_back(retainObject(document));
}

void MirroredReads::linkNewDocuments() {
  std::vector<GObjectOwned<AtspiAccessible>> documents;
  documents.swap(newDocuments_);
  for (const auto& document : documents) {
    // The nearest kept element above it: its children are read again, so
    // that the next pass walks into the new document.
    GObjectOwned<AtspiAccessible> above = retainObject(document.get());
    for (int step = 0; step < maxDocumentDepth && above && !abandoned_; ++step) {
      GObjectOwned<AtspiAccessible> parent;
      budget_.ask(busNameOf(above.get()), [&] {
        RequestLog log(budget_);
        ErrorSink sink(log);
        parent = adoptObject(atspi_accessible_get_parent(above.get(), sink.out()));
        return log.timedOut();
      });
      above = std::move(parent);
      if (above && mirror_->subtreeStamp(above.get())) {
        mirror_->changed(above.get(), "object:children-changed:add");
        break;
      }
    }
  }
}

void MirroredReads::readNewChildren() {
  if (!mirror_ || abandoned_) return;
  newChildrenRead_ = true;
  linkNewDocuments();
  std::size_t budget = maxNewChildReads;
  for (auto& [key, attributes] : mirror_->childrenChangedDue()) {
    GObjectOwned<AtspiAccessible> held = holdWhileRead(key);
    AtspiAccessible* parent = held.get();
    std::optional<AttributeValue> children = read(parent, Attribute::Children);
    const ElementList* list = children ? std::get_if<ElementList>(&*children) : nullptr;
    if (!list) continue;
    for (const Element& child : *list) {
      const AtspiElement* element = AtspiElement::of(child);
      if (!element || element->kind() != AtspiElement::Kind::Accessible) continue;
      AtspiAccessible* accessible = element->accessible();
      for (Attribute attribute : attributes) {
        if (budget == 0 || abandoned_) return;           // the pass reads the rest
        if (!mirror_->subtreeStamp(accessible)) break;  // dropped meanwhile
        if (keptValue(accessible, attribute)) continue;
        --budget;
        read(accessible, attribute);
      }
    }
  }
}

const std::optional<AttributeValue>* MirroredReads::keptValue(AtspiAccessible* accessible,
                                                                   Attribute attribute) {
  std::optional<AtspiRole> role = isMirrored(attribute) ? roleOf(accessible) : std::nullopt;  // cached after the first read
  if (!role) return nullptr;
  // A window's role and title, and an application's windows, are read afresh
  // on every pass: whether a window is still open is checked with each read
  // of its role, and a page's new title is the meeting's name.
  bool shortLived = (isWindowRole(*role) || *role == ATSPI_ROLE_APPLICATION) &&
                    (attribute == Attribute::Role || attribute == Attribute::Title);
  return mirror_->find(accessible, attribute, shortLived);
}

std::optional<AttributeValue> MirroredReads::readMirrored(AtspiAccessible* accessible, Attribute attribute,
                                                          RequestLog& log) {
  std::optional<AtspiRole> role = isMirrored(attribute) ? roleOf(accessible) : std::nullopt;
  if (!role) return readAccessible(accessible, attribute, context_, log);
  if (const std::optional<AttributeValue>* value = keptValue(accessible, attribute)) return *value;
  return readIntoMirror(accessible, *role, attribute, log);
}

bool MirroredReads::walksNewPage(AtspiAccessible* accessible, Attribute attribute) {
  if (attribute != Attribute::Children || mirror_->everRead(accessible, Attribute::Children)) return false;
  std::optional<AtspiRole> role = roleOf(accessible);
  return role && isDocumentRole(*role);
}

std::optional<AttributeValue> MirroredReads::readIntoMirror(AtspiAccessible* accessible, AtspiRole role,
                                                            Attribute attribute, RequestLog& log) {
  std::uint64_t epoch = mirror_->epoch(accessible);
  if (attribute == Attribute::Role && isWindowRole(role)) {
    // Still open: among its application's windows as read in this pass.
    ErrorSink sink(log);
    auto parent = adoptObject(atspi_accessible_get_parent(accessible, sink.out()));
    if (parent && roleOf(parent.get(), log) == ATSPI_ROLE_APPLICATION) {
      // The same list the logic reads of the application, once per pass.
      std::optional<AttributeValue> windows = readMirrored(parent.get(), Attribute::Windows, log);
      const ElementList* list = windows ? std::get_if<ElementList>(&*windows) : nullptr;
      if (list) {
        bool open = false;
        for (const Element& window : *list) {
          const AtspiElement* w = AtspiElement::of(window);
          open = open || (w && w->accessible() == accessible);
        }
        std::optional<AttributeValue> value;
        if (open) value = AttributeValue(std::string(axRoleFor(role)));
        mirror_->store(accessible, attribute, value, epoch);
        return value;
      }
    }
  }
  if (attribute == Attribute::ClassList || attribute == Attribute::Identifier) {
    // One request answers both.
    auto [classes, id] = readClassAndId(accessible, log);
    mirror_->store(accessible, Attribute::ClassList, classes, epoch);
    mirror_->store(accessible, Attribute::Identifier, id, epoch);
    return attribute == Attribute::ClassList ? classes : id;
  }
  if (attribute == Attribute::Position || attribute == Attribute::Size) {
    // One request answers both.
    FrameReading frame = context_.placement.frameOf(accessible, role, log);
    std::optional<AttributeValue> position, size;
    if (frame.position) position = AttributeValue(*frame.position);
    if (frame.size) size = AttributeValue(*frame.size);
    mirror_->store(accessible, Attribute::Position, position, epoch);
    mirror_->store(accessible, Attribute::Size, size, epoch);
    return attribute == Attribute::Position ? position : size;
  }
  std::optional<AttributeValue> value = readAccessible(accessible, attribute, context_, log);
  if (log.timedOut()) {
    // No answer is not what the element holds: asked again later, and
    // nothing found below it meanwhile is taken for what is there.
    mirror_->touch(accessible);
    return value;
  }
  // A web document without content is one still being built (its
  // load-complete may have come before we listened): asked again each pass.
  const ElementList* children = value ? std::get_if<ElementList>(&*value) : nullptr;
  if (attribute == Attribute::Children && children && children->empty() && isDocumentRole(role)) {
    mirror_->touch(accessible);
    return value;
  }
  mirror_->store(accessible, attribute, value, epoch);
  return value;
}

void MirroredReads::keepFresh(AtspiAccessible* accessible) {
  if (mirror_ && mirrored(accessible)) mirror_->keepFresh(accessible);
}

std::optional<std::uint64_t> MirroredReads::subtreeStamp(AtspiAccessible* accessible) {
  if (!mirror_ || !mirrored(accessible)) return std::nullopt;
  return mirror_->subtreeStamp(accessible);
}

void MirroredReads::passStarted() {
  releaseDropped();
  newChildrenRead_ = false;
  // A new document reported after the moment that follows a change.
  if (mirror_ && !newDocuments_.empty()) linkNewDocuments();
}

void MirroredReads::passEnded() {
  if (!mirror_ || abandoned_) return;
  // Class changes raise no event: what the logic watches is read again here,
  // after the pass wrote its lines, so that no caption waits for it and the
  // next pass sees any change. All at once: one wake-up, not one per element.
  std::vector<TreeMirror::NodeKey> due = mirror_->classListsDue();
  std::vector<AtspiAccessible*> asked;
  std::vector<GObjectOwned<AtspiAccessible>> held;
  std::vector<std::uint64_t> epochs;
  for (TreeMirror::NodeKey key : due) {
    AtspiAccessible* accessible = accessibleOf(key);
    if (!budget_.answering(busNameOf(accessible))) continue;
    asked.push_back(accessible);
    held.push_back(holdWhileRead(key));
    epochs.push_back(mirror_->epoch(key));
  }
  if (!asked.empty()) {
    RequestLog log(budget_);
    ClassListsRead lists = readClassListsTogether(asked, log);
    for (std::size_t i = 0; i < asked.size(); ++i) {
      // Dropped meanwhile (removed from the page): nothing to keep.
      if (!lists.answers[i] || !mirror_->subtreeStamp(asked[i])) continue;
      mirror_->store(asked[i], Attribute::ClassList, std::move(lists.answers[i]->classes), epochs[i]);
      mirror_->store(asked[i], Attribute::Identifier, std::move(lists.answers[i]->id), epochs[i]);
    }
  }
  rereadDue();
  readWindowsAgain();
  releaseDropped();
}

void MirroredReads::readWindowsAgain() {
  // Read now, after the pass wrote its lines: the next pass finds them kept.
  for (auto& [key, attributes] : mirror_->windowReadsDue()) {
    GObjectOwned<AtspiAccessible> held = holdWhileRead(key);
    AtspiAccessible* accessible = held.get();
    for (Attribute attribute : attributes) {
      if (abandoned_ || !mirror_->subtreeStamp(accessible)) break;  // ending, or dropped meanwhile
      // Bounded as a pass's reads are; what came with another read (a frame's
      // other half, an application's windows) is kept and not asked again.
      read(accessible, attribute);
    }
  }
}

void MirroredReads::rereadDue() {
  for (auto& [key, attributes] : mirror_->rereadsDue()) {
    if (!budget_.answering(busNameOf(accessibleOf(key)))) continue;
    GObjectOwned<AtspiAccessible> held = holdWhileRead(key);
    AtspiAccessible* accessible = held.get();
    std::optional<AtspiRole> role = roleOf(accessible);
    if (!role) continue;
    // The class list and id come in one request, as do position and size.
    bool classRead = false, frameRead = false;
    for (Attribute attribute : attributes) {
      if (abandoned_ || !mirror_->subtreeStamp(accessible)) break;  // ending, or dropped meanwhile
      bool* pairRead = attribute == Attribute::ClassList || attribute == Attribute::Identifier ? &classRead
                       : attribute == Attribute::Position || attribute == Attribute::Size      ? &frameRead
                                                                                                                : nullptr;
      if (pairRead && *pairRead) continue;
      if (pairRead) *pairRead = true;
      RequestLog log(budget_);
      readIntoMirror(accessible, *role, attribute, log);
    }
  }
}

std::optional<AttributeValue> MirroredReads::read(AtspiAccessible* accessible, Attribute attribute) {
  bool mirroredHere = mirror_ && mirrored(accessible);
  if (mirroredHere) {
    // Most reads of a pass: nothing asked of anyone, nothing to time.
    if (const std::optional<AttributeValue>* kept = keptValue(accessible, attribute)) return *kept;
  }
  std::string busName = busNameOf(accessible);
  if (mirroredHere && budget_.answering(busName) && walksNewPage(accessible, attribute)) {
    // A page not walked yet: its elements are read together, not one by one.
    // Many requests, each bounded on its own: not timed as one here.
    if (!prefetchSubtree(accessible)) budget_.markUnresponsive(busName);
    if (const std::optional<AttributeValue>* kept = keptValue(accessible, attribute)) return *kept;
  }
  std::optional<AttributeValue> value;
  bool answered = budget_.ask(busName, [&] {
                    RequestLog log(budget_);
                    value = mirroredHere ? readMirrored(accessible, attribute, log)
                                         : readAccessible(accessible, attribute, context_, log);
                    return log.timedOut();
                  }) == RequestBudget::Outcome::Answered;
  if (answered && attribute == Attribute::Document && documentRead_) documentRead_(busName, value.has_value());
  // Not asked, or not answered in time: what a walk finds below the element
  // this pass is not what is there, so its stamp must not say "as before".
  if (!answered && mirroredHere) mirror_->touch(accessible);
  return value;
}

}  // namespace quorvel::platform::linuxdesktop
