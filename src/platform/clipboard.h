#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/refusal.h"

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
  /// Offers the current content as the primary selection too, for the
  /// applications that paste that one (xterm with Shift+Insert); true when
  /// offered. Systems without a primary selection offer nothing.
  virtual bool offerAsPrimary() { return false; }
  /// How many times another program has asked for the text this process
  /// put on the clipboard (or the primary selection) so far; no value where
  /// the system does not tell the owner.
  virtual std::optional<std::uint64_t> textReads() { return std::nullopt; }
  /// Why the desktop refused the last write, where it says.
  virtual std::optional<Refusal> refusal() { return std::nullopt; }
};

}  // namespace quorvel::platform
