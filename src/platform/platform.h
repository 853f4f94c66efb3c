#pragma once

#include "platform/accessibility.h"
#include "platform/audio_objects.h"
#include "platform/clipboard.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/run_loop.h"
#include "platform/standard_streams.h"
#include "platform/workspace.h"

namespace quorvel::platform {

/// Every facility of the desktop the program uses, as one bundle of
/// references. A backend (native or in-memory) owns the objects behind it.
struct Platform {
  Accessibility& accessibility;
  Workspace& workspace;
  AudioObjects& audio;
  Keyboard& keyboard;
  KeyboardLayout& keyboardLayout;
  Clipboard& clipboard;
  Process& process;
  RunLoop& runLoop;
  StandardStreams& streams;
  /// What the dictation helper's "ready" event names ("linux", "sim", ...).
  const char* name = "unknown";
};

}  // namespace quorvel::platform
