#pragma once

#include "platform/element.h"
#include "platform/pid.h"

namespace quorvel {

/// The application that holds the meeting window, for the change observer.
/// Written by the window searches when they return a window.
struct ObservedApplication {
  platform::Pid observedPid = 0;
  platform::Element observedApp;
};

}  // namespace quorvel
