#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// Unicode text operations on UTF-8 strings, on ICU.
namespace quorvel::text {

/// The default lower-case mapping (full, locale-independent).
std::string lowercase(std::string_view text);

/// A form in which canonically equivalent texts are byte-equal (NFC).
std::string canonicalForm(std::string_view text);

/// Key for case-insensitive, canonically-equivalent set membership.
std::string nameKey(std::string_view text);

/// Length in user-perceived characters (extended grapheme clusters).
std::size_t graphemeCount(std::string_view text);
/// The first `count` user-perceived characters of the text, followed by "…"
/// when some were left out; the text unchanged when it is no longer.
std::string leadingGraphemes(std::string_view text, std::size_t count);

/// Byte offset in `haystack` of the first occurrence of `needle`, comparing
/// code points under simple case folding. An empty needle occurs nowhere.
std::optional<std::size_t> findIgnoringCase(std::string_view haystack, std::string_view needle);

/// Every occurrence of `needle` in `haystack` under the same rule, left to
/// right and not overlapping: byte offset and byte length in `haystack`.
std::vector<std::pair<std::size_t, std::size_t>> findAllIgnoringCase(std::string_view haystack,
                                                                     std::string_view needle);

/// Whole-text equality: canonically equivalent texts are equal ("e" + U+0301
/// equals "é"); otherwise literal and case-sensitive. Every equality test on
/// titles, labels, names, subroles and identifiers goes through here.
bool sameText(std::string_view a, std::string_view b);

/// Whether `text` begins with `prefix` under the same rule as sameText. Meant
/// for prefixes that end in a character nothing combines onto (a space, a
/// parenthesis), so the boundary is the same in every spelling.
bool startsWithText(std::string_view text, std::string_view prefix);

/// Whole-text equality ignoring letter case (full case folding), canonically
/// equivalent texts being equal.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

/// Whether the last code point of the text is white space.
bool endsWithWhitespace(std::string_view text);

/// The text without leading and trailing white space (line breaks included).
std::string trimWhitespace(std::string_view text);

/// The text with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string validUtf8(std::string_view text);

/// Substring test in which an empty needle is contained nowhere: an empty
/// entry in a configured list must not match every name.
inline bool containsEntry(std::string_view haystack, std::string_view needle) {
  return !needle.empty() && haystack.find(needle) != std::string_view::npos;
}

}  // namespace quorvel::text
