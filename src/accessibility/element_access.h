#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/accessibility.h"

namespace quorvel {

using platform::AttributeValue;
using platform::Element;
using platform::ElementList;

/// Typed reads of element attributes. Every failure becomes a neutral value
/// (empty text, empty list, no value); nothing is reported or retried.
class ElementAccess {
 public:
  explicit ElementAccess(platform::Accessibility& accessibility) : ax_(accessibility) {}

  platform::Accessibility& platform() const { return ax_; }

  std::optional<AttributeValue> axCopy(const Element& element, std::string_view attribute) const;
  /// A text attribute as stored; empty text otherwise.
  std::string axStr(const Element& element, std::string_view attribute) const;
  /// "AXRole", for example AXButton.
  std::string axRoleId(const Element& element) const { return axStr(element, "AXRole"); }
  /// "AXRoleDescription", for example "button".
  std::string axRole(const Element& element) const { return axStr(element, "AXRoleDescription"); }
  /// The first non-empty text of "AXValue", "AXTitle", "AXDescription".
  std::string axText(const Element& element) const;
  /// The DOM classes joined with single spaces, or a single-text class list.
  std::string axClassList(const Element& element) const;
  /// "AXURL": an address as its absolute string, a text unchanged.
  std::string axUrl(const Element& element) const;
  /// "AXDocument": a text unchanged, an address as its absolute string.
  std::string windowUrl(const Element& window) const;
  std::optional<bool> axBool(const Element& element, std::string_view attribute) const;
  /// "left,top,width,height" in whole numbers, or empty text.
  std::string axRect(const Element& element) const;
  ElementList axChildren(const Element& element) const { return axElements(element, "AXChildren"); }
  /// A list-of-elements attribute ("AXChildren", "AXWindows"); empty otherwise.
  ElementList axElements(const Element& element, std::string_view attribute) const;
  /// Like axElements, but tells a failed read (no value) from an empty list.
  std::optional<ElementList> axElementList(const Element& element, std::string_view attribute) const;

 private:
  platform::Accessibility& ax_;
};

/// The rectangle text of a position and size; empty when the size is not
/// positive or a number is not finite or out of range.
std::string formatRect(double x, double y, double width, double height);

}  // namespace quorvel
