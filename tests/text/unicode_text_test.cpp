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

TEST(SameText, CanonicallyEquivalentSpellingsAreEqualAndNothingElse) {
  struct Case {
    std::string a, b;
    bool same;
  } cases[] = {
      {"R\xC3\xA9union", "Re\xCC\x81union", true},              // é and e + U+0301
      {"\xE1\xB8\x8A\xCC\xA3", "D\xCC\xA3\xCC\x87", true},       // Ḋ + dot below, reordered marks
      {"\xE2\x84\xAA" "elvin", "Kelvin", true},                  // U+212A KELVIN SIGN is K
      {"Meet", "Meet", true},
      {"Meet", "meet", false},                                      // still case-sensitive
      {"Re\xCC\x81union", "Reunion", false},
      {"\xEF\xAC\x81", "fi", false},                               // a compatibility ligature is not canonical
      {"", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(sameText(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(StartsWithText, PrefixUnderCanonicalEquivalence) {
  EXPECT_TRUE(startsWithText("Activar micro\xCC\x81" "fono (ctrl + d)", "Activar micr\xC3\xB3" "fono ("));
  EXPECT_TRUE(startsWithText("Activar micr\xC3\xB3" "fono (x)", "Activar micro\xCC\x81" "fono ("));
  EXPECT_FALSE(startsWithText("Activar microfono (x)", "Activar micr\xC3\xB3" "fono ("));
  EXPECT_TRUE(startsWithText("Turn on (x)", "Turn on ("));
  EXPECT_FALSE(startsWithText("Turn", "Turn on ("));
}

TEST(EqualsIgnoringCase, FoldsCaseAndCompositionTogether) {
  EXPECT_TRUE(equalsIgnoringCase("NADIE", "nadie"));
  EXPECT_TRUE(equalsIgnoringCase("NINGU\xCC\x81N", "Ning\xC3\xBAn"));
  EXPECT_TRUE(equalsIgnoringCase("STRASSE", "stra\xC3\x9F" "e"));  // full folding
  EXPECT_FALSE(equalsIgnoringCase("nadie", "nadi"));
}

}  // namespace
}  // namespace quorvel::text
