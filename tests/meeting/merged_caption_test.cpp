#include "meeting/merged_caption.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using Texts = std::vector<std::string>;

TEST(MergedCaption, SplitAtNamesGluedToTheWordsBefore) {
  const std::unordered_set<std::string> names = {"alice martin", "bob chen", "alice", "you"};
  struct Case {
    const char* merged;
    Texts texts;
  } cases[] = {
      {"Alice MartinGood morning everyoneBob ChenHi Alice, let us start",
       {"Alice Martin", "Good morning everyone", "Bob Chen", "Hi Alice, let us start"}},
      {"Alice Martin", {"Alice Martin"}},                                  // the name alone
      {"BOB CHENhello", {"BOB CHEN", "hello"}},                            // any case, as shown
      {"Alice MartinI told Bob Chen so", {"Alice Martin", "I told Bob Chen so"}},  // a name said aloud
      {"YouSee you later", {"You", "See you later"}},                      // self label; "you" after a space stays
      {"Carol DiazHello", {}},                                             // no known name begins it
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitMergedCaption(c.merged, names), c.texts) << c.merged;
}

TEST(MergedCaption, TheLongestNameWinsWhereSeveralBegin) {
  EXPECT_EQ(splitMergedCaption("Alice MartinHi", {"alice", "alice martin"}), (Texts{"Alice Martin", "Hi"}));
  EXPECT_EQ(splitMergedCaption("Zoë ÅströmHej", {"zoë åström"}), (Texts{"Zoë Åström", "Hej"}));
}

}  // namespace
}  // namespace quorvel
