#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/accessibility.h"

namespace quorvel {

using platform::Attribute;
using platform::AttributeValue;
using platform::Element;
using platform::ElementList;

/// Typed reads of element attributes. Every failure becomes a neutral value
/// (empty text, empty list, no value); nothing is reported or retried.
class ElementAccess {
 public:
  explicit ElementAccess(platform::Accessibility& accessibility) : ax_(accessibility) {}

  platform::Accessibility& platform() const { return ax_; }

  std::optional<AttributeValue> axCopy(const Element& element, Attribute attribute) const;
  /// A text attribute as stored; empty text otherwise.
  std::string axStr(const Element& element, Attribute attribute) const;
  /// The Role, for example roles::button.
  std::string axRoleId(const Element& element) const { return axStr(element, Attribute::Role); }
  /// The RoleDescription, for example "button".
  std::string axRole(const Element& element) const { return axStr(element, Attribute::RoleDescription); }
  /// The first non-empty text of Value, Title, Description.
  std::string axText(const Element& element) const;
  /// The DOM classes joined with single spaces, or a single-text class list.
  std::string axClassList(const Element& element) const;
  /// Url: an address as its absolute string, a text unchanged.
  std::string axUrl(const Element& element) const;
  /// Document: a text unchanged, an address as its absolute string.
  std::string windowUrl(const Element& window) const;
  std::optional<bool> axBool(const Element& element, Attribute attribute) const;
  /// "left,top,width,height" in whole numbers, or empty text.
  std::string axRect(const Element& element) const;
  ElementList axChildren(const Element& element) const { return axElements(element, Attribute::Children); }
  /// A list-of-elements attribute (Children, Windows); empty otherwise.
  ElementList axElements(const Element& element, Attribute attribute) const;
  /// Like axElements, but tells a failed read (no value) from an empty list.
  std::optional<ElementList> axElementList(const Element& element, Attribute attribute) const;

 private:
  platform::Accessibility& ax_;
};

/// The rectangle text of a position and size; empty when the size is not
/// positive or a number is not finite or out of range.
std::string formatRect(double x, double y, double width, double height);

}  // namespace quorvel
