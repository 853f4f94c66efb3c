#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace quorvel::platform {

/// Owns the objects of one backend.
class PlatformInstance {
 public:
  virtual ~PlatformInstance() = default;
  virtual Platform& platform() = 0;
  /// Why this backend cannot run a mode ("mic", "--scribe", ...) yet; empty
  /// when it can.
  virtual std::string unsupportedMode(std::string_view) { return {}; }
  /// The mode about to run ("live", "--scribe", "record" for the recorder, ...): diagnostics for people
  /// carry its prefix from now on, and a backend may say once what it lacks
  /// for it.
  virtual void starting(std::string_view /*mode*/) {}
};

}  // namespace quorvel::platform
