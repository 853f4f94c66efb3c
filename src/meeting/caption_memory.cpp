#include "meeting/caption_memory.h"

#include "text/unicode_text.h"

namespace quorvel {

bool CaptionMemory::emitCaptionOnce(std::string_view speaker, std::string_view text) {
  // U+0001 keeps ("Ann", "b c") and ("Ann b", "c") apart.
  std::string raw;
  raw.append(speaker).append("\x01").append(text);
  std::string key = text::canonicalForm(raw);
  if (!seenCaptions.insert(key).second) return false;
  seenOrder.push_back(std::move(key));
  if (seenOrder.size() > SEEN_CAP) {
    seenCaptions.erase(seenOrder.front());
    seenOrder.pop_front();
  }
  output_.emit({"CAPTION", speaker, text});
  return true;
}

}  // namespace quorvel
