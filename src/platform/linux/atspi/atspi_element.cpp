#include "platform/linux/atspi/atspi_element.h"

#include <memory>
#include <string_view>

namespace quorvel::platform::linuxdesktop {

std::string busNameOf(AtspiAccessible* accessible) {
  AtspiObject* object = ATSPI_OBJECT(accessible);
  return object && object->app && object->app->bus_name ? object->app->bus_name : "";
}

std::string pathOf(AtspiAccessible* accessible) {
  AtspiObject* object = ATSPI_OBJECT(accessible);
  return object && object->path ? object->path : "";
}

namespace {

std::string_view pathView(AtspiAccessible* accessible) {
  AtspiObject* object = ATSPI_OBJECT(accessible);
  return object && object->path ? object->path : "";
}

std::string_view busNameView(AtspiAccessible* accessible) {
  AtspiObject* object = ATSPI_OBJECT(accessible);
  return object && object->app && object->app->bus_name ? object->app->bus_name : "";
}

}  // namespace

struct AtspiElement::Made : AtspiElement {
  Made(Kind kind, AtspiAccessible* accessible, int index, std::string text, std::optional<Pid> pid)
      : AtspiElement(kind, accessible, index, std::move(text), pid) {}
};

Element AtspiElement::make(Kind kind, AtspiAccessible* accessible, int index, std::string text,
                           std::optional<Pid> pid) {
  return Element(std::make_shared<const Made>(kind, accessible, index, std::move(text), pid));
}

Element AtspiElement::adopt(AtspiAccessible* accessible, std::optional<Pid> applicationPid) {
  if (!accessible) return {};
  return make(Kind::Accessible, accessible, 0, {}, applicationPid);
}

Element AtspiElement::textRun(AtspiAccessible* container, int index, std::string text) {
  g_object_ref(container);
  return make(Kind::TextRun, container, index, std::move(text), std::nullopt);
}

Element AtspiElement::systemWide() { return make(Kind::SystemWide, nullptr, 0, {}, std::nullopt); }

Element AtspiElement::missingApplication(Pid pid) { return make(Kind::Missing, nullptr, 0, {}, pid); }

const std::string& AtspiElement::text() const {
  static const std::string none;
  return extra_ ? extra_->text : none;
}

AtspiElement::~AtspiElement() {
  if (accessible_) g_object_unref(accessible_);
}

bool AtspiElement::sameElement(const ElementObject& other) const {
  auto* o = dynamic_cast<const AtspiElement*>(&other);
  if (!o || o->kind() != kind()) return false;
  switch (kind()) {
    case Kind::SystemWide:
      return true;
    case Kind::Missing:
      return applicationPid() == o->applicationPid();
    case Kind::TextRun:
      if (extra_->index != o->extra_->index) return false;
      [[fallthrough]];
    case Kind::Accessible:
      return accessible_ == o->accessible_ ||
             (pathView(accessible_) == pathView(o->accessible_) && busNameView(accessible_) == busNameView(o->accessible_));
  }
  return false;
}

bool AtspiElement::sameContent(const ElementObject& other) const {
  auto* o = dynamic_cast<const AtspiElement*>(&other);
  return o && sameElement(other) && text() == o->text();
}

std::size_t AtspiElement::identityHash() const {
  std::hash<std::string_view> text;
  switch (kind()) {
    case Kind::SystemWide:
      return 1;
    case Kind::Missing:
      return std::hash<Pid>()(applicationPid().value_or(0));
    case Kind::TextRun:
    case Kind::Accessible:
      break;
  }
  // Walks hash every element they enter: no copies of the names.
  std::size_t h = text(pathView(accessible_)) ^ (text(busNameView(accessible_)) << 1);
  return kind() == Kind::TextRun ? h ^ std::hash<int>()(extra_->index + 1) * 31 : h;
}

}  // namespace quorvel::platform::linuxdesktop
