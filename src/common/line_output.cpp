#include "common/line_output.h"

#include "common/tunables.h"
#include "text/unicode_text.h"

namespace quorvel {

std::string formatLine(const std::vector<std::string_view>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += '\t';
    for (char c : fields[i]) line += (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
  }
  line += '\n';
  return text::validUtf8(line);
}

void LineOutput::emit(std::initializer_list<std::string_view> fields) {
  emit(std::vector<std::string_view>(fields));
}

void LineOutput::emit(const std::vector<std::string_view>& fields) {
  if (streams_.writeOut(formatLine(fields)) || writeFailed_) return;
  writeFailed_ = true;
  if (onWriteFailure_) onWriteFailure_();
}

void LineOutput::emitOnce(std::string key, std::initializer_list<std::string_view> fields) {
  if (!loggedErrors.insert(std::move(key)).second) return;
  if (loggedErrors.size() > tunables::ONCE_MEMORY_LIMIT) loggedErrors.clear();
  emit(fields);
}

void LineOutput::emitErrOnce(std::string_view tag, std::string_view detail) {
  std::string key;
  key.append(tag).append(" :: ").append(detail);
  emitOnce(std::move(key), {"ERR", tag, detail});
}

void LineOutput::emitInfoOnce(std::string_view tag, std::string_view detail) {
  std::string key = "INFO :: ";
  key.append(tag).append(" :: ").append(detail);
  emitOnce(std::move(key), {"INFO", tag, detail});
}

}  // namespace quorvel
