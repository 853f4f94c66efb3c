#include "dictation/clipboard_write.h"

namespace quorvel::Scribe {

bool setClipboard(platform::Clipboard& clipboard, EventChannel& channel, std::string_view text) {
  clipboard.prepareForNewContents(/*currentHostOnly=*/true);
  if (!clipboard.setString(text)) return false;
  for (const char* type : {"org.nspasteboard.TransientType", "org.nspasteboard.ConcealedType"}) {
    if (!clipboard.setData("", type)) channel.log(std::string("could not mark the clipboard ") + type);
  }
  return true;
}

}  // namespace quorvel::Scribe
