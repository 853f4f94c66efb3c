#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/environment.h"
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

/// The native backend of this system, or the in-memory desktop when
/// QUORVEL_PLATFORM=sim (loaded from the file named by QUORVEL_SIM). No value
/// and a reason in `error` when neither can be had.
std::unique_ptr<PlatformInstance> createPlatform(const Environment& env, std::string& error);

/// A setting in the environment that this run ignores, told once on
/// standard error (QUORVEL_SIM without QUORVEL_PLATFORM=sim); empty when none.
std::string ignoredSetting(const Environment& env);

/// The native backend; provided once per system.
std::unique_ptr<PlatformInstance> createNativePlatform(const Environment& env, std::string& error);

}  // namespace quorvel::platform
