#include "common/vocabulary.h"

#include "platform/roles.h"
#include "text/unicode_text.h"

namespace quorvel {

namespace CaptionStrings {
const TextList webHostHints = {"Google Chrome", "Chromium", "Microsoft Edge", "Brave", "Arc",
                               "Vivaldi", "Opera", "Microsoft Teams", "MSTeams"};
const TextList browserAppHints = {"Google Chrome", "Chromium", "Microsoft Edge", "Brave", "Safari",
                                  "Arc", "Firefox", "Vivaldi", "Opera"};
const char* const captionLineAnchor = "vNKgIf";
const char* const tileNameAnchor = "oZRSLe";
const char* const meetSpeakingAnchor = "kssMZb";
const TextList selfCaptionLabels = {"you", "vous", "jij", "tú", "du"};
const TextList unknownLabels = {"unknown user",       "unknown",  "utilisateur inconnu",
                                "inconnu",            "onbekende gebruiker", "onbekend",
                                "usuario desconocido", "desconocido"};
const TextList teamsAppHints = {"Microsoft Teams", "MSTeams"};
// The web app's wrappers for Linux, by the names they take on the desktop.
const TextList teamsLinuxAppHints = {"teams-for-linux", "Teams for Linux"};
const TextList teamsWebHostHints = {"Google Chrome", "Chromium", "Microsoft Edge", "Brave", "Vivaldi", "Opera",
                                    "Firefox"};
// A page of Teams: its titles end so ("Chat | Microsoft Teams"), its
// addresses are on these hosts.
const TextList teamsPageHints = {"Microsoft Teams", "teams.microsoft.com", "teams.live.com",
                                 "teams.cloud.microsoft"};
const TextList speakingMarkers = {"is speaking",       "are speaking",      "est en train de parler",
                                  "sont en train de parler", "is aan het woord", "zijn aan het woord",
                                  "está hablando",     "están hablando"};
const TextList nobodyLabels = {"nobody", "personne", "niemand", "nadie"};
const TextList captionRegionNames = {"Live Captions", "Sous-titres en direct", "Live-ondertiteling",
                                     "Subtítulos en directo"};
const char* const captionBodyAnchor = "fui-ChatMessageCompact__body";
const char* const callControlsAnchor = "hangup-button";
const TextList meetMicMutedNames = {"Turn on microphone", "Activer le micro", "Microfoon aanzetten",
                                    "Activar micrófono"};
const TextList meetMicUnmutedNames = {"Turn off microphone", "Désactiver le micro",
                                      "Microfoon uitzetten", "Desactivar micrófono"};
const TextList teamsMicMutedNames = {"Unmute mic", "Réactiver le micro",
                                     "Dempen opheffen voor microfoon", "Reactivar audio del micrófono"};
const TextList teamsMicUnmutedNames = {"Mute mic", "Désactiver le micro", "Microfoon dempen",
                                       "Desactivar audio del micrófono"};
const char* const teamsMicAnchor = "microphone-button";
const char* const teamsCompactSubrole = platform::roles::systemDialog.data();
const char* const teamsMicLiveIconAnchor = "fui-Icon-filled";
}  // namespace CaptionStrings

TextList envList(const Environment& env, std::string_view name, const TextList& fallback) {
  auto found = env.find(name);
  if (found == env.end() || found->second.empty()) return fallback;
  TextList pieces;
  std::string_view value = found->second;
  std::size_t start = 0;
  while (true) {
    std::size_t bar = value.find('|', start);
    if (bar == std::string_view::npos) {
      pieces.emplace_back(value.substr(start));
      return pieces;
    }
    pieces.emplace_back(value.substr(start, bar - start));
    start = bar + 1;
  }
}

std::string envValue(const Environment& env, std::string_view name, std::string_view fallback) {
  auto found = env.find(name);
  if (found == env.end() || found->second.empty()) return std::string(fallback);
  return found->second;
}

void addPlatformWebHosts(Vocabulary& vocabulary, const Environment& env, std::string_view platformName) {
  if (platformName.substr(0, 5) != "linux") return;
  auto given = [&env](std::string_view name) {
    auto found = env.find(name);
    return found != env.end() && !found->second.empty();
  };
  if (!given("TARVO_HOST_APP_HINTS")) vocabulary.webHostHints.emplace_back("Firefox");
  if (!given("TARVO_TEAMS_APP_HINTS")) {
    namespace d = CaptionStrings;
    vocabulary.teamsAppHints.insert(vocabulary.teamsAppHints.end(), d::teamsLinuxAppHints.begin(),
                                    d::teamsLinuxAppHints.end());
    vocabulary.teamsWebHostHints = d::teamsWebHostHints;
  }
}

Vocabulary loadVocabulary(const Environment& env) {
  namespace d = CaptionStrings;
  Vocabulary v;
  v.webHostHints = envList(env, "TARVO_HOST_APP_HINTS", d::webHostHints);
  v.browserAppHints = envList(env, "TARVO_BROWSER_APP_HINTS", d::browserAppHints);
  v.captionLineAnchor = envValue(env, "TARVO_CAPTION_LINE_ANCHOR", d::captionLineAnchor);
  v.tileNameAnchor = envValue(env, "TARVO_TILE_NAME_ANCHOR", d::tileNameAnchor);
  v.meetSpeakingAnchor = envValue(env, "TARVO_MEET_SPEAKING_ANCHOR", d::meetSpeakingAnchor);
  v.selfCaptionLabels = envList(env, "TARVO_SELF_CAPTION_LABELS", d::selfCaptionLabels);
  v.unknownLabels = envList(env, "TARVO_UNKNOWN_LABELS", d::unknownLabels);
  v.teamsAppHints = envList(env, "TARVO_TEAMS_APP_HINTS", d::teamsAppHints);
  v.teamsPageHints = d::teamsPageHints;
  v.speakingMarkers = envList(env, "TARVO_SPEAKING_PATTERN", d::speakingMarkers);
  v.nobodyLabels = envList(env, "TARVO_NOBODY_LABELS", d::nobodyLabels);
  v.captionRegionNames = envList(env, "TARVO_CAPTION_REGION_NAMES", d::captionRegionNames);
  v.captionBodyAnchor = envValue(env, "TARVO_CAPTION_BODY_ANCHOR", d::captionBodyAnchor);
  v.callControlsAnchor = envValue(env, "TARVO_CALL_CONTROLS_ANCHOR", d::callControlsAnchor);
  v.meetMicMutedNames = envList(env, "TARVO_MEET_MIC_MUTED_NAMES", d::meetMicMutedNames);
  v.meetMicUnmutedNames = envList(env, "TARVO_MEET_MIC_UNMUTED_NAMES", d::meetMicUnmutedNames);
  v.teamsMicMutedNames = envList(env, "TARVO_TEAMS_MIC_MUTED_NAMES", d::teamsMicMutedNames);
  v.teamsMicUnmutedNames = envList(env, "TARVO_TEAMS_MIC_UNMUTED_NAMES", d::teamsMicUnmutedNames);
  v.teamsMicAnchor = envValue(env, "TARVO_TEAMS_MIC_ANCHOR", d::teamsMicAnchor);
  v.teamsCompactSubrole = envValue(env, "TARVO_TEAMS_COMPACT_SUBROLE", d::teamsCompactSubrole);
  v.teamsMicLiveIconClass =
      envValue(env, "TARVO_TEAMS_MIC_LIVE_ICON_CLASS", d::teamsMicLiveIconAnchor);
  return v;
}

std::unordered_set<std::string> splitLabels(const Vocabulary& vocabulary) {
  std::unordered_set<std::string> labels;
  for (const auto& label : vocabulary.selfCaptionLabels) labels.insert(text::nameKey(label));
  for (const auto& label : vocabulary.unknownLabels) labels.insert(text::nameKey(label));
  return labels;
}

}  // namespace quorvel
