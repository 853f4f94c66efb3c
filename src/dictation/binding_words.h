#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "platform/keyboard.h"

namespace quorvel::Scribe {

/// The event that tells the host what the desktop made of its trigger:
/// "trigger_bound" with the key as the desktop names it, or
/// "trigger_unbound" with a "reason" a host can act on and a "message".
/// `name` is the trigger as the host named it.
struct BindingEvent {
  const char* event;
  nlohmann::json fields;
};
BindingEvent bindingEvent(const platform::TriggerBinding& binding, const std::string& name);

}  // namespace quorvel::Scribe
