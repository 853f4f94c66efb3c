#include "platform/linux/atspi/tree_mirror.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace quorvel::platform::linuxdesktop {
namespace {

/// Elements of a pretend tree: each is named by a key the mirror uses.
class FakeElement : public ElementObject {
 public:
  explicit FakeElement(const void* key) : key_(key) {}
  bool sameElement(const ElementObject& other) const override {
    auto* o = dynamic_cast<const FakeElement*>(&other);
    return o && o->key_ == key_;
  }
  std::size_t identityHash() const override { return std::hash<const void*>()(key_); }
  const void* key() const { return key_; }

 private:
  const void* key_;
};

Element element(const void* key) { return Element(std::make_shared<FakeElement>(key)); }

/// A run of text: the same element whatever its text, as a browser's are.
class FakeRun : public FakeElement {
 public:
  FakeRun(const void* key, std::string text) : FakeElement(key), text_(std::move(text)) {}
  bool sameContent(const ElementObject& other) const override {
    auto* o = dynamic_cast<const FakeRun*>(&other);
    return o && sameElement(other) && o->text_ == text_;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

Element run(const void* key, std::string text) { return Element(std::make_shared<FakeRun>(key, std::move(text))); }

/// The texts of the runs in a list ("" for other elements).
std::vector<std::string> runTexts(const ElementList& list) {
  std::vector<std::string> texts;
  for (const Element& e : list) {
    auto* r = dynamic_cast<const FakeRun*>(e.get());
    texts.push_back(r ? r->text() : "");
  }
  return texts;
}

/// A mirror on a virtual clock, with a pretend application behind it that
/// counts the reads that reach it.
struct Fixture {
  explicit Fixture(TreeMirror::Settings settings = {})
      : mirror(settings, [this] { return now; },
               [](const Element& e) -> TreeMirror::NodeKey {
                 auto* fake = dynamic_cast<const FakeElement*>(e.get());
                 return fake ? fake->key() : nullptr;
               }) {
    mirror.onKept = [this](TreeMirror::NodeKey key) { ++held[key]; };
    mirror.onDropped = [this](TreeMirror::NodeKey key) { --held[key]; };
  }

  /// What the logic gets: from the mirror, or read from the application.
  std::optional<AttributeValue> read(const void* node, Attribute attribute, bool shortLived = false) {
    if (auto* kept = mirror.find(node, attribute, shortLived)) return *kept;
    std::uint64_t epoch = mirror.epoch(node);
    ++applicationReads;
    std::optional<AttributeValue> value = truth[{node, attribute}];
    if (duringRead) duringRead();
    mirror.store(node, attribute, value, epoch);
    return value;
  }
  /// What the backend does after a pass: reads again the class lists due,
  /// what the schedule says events may have missed, then the windows.
  void refreshDue() {
    for (TreeMirror::NodeKey node : mirror.classListsDue()) {
      std::uint64_t epoch = mirror.epoch(node);
      ++applicationReads;
      mirror.store(node, Attribute::ClassList, truth[{node, Attribute::ClassList}], epoch);
    }
    for (const auto& [node, attributes] : mirror.rereadsDue()) {
      for (Attribute attribute : attributes) {
        std::uint64_t epoch = mirror.epoch(node);
        ++applicationReads;
        ++rereads[node];
        mirror.store(node, attribute, truth[{node, attribute}], epoch);
      }
    }
    for (const auto& [node, attributes] : mirror.windowReadsDue()) {
      for (Attribute attribute : attributes) {
        int before = applicationReads;
        read(node, attribute, true);
        windowRereads += applicationReads - before;
      }
    }
  }
  std::map<const void*, int> rereads;
  int windowRereads = 0;
  std::string text(const void* node, Attribute attribute) {
    auto value = read(node, attribute);
    const std::string* s = value ? std::get_if<std::string>(&*value) : nullptr;
    return s ? *s : "<none>";
  }

  double now = 100;
  TreeMirror mirror;
  std::map<std::pair<const void*, Attribute>, std::optional<AttributeValue>> truth;
  std::map<TreeMirror::NodeKey, int> held;
  std::function<void()> duringRead;
  int applicationReads = 0;
};

int a, b, c, d;  // node identities

TEST(TreeMirror, EventsMakeExactlyTheirAttributesStale) {
  struct Case {
    const char* event;
    std::vector<Attribute> stale;
  } cases[] = {
      {"object:children-changed:add", {Attribute::Children, Attribute::Windows}},
      {"object:children-changed:remove", {Attribute::Children, Attribute::Windows}},
      {"object:text-changed:insert", {Attribute::Value, Attribute::Children}},
      {"object:text-changed:delete", {Attribute::Value, Attribute::Children}},
      {"object:property-change:accessible-name", {Attribute::Title, Attribute::Value}},
      {"object:property-change:accessible-description", {Attribute::Description}},
      {"object:attributes-changed", {Attribute::ClassList, Attribute::Identifier}},
      {"object:property-change:accessible-role",
       {Attribute::Role, Attribute::Subrole, Attribute::RoleDescription,
        Attribute::Value, Attribute::Children}},
      {"object:state-changed:focused", {}},
      {"object:bounds-changed", {}},
  };
  for (const Case& c : cases) {
    Fixture f;
    std::vector<Attribute> all;
    for (int i = 0; i < static_cast<int>(platform::reportedAttributeCount); ++i) {
      auto attribute = static_cast<Attribute>(i);
      all.push_back(attribute);
      f.truth[{&a, attribute}] = AttributeValue(std::string("old"));
      f.read(&a, attribute);
    }
    for (auto attribute : all) f.truth[{&a, attribute}] = AttributeValue(std::string("new"));
    f.mirror.changed(&a, c.event);
    for (auto attribute : all) {
      bool stale = std::find(c.stale.begin(), c.stale.end(), attribute) != c.stale.end();
      EXPECT_EQ(f.text(&a, attribute), stale ? "new" : "old") << c.event << " attribute " << int(attribute);
    }
  }
}

TEST(TreeMirror, ARepeatedWalkReadsTheApplicationOnce) {
  Fixture f;
  f.truth[{&a, Attribute::Children}] = AttributeValue(ElementList{element(&b), element(&c)});
  f.truth[{&b, Attribute::Value}] = AttributeValue(std::string("Good morning"));
  for (int pass = 0; pass < 5; ++pass) {
    f.read(&a, Attribute::Children);
    f.read(&b, Attribute::Value);
    f.read(&c, Attribute::Value);  // a failure is kept too
    f.now += 0.35;
  }
  EXPECT_EQ(f.applicationReads, 3);
  EXPECT_EQ(f.mirror.stats().hits, 12u);
}

TEST(TreeMirror, AChangeReportedDuringItsReadIsNotKeptAsFresh) {
  Fixture f;
  f.truth[{&b, Attribute::Value}] = AttributeValue(std::string("Good"));
  f.read(&b, Attribute::Value);  // known, so that the node exists
  f.mirror.changed(&b, "object:text-changed:insert");
  // The application answers with the old text and reports the edit while the
  // answer is on its way.
  f.duringRead = [&f] {
    f.duringRead = nullptr;
    f.mirror.changed(&b, "object:text-changed:insert");
    f.truth[{&b, Attribute::Value}] = AttributeValue(std::string("Good morning"));
  };
  EXPECT_EQ(f.text(&b, Attribute::Value), "Good");
  EXPECT_EQ(f.text(&b, Attribute::Value), "Good morning") << "the next pass reads again";
}

TEST(TreeMirror, WhatEventsMissIsReadAgainAfterPassesOldestFirstAtABoundedPace) {
  TreeMirror::Settings settings;
  settings.backstopPerSecond = 10;
  settings.watchedPerSecond = 0;
  Fixture f(settings);
  std::vector<int> nodes(40);
  for (int& n : nodes) {
    f.truth[{&n, Attribute::ClassList}] = AttributeValue(std::string("dkjMxf"));
    f.read(&n, Attribute::ClassList);
  }
  f.refreshDue();
  // A class changes without any event, on the node read last.
  f.truth[{&nodes.back(), Attribute::ClassList}] = AttributeValue(std::string("dkjMxf kssMZb"));
  double seenAfter = -1;
  for (int pass = 1; pass <= 40 && seenAfter < 0; ++pass) {
    f.now += 0.35;
    int start = f.applicationReads;
    std::map<const void*, std::uint64_t> stamps;
    for (int& n : nodes) {
      if (f.text(&n, Attribute::ClassList) == "dkjMxf kssMZb" && seenAfter < 0) seenAfter = pass * 0.35;
      stamps[&n] = *f.mirror.subtreeStamp(&n);
    }
    EXPECT_EQ(f.applicationReads, start) << "the pass itself waits for none of it";
    f.refreshDue();
    EXPECT_LE(f.applicationReads - start, 4) << "3.5 re-reads per pass at 10 a second";
    for (int& n : nodes) {
      bool changed = &n == &nodes.back() && f.rereads[&n] > 0 && seenAfter < 0;
      EXPECT_EQ(*f.mirror.subtreeStamp(&n) != stamps[&n], changed) << "only a real change moves a stamp";
    }
  }
  EXPECT_GT(seenAfter, 0) << "caught by the schedule";
  EXPECT_LE(seenAfter, 40 / 10.0 + 0.7) << "within one round of every kept node, and one pass";
  EXPECT_EQ(f.rereads.size(), nodes.size()) << "oldest first: everybody once before the change is seen";
  for (const auto& [node, count] : f.rereads) EXPECT_LE(count, 2);
}

TEST(TreeMirror, ChildrenReadAgainThroughNewHandlesMoveNoStampUnlessTheyChanged) {
  TreeMirror::Settings settings;
  settings.backstopPerSecond = 10;
  Fixture f(settings);
  int parent, first, second, text;
  f.truth[{&parent, Attribute::Children}] = AttributeValue(ElementList{element(&first), element(&second)});
  f.read(&parent, Attribute::Children);
  std::uint64_t stamp = *f.mirror.subtreeStamp(&parent);
  struct Step {
    ElementList children;
    bool moves;
  };
  const Step steps[] = {
      {{element(&first), element(&second)}, false},  // the same children, other handles
      {{element(&second), element(&first)}, true},   // reordered
      {{element(&second)}, true},                    // one gone
      {{element(&second)}, false},
      {{element(&second), run(&text, "Hi")}, true},
      {{element(&second), run(&text, "Hi Alice")}, true},  // a run's text changed, no event said so
      {{element(&second), run(&text, "Hi Alice")}, false},
  };
  for (const Step& step : steps) {
    f.truth[{&parent, Attribute::Children}] = AttributeValue(step.children);
    int before = f.rereads[&parent];
    for (int i = 0; i < 20 && f.rereads[&parent] == before; ++i) {
      f.now += 0.35;
      f.refreshDue();
    }
    ASSERT_GT(f.rereads[&parent], before);
    EXPECT_EQ(*f.mirror.subtreeStamp(&parent) != stamp, step.moves) << step.children.size();
    stamp = *f.mirror.subtreeStamp(&parent);
    ElementList kept = std::get<ElementList>(*f.read(&parent, Attribute::Children));
    EXPECT_EQ(kept, step.children);
    EXPECT_EQ(runTexts(kept), runTexts(step.children));
  }
}

TEST(TreeMirror, WindowsAreReadAgainAfterPassesAndWhatTheirEventsReportByThePassItself) {
  Fixture f;
  int app = 0, window = 0;
  f.truth[{&app, Attribute::Windows}] = AttributeValue(ElementList{element(&window)});
  f.truth[{&window, Attribute::Role}] = AttributeValue(std::string("AXWindow"));
  f.truth[{&window, Attribute::Title}] = AttributeValue(std::string("Meet - abc-defg-hij"));
  f.truth[{&window, Attribute::Position}] = AttributeValue(Point{140, 90});
  struct Reads {
    int inPass, afterPass;
    std::string title;
    bool open;
    double left;
  };
  auto pass = [&] {
    f.now += 0.35;
    Reads r{};
    int before = f.applicationReads;
    std::optional<AttributeValue> windows = f.read(&app, Attribute::Windows, true);
    r.open = windows && !std::get<ElementList>(*windows).empty();
    f.read(&window, Attribute::Role, true);
    std::optional<AttributeValue> title = f.read(&window, Attribute::Title, true);
    r.title = title ? std::get<std::string>(*title) : std::string();
    std::optional<AttributeValue> position = f.read(&window, Attribute::Position, true);
    r.left = position ? std::get<Point>(*position).x : -1;
    r.inPass = f.applicationReads - before;
    before = f.windowRereads;
    f.refreshDue();
    r.afterPass = f.windowRereads - before;
    return r;
  };
  Reads first = pass();
  EXPECT_EQ(first.inPass, 4) << "the first pass reads what it needs";
  EXPECT_EQ(first.afterPass, 4) << "and everything again once it wrote its lines";
  for (int i = 0; i < 3; ++i) {
    Reads r = pass();
    EXPECT_EQ(r.inPass, 0) << "no pass waits for a window's reads";
    EXPECT_EQ(r.afterPass, i == 2 ? 4 : 2) << "whether open and the frame; the windows and title once a second";
  }

  // No event for a moved window: the pass after next sees it (one pass old).
  f.truth[{&window, Attribute::Position}] = AttributeValue(Point{300, 90});
  EXPECT_EQ(pass().left, 140);
  EXPECT_EQ(pass().left, 300);

  // A title change is reported: the very next pass reads it.
  f.truth[{&window, Attribute::Title}] = AttributeValue(std::string("Meet - Weekly sync"));
  f.mirror.changed(&window, "object:property-change:accessible-name");
  Reads renamed = pass();
  EXPECT_EQ(renamed.title, "Meet - Weekly sync");
  EXPECT_EQ(renamed.inPass, 1);

  // A title change without its event is read at least once a second.
  f.truth[{&window, Attribute::Title}] = AttributeValue(std::string("Meet - unannounced"));
  double seen = -1;
  for (int i = 1; i <= 6 && seen < 0; ++i) {
    if (pass().title == "Meet - unannounced") seen = i * 0.35;
  }
  EXPECT_GT(seen, 0);
  EXPECT_LE(seen, 1.0 + 2 * 0.35);

  // The window closes: the application reports its children changed, and the
  // very next pass reads its windows itself.
  f.truth[{&app, Attribute::Windows}] = AttributeValue(ElementList{});
  f.mirror.changed(&app, "object:children-changed:remove");
  EXPECT_FALSE(pass().open);

  // It opens again, and closes without a word: seen within a second or so.
  f.truth[{&app, Attribute::Windows}] = AttributeValue(ElementList{element(&window)});
  f.mirror.changed(&app, "object:children-changed:add");
  EXPECT_TRUE(pass().open);
  f.truth[{&app, Attribute::Windows}] = AttributeValue(ElementList{});
  double closedAfter = -1;
  for (int i = 1; i <= 6 && closedAfter < 0; ++i) {
    if (!pass().open) closedAfter = i * 0.35;
  }
  EXPECT_GT(closedAfter, 0);
  EXPECT_LE(closedAfter, 1.0 + 2 * 0.35);
}

TEST(TreeMirror, GoneElementsAreDroppedWithWhatIsBelowThem) {
  Fixture f;
  f.truth[{&a, Attribute::Children}] = AttributeValue(ElementList{element(&b)});
  f.truth[{&b, Attribute::Children}] = AttributeValue(ElementList{element(&c)});
  f.truth[{&c, Attribute::Value}] = AttributeValue(std::string("caption"));
  f.truth[{&d, Attribute::Value}] = AttributeValue(std::string("other"));
  for (const void* n : {(const void*)&a, (const void*)&b}) f.read(n, Attribute::Children);
  f.read(&c, Attribute::Value);
  f.read(&d, Attribute::Value);
  EXPECT_EQ(f.mirror.size(), 4u);
  f.mirror.forget(&b);
  EXPECT_EQ(f.mirror.size(), 2u);
  EXPECT_EQ(f.held[&b], 0);
  EXPECT_EQ(f.held[&c], 0);
  EXPECT_EQ(f.held[&a], 1);
  f.mirror.clear();
  for (const auto& [key, count] : f.held) EXPECT_EQ(count, 0);
}

TEST(TreeMirror, AnElementDroppedAndFoundAgainNeverShowsAStampItShowedBefore) {
  // A walk remembers what it found below an element under the stamp it saw
  // on arrival. A page's document is dropped when the page reloads, and its
  // parent's new children list names it again: had it the stamp it showed
  // when first named, a walk would take its old findings for what is there.
  Fixture f;
  f.truth[{&a, Attribute::Children}] = AttributeValue(ElementList{element(&b)});
  f.truth[{&b, Attribute::Children}] = AttributeValue(ElementList{element(&c)});
  std::set<std::uint64_t> shown;
  for (int load = 0; load < 3; ++load) {
    f.read(&a, Attribute::Children);
    std::optional<std::uint64_t> named = f.mirror.subtreeStamp(&b);
    ASSERT_TRUE(named);
    EXPECT_TRUE(shown.insert(*named).second) << "load " << load << ": as first named";
    f.read(&b, Attribute::Children);
    EXPECT_TRUE(shown.insert(*f.mirror.subtreeStamp(&b)).second) << "load " << load << ": once read";
    f.mirror.forget(&b);
  }
}

TEST(TreeMirror, NewChildrenAreNamedWithWhatWasReadOfTheChildrenTheyReplace) {
  using A = Attribute;
  Fixture f;
  // A caption block whose text leaf the browser replaces at every change.
  f.truth[{&a, A::Children}] = AttributeValue(ElementList{element(&b)});
  f.truth[{&b, A::Role}] = AttributeValue(std::string("AXStaticText"));
  f.truth[{&b, A::Value}] = AttributeValue(std::string("turn 1"));
  f.truth[{&b, A::Children}] = AttributeValue(ElementList{});
  f.truth[{&d, A::Value}] = AttributeValue(std::string("a label"));
  auto walk = [&f] {
    f.read(&a, A::Children);
    const Element& first = std::get<ElementList>(*f.truth[{&a, A::Children}]).front();
    const void* leaf = dynamic_cast<const FakeElement*>(first.get())->key();
    for (A attribute : {A::Role, A::Value, A::Children}) f.read(leaf, attribute);
    f.read(&d, A::Value);
  };
  walk();
  EXPECT_TRUE(f.mirror.childrenChangedDue().empty());

  f.truth[{&a, A::Children}] = AttributeValue(ElementList{element(&c)});
  f.truth[{&c, A::Role}] = AttributeValue(std::string("AXStaticText"));
  f.truth[{&c, A::Value}] = AttributeValue(std::string("turn 1 word"));
  f.truth[{&c, A::Children}] = AttributeValue(ElementList{});
  f.mirror.forget(&b);
  f.mirror.changed(&a, "object:children-changed:add");
  f.mirror.changed(&a, "object:text-changed:insert");
  f.mirror.changed(&d, "object:text-changed:insert");  // its children were never read
  ASSERT_TRUE(f.mirror.childrenChangedPending());

  auto due = f.mirror.childrenChangedDue();
  ASSERT_EQ(due.size(), 1u);  // once, however many events
  EXPECT_EQ(due[0].first, &a);
  EXPECT_EQ(due[0].second, (std::vector<A>{A::Role, A::Value, A::Children}));
  EXPECT_FALSE(f.mirror.childrenChangedPending());
  EXPECT_TRUE(f.mirror.childrenChangedDue().empty());

  // What the backend does with it before the pass: then the pass reads
  // nothing of the block from the application.
  f.read(&a, A::Children);
  for (A attribute : due[0].second) f.read(&c, attribute);
  int before = f.applicationReads;
  walk();
  EXPECT_EQ(f.applicationReads - before, 1);  // the label's text only
  EXPECT_EQ(f.text(&c, A::Value), "turn 1 word");
}

TEST(TreeMirror, ItStaysBounded) {
  TreeMirror::Settings settings;
  settings.maxNodes = 100;
  Fixture f(settings);
  std::vector<int> nodes(1000);
  for (int& n : nodes) f.read(&n, Attribute::Role);
  EXPECT_LE(f.mirror.size(), 100u);
  int held = 0;
  for (const auto& [key, count] : f.held) held += count;
  EXPECT_EQ(held, static_cast<int>(f.mirror.size())) << "every kept node is held exactly once";
}

}  // namespace
}  // namespace quorvel::platform::linuxdesktop

namespace quorvel::platform::linuxdesktop {
namespace {

int window, tiles;

/// A page of participant tiles: tile > five wrappers > name label, the
/// speaking mark on any of them (height 0 is the label itself).
struct Tiles {
  static constexpr int count = 20, height = 6;
  int nodes[count][height + 1];  // [tile][0] is the label, [tile][height] the tile

  explicit Tiles(Fixture& f) {
    ElementList all;
    for (auto& tile : nodes) {
      all.push_back(element(&tile[height]));
      for (int level = 0; level <= height; ++level) {
        f.truth[{&tile[level], Attribute::ClassList}] =
            AttributeValue(TextList{level == 0 ? "oZRSLe" : "w"});
        if (level > 0) f.truth[{&tile[level], Attribute::Children}] = AttributeValue(ElementList{element(&tile[level - 1])});
      }
    }
    f.truth[{&window, Attribute::Children}] = AttributeValue(ElementList{element(&tiles)});
    f.truth[{&tiles, Attribute::Children}] = AttributeValue(all);
  }
  void mark(Fixture& f, int tile, int level, bool on) {
    f.truth[{&nodes[tile][level], Attribute::ClassList}] =
        AttributeValue(on ? TextList{level == 0 ? "oZRSLe" : "w", "kssMZb"} : TextList{level == 0 ? "oZRSLe" : "w"});
  }
  /// Which tiles a walk of the logic, from the window down, sees as speaking.
  std::vector<int> speaking(Fixture& f) {
    std::vector<int> marked;
    std::function<void(const void*, bool)> walk = [&](const void* node, bool speaking) {
      auto value = f.read(node, Attribute::ClassList);
      const auto* classes = value ? std::get_if<TextList>(&*value) : nullptr;
      bool label = false;
      for (const std::string& c : classes ? *classes : TextList{}) {
        speaking = speaking || c == "kssMZb";
        label = label || c == "oZRSLe";
      }
      if (label) {
        for (int tile = 0; tile < count; ++tile) {
          if (speaking && node == &nodes[tile][0]) marked.push_back(tile);
        }
        return;
      }
      auto kids = f.read(node, Attribute::Children);
      if (const auto* list = kids ? std::get_if<ElementList>(&*kids) : nullptr) {
        for (const Element& child : *list) walk(dynamic_cast<const FakeElement*>(child.get())->key(), speaking);
      }
    };
    walk(&window, false);
    return marked;
  }
};

TEST(TreeMirror, TheSpeakingMarkIsSeenOnTheNextPassAtAnyHeightAboveALabelKeptFresh) {
  // Meet marks the speaking tile with a class; nothing reports that change.
  TreeMirror::Settings settings;
  settings.backstopPerSecond = 0;
  settings.watchedPerSecond = 0;  // only what the logic asked to keep fresh can see it
  Fixture f(settings);
  f.mirror.setTokens({"oZRSLe", "kssMZb"});
  Tiles page(f);
  page.speaking(f);
  auto pass = [&] {
    f.now += 0.35;
    std::vector<int> speaking = page.speaking(f);
    // The logic asks for Alice's label and Bob's (they were just heard).
    f.mirror.keepFresh(&page.nodes[3][0]);
    f.mirror.keepFresh(&page.nodes[7][0]);
    int before = f.applicationReads;
    f.refreshDue();
    EXPECT_LE(f.applicationReads - before, 2 * (Tiles::height + 1) + 2)
        << "after the pass: the two labels' paths, not every tile on the page";
    return speaking;
  };
  for (int height = 0; height <= Tiles::height; ++height) {
    // Alice speaks: her mark is put on during a pass; the next one sees it.
    pass();
    page.mark(f, 3, height, true);
    pass();
    EXPECT_EQ(pass(), std::vector<int>{3}) << "height " << height;
    // Then Bob: Alice's mark goes, his comes.
    page.mark(f, 3, height, false);
    page.mark(f, 7, Tiles::height - height, true);
    pass();
    EXPECT_EQ(pass(), std::vector<int>{7}) << "height " << Tiles::height - height;
    page.mark(f, 7, Tiles::height - height, false);
  }
}

// The browser's frame and panels above a page have no class lists: paths that
// are read again for class changes end at the page's document.
TEST(TreeMirror, ClassListPathsEndAtTheDocument) {
  int top, panel, document, group, label;
  struct Node {
    const void* key;
    const char* role;
    const void* child;
  } chain[] = {{&top, "AXWindow", &panel}, {&panel, "AXGroup", &document}, {&document, "AXWebArea", &group},
               {&group, "AXGroup", &label}, {&label, "AXStaticText", nullptr}};
  auto build = [&](Fixture& f) {
    f.mirror.setTokens({"oZRSLe"});
    for (const Node& n : chain) {
      f.truth[{n.key, Attribute::Role}] = AttributeValue(std::string(n.role));
      f.truth[{n.key, Attribute::ClassList}] = AttributeValue(TextList{n.child ? "x" : "oZRSLe"});
      if (n.child) f.truth[{n.key, Attribute::Children}] = AttributeValue(ElementList{element(n.child)});
    }
    for (const Node& n : chain) {
      for (Attribute a : {Attribute::Role, Attribute::ClassList, Attribute::Children}) {
        f.read(n.key, a);
      }
    }
  };
  const std::set<TreeMirror::NodeKey> page = {&document, &group, &label};

  TreeMirror::Settings freshOnly;
  freshOnly.backstopPerSecond = 0;
  freshOnly.watchedPerSecond = 0;
  Fixture fresh(freshOnly);
  build(fresh);
  fresh.mirror.keepFresh(&label);
  std::vector<TreeMirror::NodeKey> due = fresh.mirror.classListsDue();
  EXPECT_EQ(std::set<TreeMirror::NodeKey>(due.begin(), due.end()), page) << "kept fresh";

  TreeMirror::Settings watchedOnly;
  watchedOnly.backstopPerSecond = 0;
  watchedOnly.watchedPerSecond = 100;
  Fixture watched(watchedOnly);
  build(watched);
  std::set<TreeMirror::NodeKey> seen;
  for (int i = 0; i < 10; ++i) {
    watched.now += 0.1;
    for (TreeMirror::NodeKey node : watched.mirror.classListsDue()) seen.insert(node);
  }
  EXPECT_EQ(seen, page) << "token paths";
  EXPECT_EQ(watched.mirror.watchedCount(), page.size());
}

TEST(TreeMirror, StampsChangeAboveWhatChangedAndNowhereElse) {
  TreeMirror::Settings settings;
  settings.backstopPerSecond = 0;
  settings.watchedPerSecond = 0;
  Fixture f(settings);
  Tiles page(f);
  page.speaking(f);
  auto stamps = [&] {
    std::map<const void*, std::uint64_t> all;
    for (const void* node : {(const void*)&window, (const void*)&tiles}) all[node] = *f.mirror.subtreeStamp(node);
    for (auto& tile : page.nodes) {
      for (int& node : tile) all[&node] = *f.mirror.subtreeStamp(&node);
    }
    return all;
  };
  auto before = stamps();
  f.now += 0.35;
  page.speaking(f);
  EXPECT_EQ(stamps(), before) << "a pass that reads nothing new changes nothing";

  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"an event", [&] { f.mirror.changed(&page.nodes[4][2], "object:text-changed:insert"); }},
      {"a read that differs", [&] {
         page.mark(f, 4, 2, true);
         f.mirror.keepFresh(&page.nodes[4][2]);
         f.refreshDue();
       }},
  };
  for (const Case& c : cases) {
    before = stamps();
    c.change();
    auto after = stamps();
    for (const auto& [node, stamp] : after) {
      bool above = node == &window || node == &tiles;
      for (int level = 2; level <= Tiles::height; ++level) above = above || node == &page.nodes[4][level];
      if (above) {
        EXPECT_NE(stamp, before[node]) << c.what;
      } else {
        EXPECT_EQ(stamp, before[node]) << c.what;
      }
    }
  }
  // A node dropped: its parent's children are read again, and what comes in
  // its place is linked under it.
  f.mirror.forget(&page.nodes[9][3]);
  EXPECT_EQ(f.mirror.find(&page.nodes[9][4], Attribute::Children), nullptr);
  page.speaking(f);
  before = stamps();
  f.mirror.changed(&page.nodes[9][0], "object:text-changed:insert");
  EXPECT_NE(*f.mirror.subtreeStamp(&window), before[&window]);
}

TEST(TreeMirror, PathsFromTokensToTheTopAreReadAgainAtTheirOwnPace) {
  TreeMirror::Settings settings;
  settings.backstopPerSecond = 0;
  settings.watchedPerSecond = 20;
  Fixture f(settings);
  f.mirror.setTokens({"oZRSLe", "kssMZb"});
  Tiles page(f);
  page.speaking(f);
  // Every tile's path, the tile list and the window.
  EXPECT_EQ(f.mirror.watchedCount(), std::size_t(Tiles::count * (Tiles::height + 1) + 2));
  page.mark(f, 11, 4, true);  // nobody asked for this one: a speaker not captioned
  double seenAfter = -1;
  for (int pass = 1; pass <= 60 && seenAfter < 0; ++pass) {
    f.now += 0.35;
    if (page.speaking(f) == std::vector<int>{11}) seenAfter = pass * 0.35;
    int before = f.applicationReads;
    f.refreshDue();
    EXPECT_LE(f.applicationReads - before, 8) << "7 re-reads per pass at 20 a second";
  }
  EXPECT_GT(seenAfter, 0);
  EXPECT_LE(seenAfter, double(f.mirror.watchedCount()) / 20 + 0.35) << "within one round of the watched paths";
}

}  // namespace
}  // namespace quorvel::platform::linuxdesktop
