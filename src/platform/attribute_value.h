#pragma once

#include <string>
#include <variant>
#include <vector>

#include "platform/element.h"

namespace quorvel::platform {

/// An address (URL) value; the logic only uses its absolute string.
struct Address {
  std::string absoluteString;
  bool operator==(const Address&) const = default;
};

struct Point {
  double x = 0;
  double y = 0;
};

struct Size {
  double width = 0;
  double height = 0;
};

/// A stretch of an element's text, in characters: the caret where `length` is 0.
struct TextRange {
  double location = 0;
  double length = 0;
  bool operator==(const TextRange&) const = default;
};

/// A value of a kind the logic does not tell apart (a mixed list, a date, ...).
struct OtherValue {
  std::string description;
};

using ElementList = std::vector<Element>;
using TextList = std::vector<std::string>;

/// The value kinds an attribute read can give. A failed read is no value at all
/// (std::nullopt at the call site), never one of these.
using AttributeValue = std::variant<std::string,  // text
                                    Address,      // address
                                    bool,         // boolean
                                    double,       // number
                                    Point,        // point
                                    Size,         // size
                                    ElementList,  // list of elements
                                    TextList,     // list of texts
                                    Element,      // element
                                    TextRange,    // a stretch of text
                                    OtherValue>;  // anything else

}  // namespace quorvel::platform
