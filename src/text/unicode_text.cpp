#include "text/unicode_text.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/unorm.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace quorvel::text {
namespace {

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

icu::UnicodeString toUnicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

struct CodePoint {
  UChar32 value;
  std::size_t offset;  // byte offset in the UTF-8 text
};

std::vector<CodePoint> foldedCodePoints(std::string_view text) {
  std::vector<CodePoint> points;
  points.reserve(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int32_t length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    std::size_t start = static_cast<std::size_t>(i);
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) c = 0xFFFD;
    points.push_back({u_foldCase(c, U_FOLD_CASE_DEFAULT), start});
  }
  return points;
}

UChar32 lastCodePoint(std::string_view text) {
  if (text.empty()) return U_SENTINEL;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int32_t i = static_cast<int32_t>(text.size());
  UChar32 c;
  U8_PREV(bytes, 0, i, c);
  return c;
}

}  // namespace

std::string lowercase(std::string_view text) {
  if (isAscii(text)) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
  }
  icu::UnicodeString u = toUnicode(text);
  u.toLower(icu::Locale::getRoot());
  return toUtf8(u);
}

std::string canonicalForm(std::string_view text) {
  if (isAscii(text)) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::string(text);
  icu::UnicodeString u = toUnicode(text);
  icu::UnicodeString normalized = nfc->normalize(u, status);
  if (U_FAILURE(status)) return std::string(text);
  return toUtf8(normalized);
}

std::string nameKey(std::string_view text) { return canonicalForm(lowercase(text)); }

std::size_t graphemeCount(std::string_view text) {
  if (isAscii(text) && text.find('\r') == std::string_view::npos) return text.size();
  UErrorCode status = U_ZERO_ERROR;
  // Creating a break iterator is costly; one per thread is reused.
  thread_local std::unique_ptr<icu::BreakIterator> iterator(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (!iterator) return text.size();
  icu::UnicodeString u = toUnicode(text);
  iterator->setText(u);
  std::size_t count = 0;
  iterator->first();
  while (iterator->next() != icu::BreakIterator::DONE) ++count;
  return count;
}

std::string leadingGraphemes(std::string_view text, std::size_t count) {
  if (graphemeCount(text) <= count) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> iterator(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  icu::UnicodeString u = toUnicode(text);
  if (!iterator) return std::string(text);
  iterator->setText(u);
  int32_t end = iterator->first();
  for (std::size_t i = 0; i < count && end != icu::BreakIterator::DONE; ++i) end = iterator->next();
  if (end == icu::BreakIterator::DONE) return std::string(text);
  std::string kept;
  u.tempSubString(0, end).toUTF8String(kept);
  return kept + "\u2026";
}

std::optional<std::size_t> findIgnoringCase(std::string_view haystack, std::string_view needle) {
  if (needle.empty()) return std::nullopt;
  std::vector<CodePoint> hay = foldedCodePoints(haystack);
  std::vector<CodePoint> pin = foldedCodePoints(needle);
  if (pin.size() > hay.size()) return std::nullopt;
  auto it = std::search(hay.begin(), hay.end(), pin.begin(), pin.end(),
                        [](const CodePoint& a, const CodePoint& b) { return a.value == b.value; });
  if (it == hay.end()) return std::nullopt;
  return it->offset;
}

std::vector<std::pair<std::size_t, std::size_t>> findAllIgnoringCase(std::string_view haystack,
                                                                     std::string_view needle) {
  std::vector<std::pair<std::size_t, std::size_t>> found;
  if (needle.empty()) return found;
  std::vector<CodePoint> hay = foldedCodePoints(haystack);
  std::vector<CodePoint> pin = foldedCodePoints(needle);
  auto same = [](const CodePoint& a, const CodePoint& b) { return a.value == b.value; };
  for (auto it = hay.begin(); (it = std::search(it, hay.end(), pin.begin(), pin.end(), same)) != hay.end();) {
    auto end = it + static_cast<std::ptrdiff_t>(pin.size());
    std::size_t endOffset = end == hay.end() ? haystack.size() : end->offset;
    found.emplace_back(it->offset, endOffset - it->offset);
    it = end;
  }
  return found;
}

bool sameText(std::string_view a, std::string_view b) {
  // Two ASCII texts are equivalent only when byte-equal; anything else may
  // differ in composition (even an ASCII text: U+212A KELVIN SIGN is "K").
  if (isAscii(a) && isAscii(b)) return a == b;
  return canonicalForm(a) == canonicalForm(b);
}

bool startsWithText(std::string_view text, std::string_view prefix) {
  if (isAscii(text) && isAscii(prefix)) return text.substr(0, prefix.size()) == prefix;
  return canonicalForm(text).starts_with(canonicalForm(prefix));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString ua = toUnicode(a);
  icu::UnicodeString ub = toUnicode(b);
  int32_t order = unorm_compare(ua.getBuffer(), ua.length(), ub.getBuffer(), ub.length(),
                                U_COMPARE_IGNORE_CASE | U_FOLD_CASE_DEFAULT, &status);
  return U_SUCCESS(status) && order == 0;
}

bool endsWithWhitespace(std::string_view text) {
  UChar32 c = lastCodePoint(text);
  return c >= 0 && u_isUWhiteSpace(c);
}

std::string trimWhitespace(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int32_t length = static_cast<int32_t>(text.size());
  int32_t begin = 0;
  while (begin < length) {
    int32_t next = begin;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = next;
  }
  int32_t end = length;
  while (end > begin) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV(bytes, begin, previous, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = previous;
  }
  return std::string(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

std::string validUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int32_t length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  bool valid = true;
  while (i < length && valid) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    valid = c >= 0;
  }
  if (valid) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  i = 0;
  while (i < length) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
  return out;
}

}  // namespace quorvel::text
