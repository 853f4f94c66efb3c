#pragma once

#include "accessibility/element_access.h"
#include "accessibility/enhanced_accessibility.h"
#include "accessibility/tree_search.h"
#include "common/line_output.h"
#include "common/vocabulary.h"
#include "meeting/caption_memory.h"
#include "meeting/meet_captions.h"
#include "meeting/meet_mic.h"
#include "meeting/meet_window.h"
#include "meeting/observed_application.h"
#include "meeting/teams_captions.h"
#include "meeting/teams_mic.h"
#include "meeting/teams_window.h"
#include "platform/platform.h"

namespace quorvel {

/// What reads one meeting: the window searches, the caption readers and the
/// microphone probes, wired to one platform and one output. Owned by the
/// observer's session; the diagnostics use it as it is.
struct MeetingReaders {
  MeetingReaders(platform::Platform& platform, const Vocabulary& vocabulary, MeetingIdentity identity,
                 LineOutput& output);
  MeetingReaders(const MeetingReaders&) = delete;
  MeetingReaders& operator=(const MeetingReaders&) = delete;

  platform::Platform& platform;
  const Vocabulary& vocabulary;
  const MeetingIdentity identity;  // targetTitle, fallbackToken
  LineOutput& output;
  ElementAccess access;
  TreeSearch search;
  CaptionMemory captions;
  EnhancedAccessibility enhanced;
  ObservedApplication observed;
  MeetWindowFinder meetWindows;
  MeetMicTracker meetMic;
  MeetCaptionReader meetCaptions;
  TeamsWindowFinder teamsWindows;
  TeamsCaptionReader teamsCaptions;
  TeamsMicProbe teamsMic;
};

}  // namespace quorvel
