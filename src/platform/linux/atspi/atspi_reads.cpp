#include "platform/linux/atspi/atspi_reads.h"

#include <deque>
#include <vector>

#include "platform/linux/atspi/atspi_children.h"
#include "platform/linux/atspi/atspi_class_reads.h"
#include "platform/linux/atspi/atspi_collection.h"
#include "platform/linux/atspi/atspi_element.h"
#include "platform/linux/atspi/atspi_error.h"
#include "platform/linux/atspi/atspi_roles.h"
#include "platform/linux/window_titles.h"
#include "platform/linux/glib_owned.h"
#include "text/unicode_text.h"

namespace quorvel::platform::linuxdesktop {
namespace {

std::optional<std::string> takeString(gchar* text, ErrorSink& sink) {
  GMemoryOwned<gchar> owned(text);
  if (sink.failed() || !owned) return std::nullopt;
  return std::string(owned.get());
}

std::optional<std::string> nameOf(AtspiAccessible* accessible, RequestLog& log) {
  ErrorSink sink(log);
  gchar* name = atspi_accessible_get_name(accessible, sink.out());
  return takeString(name, sink);
}

/// A closed window's object keeps answering for a while: it counts as open
/// only while its parent still lists it.
bool stillAmongSiblings(AtspiAccessible* accessible, RequestLog& log) {
  ErrorSink sink(log);
  auto parent = adoptObject(atspi_accessible_get_parent(accessible, sink.out()));
  if (!parent) return false;
  std::string path = pathOf(accessible);
  std::optional<ChildObjects> siblings = childObjects(parent.get(), log);
  if (!siblings) return false;
  for (const auto& sibling : *siblings) {
    if (pathOf(sibling.get()) == path) return true;
  }
  return false;
}

std::optional<std::string> ownText(AtspiAccessible* accessible, RequestLog& log) {
  auto text = adoptObject(atspi_accessible_get_text_iface(accessible));
  if (!text) return std::nullopt;
  ErrorSink sink(log);
  gchar* content = atspi_text_get_text(text.get(), 0, -1, sink.out());
  return takeString(content, sink);
}

/// The children, with the runs of text between them as static texts, in the
/// order the page shows them. Chromium puts U+FFFC in a container's text where
/// each child object stands.
}  // namespace

bool childrenNeedText(AtspiRole role, const ChildObjects& objects) {
  // Where the browser exposes text nodes as static objects of their own, its
  // text runs are already there.
  for (const auto& child : objects) {
    if (roleOf(child.get()) == ATSPI_ROLE_STATIC) return false;
  }
  return !roleOwnsItsText(role) && !isWindowRole(role) && role != ATSPI_ROLE_APPLICATION;
}

ElementList childrenFrom(AtspiAccessible* accessible, AtspiRole role, ChildObjects objects, RequestLog& log,
                         const std::optional<std::string>* ownTextRead) {
  bool needText = childrenNeedText(role, objects);
  ElementList children;
  for (GObjectOwned<AtspiAccessible>& child : objects) children.push_back(AtspiElement::adopt(child.release()));
  if (!needText) return children;
  std::optional<std::string> text = ownTextRead ? *ownTextRead : ownText(accessible, log);
  if (!text || text->empty()) return children;

  static const std::string placeholder = "\xEF\xBF\xBC";
  std::vector<std::string> runs;
  std::size_t start = 0;
  while (true) {
    std::size_t at = text->find(placeholder, start);
    runs.push_back(text->substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + placeholder.size();
  }
  ElementList merged;
  int runIndex = 0;
  auto addRun = [&](const std::string& run) {
    std::string trimmed = text::trimWhitespace(run);
    if (!trimmed.empty()) merged.push_back(AtspiElement::textRun(accessible, runIndex, trimmed));
    ++runIndex;
  };
  if (runs.size() == children.size() + 1) {
    for (std::size_t i = 0; i < children.size(); ++i) {
      addRun(runs[i]);
      merged.push_back(children[i]);
    }
    addRun(runs.back());
  } else {
    for (const auto& run : runs) addRun(run);
    merged.insert(merged.end(), children.begin(), children.end());
  }
  return merged;
}

namespace {

std::optional<ElementList> childrenOf(AtspiAccessible* accessible, AtspiRole role, RequestLog& log) {
  std::optional<ChildObjects> objects = childObjects(accessible, log);
  if (!objects) return std::nullopt;
  return childrenFrom(accessible, role, std::move(*objects), log);
}

std::optional<std::string> documentUri(AtspiAccessible* document, RequestLog& log) {
  auto iface = adoptObject(atspi_accessible_get_document_iface(document));
  if (!iface) return std::nullopt;
  ErrorSink sink(log);
  gchar* uri = atspi_document_get_document_attribute_value(iface.get(), const_cast<gchar*>("URI"), sink.out());
  std::optional<std::string> address = takeString(uri, sink);
  if (address && !address->empty()) return address;
  // A browser that did not answer in time is not asked a second question:
  // an ending waits on at most the request in flight.
  if (log.timedOut()) return address;
  // Gecko names the address DocURL.
  ErrorSink urlSink(log);
  gchar* url = atspi_document_get_document_attribute_value(iface.get(), const_cast<gchar*>("DocURL"), urlSink.out());
  std::optional<std::string> docUrl = takeString(url, urlSink);
  return docUrl && !docUrl->empty() ? docUrl : address;
}

/// The first web document below a window, by one Collection search; no value
/// when the window offers no Collection interface.
std::optional<GObjectOwned<AtspiAccessible>> findDocumentByCollection(AtspiAccessible* window, RequestLog& log) {
  GArrayOwned roles(g_array_new(FALSE, FALSE, sizeof(gint)));
  gint role = ATSPI_ROLE_DOCUMENT_WEB;
  g_array_append_val(roles.get(), role);
  auto rule = adoptObject(atspi_match_rule_new(nullptr, ATSPI_Collection_MATCH_NONE, nullptr,
                                               ATSPI_Collection_MATCH_NONE, roles.get(), ATSPI_Collection_MATCH_ANY,
                                               nullptr, ATSPI_Collection_MATCH_NONE, FALSE));
  return firstCollectionMatch(window, rule.get(), log);
}

/// The web document shown in a window: found afresh each time, since an old
/// document keeps answering with its old address after a navigation.
std::optional<std::string> windowDocument(AtspiAccessible* window, RequestLog& log) {
  if (std::optional<GObjectOwned<AtspiAccessible>> document = findDocumentByCollection(window, log)) {
    if (!*document) return std::nullopt;
    return documentUri(document->get(), log);
  }
  // No Collection interface: a breadth-first look a few levels down.
  std::deque<std::pair<GObjectOwned<AtspiAccessible>, int>> queue;
  queue.emplace_back(retainObject(window), 0);
  while (!queue.empty()) {
    auto [node, depth] = std::move(queue.front());
    queue.pop_front();
    if (roleOf(node.get(), log) == ATSPI_ROLE_DOCUMENT_WEB) {
      if (auto uri = documentUri(node.get(), log)) return uri;
    }
    if (depth >= 6) continue;
    if (std::optional<ChildObjects> children = childObjects(node.get(), log)) {
      for (auto& child : *children) queue.emplace_back(std::move(child), depth + 1);
    }
  }
  return std::nullopt;
}

/// A window's title as macOS gives it: the page's title alone.
std::string windowTitle(AtspiAccessible* window, std::string name, const ApplicationName& applicationName,
                        RequestLog& log) {
  ErrorSink sink(log);
  auto app = adoptObject(atspi_accessible_get_application(window, sink.out()));
  if (!app) return name;
  std::optional<std::string> appName = applicationName ? applicationName(app.get()) : std::nullopt;
  if (!appName) appName = nameOf(app.get(), log);
  return appName ? withoutApplicationSuffix(std::move(name), *appName) : name;
}

std::optional<AttributeValue> linkAddress(AtspiAccessible* a, AtspiRole role, RequestLog& log) {
  if (role == ATSPI_ROLE_DOCUMENT_WEB) {
    auto uri = documentUri(a, log);
    if (!uri) return std::nullopt;
    return AttributeValue(Address{*uri});
  }
  if (role != ATSPI_ROLE_LINK) return std::nullopt;
  auto link = adoptObject(atspi_accessible_get_hyperlink(a));
  if (!link) return std::nullopt;
  ErrorSink sink(log);
  auto uri = takeString(atspi_hyperlink_get_uri(link.get(), 0, sink.out()), sink);
  if (!uri || uri->empty()) return std::nullopt;
  return AttributeValue(Address{*uri});
}

std::optional<AttributeValue> windowsOf(AtspiAccessible* a, AtspiRole role, RequestLog& log) {
  if (role != ATSPI_ROLE_APPLICATION) return std::nullopt;
  auto children = childrenOf(a, role, log);
  if (!children) return std::nullopt;
  ElementList windows;
  for (const Element& child : *children) {
    auto* e = AtspiElement::of(child);
    if (e && e->accessible() && isWindowRole(roleOf(e->accessible(), log).value_or(ATSPI_ROLE_INVALID))) {
      windows.push_back(child);
    }
  }
  return AttributeValue(std::move(windows));
}

std::optional<AttributeValue> text(std::optional<std::string> value) {
  if (!value) return std::nullopt;
  return AttributeValue(std::move(*value));
}

}  // namespace

std::optional<AtspiRole> roleOf(AtspiAccessible* accessible) {
  RequestLog unlogged;
  return roleOf(accessible, unlogged);
}

std::optional<AtspiRole> roleOf(AtspiAccessible* accessible, RequestLog& log) {
  ErrorSink sink(log);
  AtspiRole role = atspi_accessible_get_role(accessible, sink.out());
  if (sink.failed()) return std::nullopt;
  return role;
}

std::pair<std::optional<AttributeValue>, std::optional<AttributeValue>> readClassAndId(AtspiAccessible* accessible,
                                                                                    RequestLog& log) {
  std::optional<ClassAndId> read = readClassAndIdNow(accessible, log);
  if (!read) return {};
  return {std::move(read->classes), std::move(read->id)};
}

std::optional<AtspiRect> extentsOf(AtspiAccessible* accessible, RequestLog& log) {
  auto component = adoptObject(atspi_accessible_get_component_iface(accessible));
  if (!component) return std::nullopt;
  ErrorSink sink(log);
  GMemoryOwned<AtspiRect> rect(atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, sink.out()));
  if (sink.failed() || !rect) return std::nullopt;
  return *rect;
}

std::optional<AttributeValue> readAccessible(AtspiAccessible* a, Attribute attribute, ReadContext& context,
                                             RequestLog& log) {
  std::optional<AtspiRole> role = roleOf(a, log);
  if (!role) return std::nullopt;
  if (attribute == Attribute::Role) {
    // A closed window's object keeps answering for a while (and its role
    // comes from libatspi's cache): a window has a role only while it is
    // still one of its application's windows.
    if (isWindowRole(*role) && !stillAmongSiblings(a, log)) return std::nullopt;
    return AttributeValue(std::string(axRoleFor(*role)));
  }
  if (attribute == Attribute::Subrole) {
    std::string subrole(axSubroleFor(*role));
    if (subrole.empty()) return std::nullopt;
    return AttributeValue(subrole);
  }
  if (attribute == Attribute::RoleDescription) {
    ErrorSink sink(log);
    return text(takeString(atspi_accessible_get_localized_role_name(a, sink.out()), sink));
  }
  if (attribute == Attribute::Title) {
    auto name = nameOf(a, log);
    if (!name) return std::nullopt;
    return AttributeValue(isWindowRole(*role) ? windowTitle(a, *name, context.applicationName, log) : *name);
  }
  if (attribute == Attribute::Description) {
    ErrorSink sink(log);
    return text(takeString(atspi_accessible_get_description(a, sink.out()), sink));
  }
  if (attribute == Attribute::Value) {
    // A password field's text is never read, even as the bullets toolkits give.
    if (!roleOwnsItsText(*role) || *role == ATSPI_ROLE_PUSH_BUTTON || *role == ATSPI_ROLE_TOGGLE_BUTTON ||
        *role == ATSPI_ROLE_PASSWORD_TEXT) {
      return std::nullopt;
    }
    return text(ownText(a, log));
  }
  if (attribute == Attribute::NumberOfCharacters || attribute == Attribute::SelectedTextRange) {
    // How much text and where the caret is, never the text itself; nothing
    // of a password field.
    if (*role == ATSPI_ROLE_PASSWORD_TEXT) return std::nullopt;
    auto textInterface = adoptObject(atspi_accessible_get_text_iface(a));
    if (!textInterface) return std::nullopt;
    ErrorSink sink(log);
    if (attribute == Attribute::NumberOfCharacters) {
      gint count = atspi_text_get_character_count(textInterface.get(), sink.out());
      if (sink.failed() || count < 0) return std::nullopt;
      return AttributeValue(static_cast<double>(count));
    }
    gint caret = atspi_text_get_caret_offset(textInterface.get(), sink.out());
    if (sink.failed() || caret < 0) return std::nullopt;
    return AttributeValue(TextRange{static_cast<double>(caret), 0});
  }
  if (attribute == Attribute::ClassList) return readClassAndId(a, log).first;
  if (attribute == Attribute::Identifier) return readClassAndId(a, log).second;
  if (attribute == Attribute::Children) {
    auto children = childrenOf(a, *role, log);
    if (!children) return std::nullopt;
    return AttributeValue(std::move(*children));
  }
  if (attribute == Attribute::Windows) return windowsOf(a, *role, log);
  if (attribute == Attribute::Document) {
    if (!isWindowRole(*role)) return std::nullopt;
    auto uri = windowDocument(a, log);
    if (!uri) return std::nullopt;
    return AttributeValue(Address{*uri});
  }
  if (attribute == Attribute::Url) return linkAddress(a, *role, log);
  if (attribute == Attribute::Position || attribute == Attribute::Size) {
    FrameReading frame = context.placement.frameOf(a, *role, log);
    if (attribute == Attribute::Position) return frame.position ? std::optional(AttributeValue(*frame.position)) : std::nullopt;
    return frame.size ? std::optional(AttributeValue(*frame.size)) : std::nullopt;
  }
  if (attribute == Attribute::EnhancedUserInterface) {
    if (*role != ATSPI_ROLE_APPLICATION) return std::nullopt;
    auto enabled = context.accessibilitySwitch.current();
    if (!enabled) return std::nullopt;
    return AttributeValue(*enabled);
  }
  return std::nullopt;
}

}  // namespace quorvel::platform::linuxdesktop
