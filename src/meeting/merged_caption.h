#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quorvel {

/// Gecko gives an inline <span> no element of its own, so a caption block
/// whose speaker and words are spans reads as one text: "Alice MartinGood
/// morning everyoneBob ChenHi Alice". Splits such a text into the texts a
/// browser that keeps the spans shows ("Alice Martin", "Good morning
/// everyone", "Bob Chen", "Hi Alice"): at every name of `names` (name keys)
/// that begins the text or is glued to the text before it — words and the
/// next speaker's name meet without a space, while a name said aloud
/// follows one. The longest name wins where several begin at one place.
/// Empty when no name begins the text.
std::vector<std::string> splitMergedCaption(std::string_view text, const std::unordered_set<std::string>& names);

}  // namespace quorvel
