#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/environment.h"

namespace quorvel {

using TextList = std::vector<std::string>;

/// Built-in defaults of the caption vocabulary.
namespace CaptionStrings {
extern const TextList webHostHints;
extern const TextList browserAppHints;
extern const char* const captionLineAnchor;
extern const char* const tileNameAnchor;
extern const char* const meetSpeakingAnchor;
extern const TextList selfCaptionLabels;
extern const TextList unknownLabels;
extern const TextList teamsAppHints;
extern const TextList teamsLinuxAppHints;
extern const TextList teamsWebHostHints;
extern const TextList teamsPageHints;
extern const TextList speakingMarkers;
extern const TextList nobodyLabels;
extern const TextList captionRegionNames;
extern const char* const captionBodyAnchor;
extern const char* const callControlsAnchor;
extern const TextList meetMicMutedNames;
extern const TextList meetMicUnmutedNames;
extern const TextList teamsMicMutedNames;
extern const TextList teamsMicUnmutedNames;
extern const char* const teamsMicAnchor;
extern const char* const teamsCompactSubrole;
extern const char* const teamsMicLiveIconAnchor;
}  // namespace CaptionStrings

/// A list variable: absent or empty means the default; otherwise the value
/// split at every "|", pieces kept as they are (empty ones included).
TextList envList(const Environment& env, std::string_view name, const TextList& fallback);

/// A single variable: absent or empty means the default; otherwise unchanged.
std::string envValue(const Environment& env, std::string_view name, std::string_view fallback);

/// The vocabulary the observer recognises meetings by, after overrides.
struct Vocabulary {
  TextList webHostHints;
  TextList browserAppHints;
  std::string captionLineAnchor;
  std::string tileNameAnchor;
  std::string meetSpeakingAnchor;
  TextList selfCaptionLabels;
  TextList unknownLabels;
  TextList teamsAppHints;
  /// Browsers in which a Teams page is looked for as Teams applications are
  /// (a window qualifies by its call controls); one of their windows counts
  /// as a Teams window only while it shows a Teams page (`teamsPageHints` in
  /// its title or address). Empty unless the platform adds them.
  TextList teamsWebHostHints;
  TextList teamsPageHints;
  TextList speakingMarkers;
  TextList nobodyLabels;
  TextList captionRegionNames;
  std::string captionBodyAnchor;
  std::string callControlsAnchor;
  TextList meetMicMutedNames;
  TextList meetMicUnmutedNames;
  TextList teamsMicMutedNames;
  TextList teamsMicUnmutedNames;
  std::string teamsMicAnchor;
  std::string teamsCompactSubrole;
  std::string teamsMicLiveIconClass;
};

/// Reads the twenty TARVO_ variables, in their fixed order.
Vocabulary loadVocabulary(const Environment& env);

/// Where meetings run on Linux, beyond the lists made for macOS:
/// - the meeting may be open in Firefox: Gecko puts the pages' `class` and
///   `id` on its accessibility elements there. Adds "Firefox" to the web
///   hosts unless TARVO_HOST_APP_HINTS gives the list;
/// - Teams has no desktop application there: people join in a browser tab,
///   a web app installed from the browser (a window of the browser's own
///   process) or a community wrapper of the web app. Adds the wrappers to the
///   Teams applications and the browsers as Teams web hosts, unless
///   TARVO_TEAMS_APP_HINTS gives the list.
void addPlatformWebHosts(Vocabulary& vocabulary, const Environment& env, std::string_view platformName);

/// The self labels, then the unknown labels, each lower-cased, as a set of
/// name keys (see text::nameKey).
std::unordered_set<std::string> splitLabels(const Vocabulary& vocabulary);

}  // namespace quorvel
