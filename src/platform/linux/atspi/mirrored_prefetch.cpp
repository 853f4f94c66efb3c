// A web document's elements, read into the mirror level by level with the
// requests of a level sent together, before the first walk of the page: the
// walk would otherwise wait for three answers per element, one after the
// other (seconds on a large page before its first caption and MUTE line).

#include "platform/linux/atspi/mirrored_reads.h"

#include <dbus/dbus.h>

#include "platform/linux/atspi/atspi_bus_call.h"
#include "platform/linux/atspi/atspi_children.h"
#include "platform/linux/atspi/atspi_class_reads.h"
#include "platform/linux/atspi/atspi_element.h"
#include "platform/linux/atspi/atspi_reads.h"
#include "platform/linux/atspi/atspi_roles.h"

// libatspi's own way of noting a role it was told: exported, though not in
// its headers; weak, so that a libatspi without it still links and the walk
// reads everything itself.
extern "C" void _atspi_accessible_add_cache(AtspiAccessible* accessible, AtspiCache flag) __attribute__((weak));

namespace quorvel::platform::linuxdesktop {
namespace {

// As deep as the walks go below a window; as many elements as the mirror
// keeps comfortably (the walk reads anything beyond itself).
constexpr int maxLevels = 60;
constexpr std::size_t maxElements = 30000;

bool roleKnown(AtspiAccessible* accessible) { return accessible->cached_properties & ATSPI_CACHE_ROLE; }

/// A GetRole answer: u.
std::optional<AtspiRole> roleIn(DBusMessage* reply) {
  if (!reply || !dbus_message_has_signature(reply, "u")) return std::nullopt;
  dbus_uint32_t role = 0;
  if (!dbus_message_get_args(reply, nullptr, DBUS_TYPE_UINT32, &role, DBUS_TYPE_INVALID)) return std::nullopt;
  if (role >= ATSPI_ROLE_LAST_DEFINED) return std::nullopt;
  return static_cast<AtspiRole>(role);
}

/// A GetText answer: s; none (no text) for an error, as a read finds none
/// of an element without text.
std::optional<std::string> textIn(DBusMessage* reply) {
  const char* text = nullptr;
  if (!reply || !dbus_message_has_signature(reply, "s") ||
      !dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID) || !text) {
    return std::nullopt;
  }
  return std::string(text);
}

}  // namespace

bool MirroredReads::prefetchSubtree(AtspiAccessible* root) {
  RequestLog log(budget_);
  if (!mirror_ || !childListsReadable() || !_atspi_accessible_add_cache) return true;
  std::vector<GObjectOwned<AtspiAccessible>> level;
  level.push_back(retainObject(root));
  std::size_t fetched = 0;
  for (int depth = 0; depth < maxLevels && !level.empty() && !abandoned_; ++depth) {
    // 1. The children of every element of the level not read yet.
    std::vector<AtspiAccessible*> asked;
    std::vector<std::uint64_t> epochs;
    std::vector<GObjectOwned<AtspiAccessible>> next;
    for (const auto& element : level) {
      AtspiAccessible* accessible = element.get();
      if (depth > 0 && !mirror_->subtreeStamp(accessible)) continue;  // dropped meanwhile
      if (!mirror_->everRead(accessible, Attribute::Children)) {
        asked.push_back(accessible);
        epochs.push_back(mirror_->epoch(accessible));
      } else if (const std::optional<AttributeValue>* kept = mirror_->find(accessible, Attribute::Children)) {
        const ElementList* list = *kept ? std::get_if<ElementList>(&**kept) : nullptr;
        if (!list) continue;
        for (const Element& child : *list) {
          const AtspiElement* e = AtspiElement::of(child);
          if (e && e->kind() == AtspiElement::Kind::Accessible) next.push_back(retainObject(e->accessible()));
        }
      }
    }
    std::vector<std::optional<ChildObjects>> objects(asked.size());
    std::vector<AtspiAccessible*> unknownRoles;
    std::size_t childCount = 0;
    bool timedOut = askTogether(asked, "org.a11y.atspi.Accessible", "GetChildren", {}, log,
                                [&](std::size_t i, DBusMessage* answer) {
                                  // Beyond the bound, the walk reads the rest itself.
                                  if (fetched + childCount > maxElements) return;
                                  objects[i] = childObjectsIn(answer);
                                  if (!objects[i]) return;
                                  childCount += objects[i]->size();
                                  for (const auto& child : *objects[i]) {
                                    if (!roleKnown(child.get())) unknownRoles.push_back(child.get());
                                  }
                                });
    if (timedOut) return false;  // the walk asks the rest, bounded as a pass is
    // 2. Their roles, which libatspi keeps from then on.
    timedOut = askTogether(unknownRoles, "org.a11y.atspi.Accessible", "GetRole", {}, log,
                           [&](std::size_t i, DBusMessage* answer) {
                             if (std::optional<AtspiRole> role = roleIn(answer)) {
                               unknownRoles[i]->role = *role;
                               _atspi_accessible_add_cache(unknownRoles[i], ATSPI_CACHE_ROLE);
                             }
                           });
    if (timedOut) return false;
    // 3. The own texts of those whose children lists take them.
    std::vector<AtspiAccessible*> textAsked;
    std::vector<std::size_t> textOf;
    for (std::size_t i = 0; i < asked.size(); ++i) {
      if (objects[i] && roleKnown(asked[i]) && childrenNeedText(asked[i]->role, *objects[i])) {
        textOf.push_back(i);
        textAsked.push_back(asked[i]);
      }
    }
    std::vector<std::optional<std::optional<std::string>>> ownTexts(asked.size());
    timedOut = askTogether(textAsked, "org.a11y.atspi.Text", "GetText", {0, -1}, log,
                           [&](std::size_t t, DBusMessage* answer) { ownTexts[textOf[t]] = textIn(answer); });
    if (timedOut) return false;
    // 4. The level's children lists, kept as a read of them would keep them.
    for (std::size_t i = 0; i < asked.size() && !abandoned_; ++i) {
      std::optional<AtspiRole> role = roleKnown(asked[i]) ? std::optional(asked[i]->role) : std::nullopt;
      if (!objects[i] || !role) continue;
      if (depth > 0 && !mirror_->subtreeStamp(asked[i])) continue;
      for (const auto& child : *objects[i]) next.push_back(retainObject(child.get()));
      ElementList children =
          childrenFrom(asked[i], *role, std::move(*objects[i]), log, ownTexts[i] ? &*ownTexts[i] : nullptr);
      // A document still being built is asked again, as a read asks it.
      if (children.empty() && isDocumentRole(*role)) continue;
      mirror_->store(asked[i], Attribute::Children, AttributeValue(std::move(children)), epochs[i]);
    }
    // 5. The class lists and ids of the next level.
    std::vector<AtspiAccessible*> classAsked;
    std::vector<std::uint64_t> classEpochs;
    for (const auto& element : next) {
      if (!mirror_->subtreeStamp(element.get()) || mirror_->everRead(element.get(), Attribute::ClassList)) {
        continue;
      }
      classAsked.push_back(element.get());
      classEpochs.push_back(mirror_->epoch(element.get()));
    }
    ClassListsRead lists = readClassListsTogether(classAsked, log);
    for (std::size_t i = 0; i < classAsked.size(); ++i) {
      if (!lists.answers[i] || !mirror_->subtreeStamp(classAsked[i])) continue;
      mirror_->store(classAsked[i], Attribute::ClassList, std::move(lists.answers[i]->classes), classEpochs[i]);
      mirror_->store(classAsked[i], Attribute::Identifier, std::move(lists.answers[i]->id), classEpochs[i]);
    }
    fetched += next.size();
    if (lists.timedOut) return false;
    if (fetched > maxElements) return true;
    level = std::move(next);
  }
  return true;
}

}  // namespace quorvel::platform::linuxdesktop
