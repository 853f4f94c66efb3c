#include "accessibility/element_access.h"

#include <cmath>

namespace quorvel {

std::optional<AttributeValue> ElementAccess::axCopy(const Element& element, Attribute attribute) const {
  if (!element) return std::nullopt;
  return ax_.copyAttributeValue(element, attribute);
}

std::string ElementAccess::axStr(const Element& element, Attribute attribute) const {
  auto value = axCopy(element, attribute);
  if (!value) return {};
  if (auto* text = std::get_if<std::string>(&*value)) return std::move(*text);
  return {};
}

std::string ElementAccess::axText(const Element& element) const {
  for (Attribute attribute : {Attribute::Value, Attribute::Title, Attribute::Description}) {
    std::string text = axStr(element, attribute);
    if (!text.empty()) return text;
  }
  return {};
}

std::string ElementAccess::axClassList(const Element& element) const {
  auto value = axCopy(element, Attribute::ClassList);
  if (!value) return {};
  if (auto* list = std::get_if<platform::TextList>(&*value)) {
    std::string joined;
    for (std::size_t i = 0; i < list->size(); ++i) {
      if (i > 0) joined += ' ';
      joined += (*list)[i];
    }
    return joined;
  }
  // Not a list of texts: the attribute may hold the classes as one text.
  return axStr(element, Attribute::ClassList);
}

namespace {
std::string addressText(std::optional<AttributeValue> value) {
  if (!value) return {};
  if (auto* text = std::get_if<std::string>(&*value)) return std::move(*text);
  if (auto* address = std::get_if<platform::Address>(&*value)) return std::move(address->absoluteString);
  return {};
}
}  // namespace

std::string ElementAccess::axUrl(const Element& element) const {
  return addressText(axCopy(element, Attribute::Url));
}

std::string ElementAccess::windowUrl(const Element& window) const {
  return addressText(axCopy(window, Attribute::Document));
}

std::optional<bool> ElementAccess::axBool(const Element& element, Attribute attribute) const {
  auto value = axCopy(element, attribute);
  if (!value) return std::nullopt;
  if (auto* flag = std::get_if<bool>(&*value)) return *flag;
  return std::nullopt;
}

std::string formatRect(double x, double y, double width, double height) {
  if (!(width > 0) || !(height > 0)) return {};
  // Truncation is only defined for finite numbers whose whole part fits the
  // signed 64-bit range: [-2^63, 2^63), both bounds exact as doubles.
  constexpr double low = -0x1p63;
  constexpr double high = 0x1p63;
  for (double v : {x, y, width, height}) {
    if (!std::isfinite(v) || std::trunc(v) < low || std::trunc(v) >= high) return {};
  }
  auto whole = [](double v) { return std::to_string(static_cast<long long>(std::trunc(v))); };
  return whole(x) + "," + whole(y) + "," + whole(width) + "," + whole(height);
}

std::string ElementAccess::axRect(const Element& element) const {
  auto position = axCopy(element, Attribute::Position);
  if (!position) return {};
  auto* point = std::get_if<platform::Point>(&*position);
  bool positionIsValue = point || std::holds_alternative<platform::Size>(*position);
  if (!positionIsValue) return {};
  auto size = axCopy(element, Attribute::Size);
  if (!size) return {};
  auto* extent = std::get_if<platform::Size>(&*size);
  bool sizeIsValue = extent || std::holds_alternative<platform::Point>(*size);
  if (!sizeIsValue) return {};
  // A value of the wrong geometric type fails its extraction.
  if (!point || !extent) return {};
  return formatRect(point->x, point->y, extent->width, extent->height);
}

std::optional<ElementList> ElementAccess::axElementList(const Element& element,
                                                        Attribute attribute) const {
  auto value = axCopy(element, attribute);
  if (!value) return std::nullopt;
  if (auto* list = std::get_if<ElementList>(&*value)) return std::move(*list);
  return std::nullopt;
}

ElementList ElementAccess::axElements(const Element& element, Attribute attribute) const {
  auto list = axElementList(element, attribute);
  return list ? std::move(*list) : ElementList{};
}

}  // namespace quorvel
