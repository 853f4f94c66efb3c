#include "text/unicode_text.h"

#include <gtest/gtest.h>

namespace quorvel::text {
namespace {

TEST(Lowercase, UsesFullUnicodeMappingIndependentOfLocale) {
  EXPECT_EQ(lowercase("ALICE"), "alice");
  EXPECT_EQ(lowercase("TÚ"), "tú");
  EXPECT_EQ(lowercase("ÉLODIE Ωmega"), "élodie ωmega");
  // Not the Turkish dotless mapping: the root locale keeps I -> i.
  EXPECT_EQ(lowercase("INGRID"), "ingrid");
  // Full mapping: capital I with dot above lowers to i + combining dot.
  EXPECT_EQ(lowercase("\xC4\xB0"), "i\xCC\x87");
}

TEST(CanonicalForm, MakesEquivalentSpellingsEqual) {
  const std::string precomposed = "Jos\xC3\xA9";   // é
  const std::string decomposed = "Jose\xCC\x81";   // e + combining acute
  EXPECT_NE(precomposed, decomposed);
  EXPECT_EQ(canonicalForm(precomposed), canonicalForm(decomposed));
  EXPECT_EQ(nameKey("JOSE\xCC\x81"), nameKey("jos\xC3\xA9"));
}

TEST(GraphemeCount, CountsUserPerceivedCharacters) {
  struct Case {
    std::string text;
    std::size_t count;
  } cases[] = {
      {"", 0},
      {"Alice", 5},
      {"Jose\xCC\x81", 4},                                  // e + combining acute is one
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 1},              // thumbs up + skin tone
      {"a\r\nb", 3},                                        // CR LF is one
      {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", 1},              // a flag: two regional indicators
  };
  for (const auto& c : cases) EXPECT_EQ(graphemeCount(c.text), c.count) << c.text;
}

TEST(FindIgnoringCase, ReturnsTheByteOffsetInTheOriginal) {
  EXPECT_EQ(findIgnoringCase("Alice IS SPEAKING", "is speaking"), 6u);
  EXPECT_EQ(findIgnoringCase("Élodie está hablando", "ESTÁ HABLANDO"), 8u);  // É is two bytes
  EXPECT_EQ(findIgnoringCase("Bob", "is speaking"), std::nullopt);
  EXPECT_EQ(findIgnoringCase("anything", ""), std::nullopt);  // empty occurs nowhere
  EXPECT_EQ(findIgnoringCase("MSTeams", "teams"), 2u);
}

TEST(EqualsIgnoringCase, ComparesWholeTexts) {
  EXPECT_TRUE(equalsIgnoringCase("NOBODY", "nobody"));
  EXPECT_TRUE(equalsIgnoringCase("Personne", "PERSONNE"));
  EXPECT_FALSE(equalsIgnoringCase("nobody here", "nobody"));
}

TEST(Whitespace, TrimsAndTestsTheLastCharacter) {
  EXPECT_TRUE(endsWithWhitespace("Alice "));
  EXPECT_TRUE(endsWithWhitespace("Alice\xC2\xA0"));  // no-break space
  EXPECT_FALSE(endsWithWhitespace("Alice"));
  EXPECT_FALSE(endsWithWhitespace(""));
  EXPECT_EQ(trimWhitespace(" \n Alice Smith \t"), "Alice Smith");
  EXPECT_EQ(trimWhitespace("   "), "");
}

TEST(ValidUtf8, ReplacesIllFormedSequencesOnly) {
  EXPECT_EQ(validUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(validUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(validUtf8("cut \xC3"), "cut \xEF\xBF\xBD");
}

TEST(ContainsEntry, EmptyNeedleIsContainedNowhere) {
  EXPECT_TRUE(containsEntry("Google Chrome Beta", "Google Chrome"));
  EXPECT_FALSE(containsEntry("google chrome", "Google Chrome"));
  EXPECT_FALSE(containsEntry("Google Chrome", ""));
}

}  // namespace
}  // namespace quorvel::text
