#include "dictation/refusal_words.h"

#include <string>

namespace quorvel::Scribe {

nlohmann::json refusalFields(platform::Refusal refusal, RefusedUse use) {
  std::string what = use == RefusedUse::Clipboard ? "write the clipboard" : "type the paste";
  const char* reason = "unsupported";
  std::string detail;
  switch (refusal) {
    case platform::Refusal::Unsupported:
      detail = "this desktop offers the helper no way to " + what;
      break;
    case platform::Refusal::ConsentPending:
      reason = "consent_pending";
      detail = "the desktop has not been allowed yet to let the helper " + what + ": its dialog is unanswered";
      break;
    case platform::Refusal::Declined:
      reason = "declined";
      detail = "the desktop's dialog was declined, so the helper may not " + what +
               "; start the helper again to be asked again";
      break;
    case platform::Refusal::SessionEnded:
      reason = "session_ended";
      detail = "the desktop ended the session that let the helper " + what + "; it is asked for again";
      break;
  }
  return {{"reason", reason}, {"detail", detail}};
}

}  // namespace quorvel::Scribe
