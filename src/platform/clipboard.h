#pragma once

#include <string>
#include <string_view>

namespace quorvel::platform {

/// The general clipboard.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  /// Discards the current content; with currentHostOnly the new content is not
  /// offered to the user's other devices.
  virtual void prepareForNewContents(bool currentHostOnly) = 0;
  /// Stores plain text; true when stored.
  virtual bool setString(std::string_view text) = 0;
  /// Stores data under a type; true when stored.
  virtual bool setData(std::string_view data, std::string_view type) = 0;
};

}  // namespace quorvel::platform
