// What the player reads on each screen: no text shows through the screen above it, badges
// keep clear of the texts beside them, the records' headers stand over their columns, the
// countdown has a badge of its own, and the HUD, the screens and the board's framing follow
// the window's shape (a wide window shows the HUD beside the board).
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "game/view/board_view.h"
#include "game/view/hud.h"
#include "game/view/level_cards.h"
#include "game/view/screens.h"
#include "render/draw_list.h"
#include "tests/driver_fixture.h"
#include "tests/rules_fixture.h"

namespace spindle::testing {
namespace {

using render::UiMode;

struct Box {
  glm::vec2 min{1e9f}, max{-1e9f};
  bool empty() const { return min.x > max.x; }
  void Add(glm::vec2 p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  glm::vec2 centre() const { return (min + max) * 0.5f; }
  bool Overlaps(const Box& o) const {
    return !empty() && !o.empty() && min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
  }
  bool Inside(glm::vec2 lo, glm::vec2 hi) const {
    return min.x >= lo.x - 0.5f && min.y >= lo.y - 0.5f && max.x <= hi.x + 0.5f && max.y <= hi.y + 0.5f;
  }
};
std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "[" << b.min.x << "," << b.min.y << " .. " << b.max.x << "," << b.max.y << "]";
}

class LayoutTest : public DriverTest {
 protected:
  static void SetUpTestSuite() {
    std::ifstream in(SPINDLE_FONT_TTF, std::ios::binary);
    const std::vector<uint8_t> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    auto baked = render::BakeFontAtlas(ttf, 32.0f, render::DefaultCodepoints(), 5, &error);
    ASSERT_TRUE(baked) << error;
    font_ = new render::FontAtlas(std::move(*baked));
  }
  static void TearDownTestSuite() {
    delete font_;
    font_ = nullptr;
  }
  void SetUp() override {
    // Three goals, so that the HUD shows a row of them.
    const json goals = json::array({{{"Ball", "Red"}, {"Cell", ""}, {"Need", 15}},
                                    {{"Ball", "Blue"}, {"Cell", ""}, {"Need", 10}},
                                    {{"Ball", "Green"}, {"Cell", ""}, {"Need", 10}}});
    const json level = LevelJson({"Red", "Blue", "Green", "Yellow"}, 20, json::array(), goals);
    Launch(json::array({level, level, level}));
  }

  /// Level 1 started from its button, as a player does: the screens give way to the board.
  /// A launch with the guide, the first level's card seen: the guide's caption shows alone.
  void LaunchWithTheGuide() {
    Cmd({{"cmd", "new"}, {"guide", true}});
    GameWorld().services.settings->SetInt(LevelCards::kSeenKey, LevelCards::ColourGoal);
    Frames(2);
  }
  void PlayLevel() {
    Cmd({{"cmd", "tap"}, {"name", "PlayButton"}});
    Advance(0.5);
    Cmd({{"cmd", "tap_level"}, {"index", 0}});
    Advance(4.5);
  }
  void Resize(glm::vec2 size) {
    GameWorld().screenSize = size;
    Frames(1);
  }
  /// The first active object of this name under `root` (the whole scene when null).
  GameObject* Find(const std::string& name, GameObject* root = nullptr) {
    std::function<GameObject*(GameObject*)> walk = [&](GameObject* o) -> GameObject* {
      if (!o->activeInHierarchy()) return nullptr;
      if (o->name == name) return o;
      for (int i = 0; i < o->childCount(); ++i)
        if (GameObject* f = walk(o->GetChild(i))) return f;
      return nullptr;
    };
    if (root) return walk(root);
    for (GameObject* r : GameWorld().Roots())
      if (GameObject* f = walk(r)) return f;
    return nullptr;
  }
  /// What each object draws in the UI this frame, by the kind of quad: its glyphs (Glyph),
  /// its symbols (Lock, Star), its shapes (Rect).
  std::map<uint32_t, Box> Drawn(UiMode mode) {
    render::BuildDrawList(GameWorld(), font_, list_);
    std::map<uint32_t, Box> out;
    for (size_t q = 0; q + 3 < list_.ui.size(); q += 4) {
      if (static_cast<int>(list_.ui[q].shape.x) != static_cast<int>(mode)) continue;
      Box& b = out[list_.uiOwners[q / 4]];
      for (size_t v = q; v < q + 4; ++v) b.Add(list_.ui[v].position);
    }
    return out;
  }
  Box Ink(GameObject* label) {
    auto all = Drawn(UiMode::Glyph);
    auto it = all.find(label->index());
    return it == all.end() ? Box{} : it->second;
  }
  /// The board on screen: every sphere's projected disc.
  Box BoardBox() {
    const Camera* cam = Camera::Main(GameWorld());
    const glm::vec3 right = cam->gameObject()->rotation() * glm::vec3(1, 0, 0);
    Box b;
    for (int t = 0; t < kTowers; ++t) {
      GameObject* tower = Controller().view->Tower(t);
      for (int i = 0; i < tower->childCount(); ++i) {
        const glm::vec3 p = tower->GetChild(i)->position();
        const glm::vec3 c = cam->WorldToScreenPoint(p);
        const float r = glm::length(glm::vec2(cam->WorldToScreenPoint(p + right * 0.09f)) - glm::vec2(c));
        b.Add(glm::vec2(c) - r);
        b.Add(glm::vec2(c) + r);
      }
    }
    return b;
  }
  bool HasGlyphsUnder(GameObject* root) {
    std::vector<uint32_t> ids;
    std::function<void(GameObject*)> walk = [&](GameObject* o) {
      ids.push_back(o->index());
      for (int i = 0; i < o->childCount(); ++i) walk(o->GetChild(i));
    };
    walk(root);
    const auto glyphs = Drawn(UiMode::Glyph);
    for (uint32_t id : ids)
      if (glyphs.count(id)) return true;
    return false;
  }

  static render::FontAtlas* font_;
  render::FrameDrawList list_;
};
render::FontAtlas* LayoutTest::font_ = nullptr;

// The last of each stands just either side of the aspect at which the wide layout begins.
const glm::vec2 kTall[] = {{1080, 1920}, {540, 960}, {390, 844}, {860, 720}};
const glm::vec2 kWide[] = {{1280, 720}, {844, 390}, {1920, 1080}, {880, 720}};

TEST_F(LayoutTest, NoTextShowsThroughTheScreenAboveIt) {
  struct Case {
    const char* name;
    std::function<void()> open;
    const char* under;  ///< a part of the scene that lies under the screen
  };
  const Case cases[] = {
      {"home, at launch, over the waiting screen", [] {}, "WaitScreen"},
      {"level select over the waiting screen",
       [this] {
         Cmd({{"cmd", "tap"}, {"name", "PlayButton"}});
       },
       "WaitScreen"},
      {"records over the waiting screen",
       [this] {
         Cmd({{"cmd", "tap"}, {"name", "RecordsButton"}});
       },
       "WaitScreen"},
      {"game over over the HUD",
       [this] {
         PlayLevel();
         Controller().screens->GameoverScreen->SetActive(true);
         Frames(1);
       },
       "Hud"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cmd({{"cmd", "new"}});
    Frames(2);
    c.open();
    GameObject* under = Find(c.under);
    ASSERT_NE(under, nullptr) << "it is active";
    EXPECT_FALSE(HasGlyphsUnder(under));
    // Uncovered, the same texts are drawn.
    for (const char* screen : {"HomeScreen", "LevelsScreen", "RecordScreen", "GameoverScreen"})
      if (GameObject* s = Find(screen)) s->SetActive(false);
    EXPECT_TRUE(HasGlyphsUnder(under));
  }
}

TEST_F(LayoutTest, LockBadgesKeepClearOfTheLevelTexts) {
  for (const glm::vec2 size : {kTall[0], kTall[2], kWide[0], kWide[1]}) {
    SCOPED_TRACE(::testing::Message() << size.x << "x" << size.y);
    Cmd({{"cmd", "new"}});
    Frames(2);
    Cmd({{"cmd", "tap"}, {"name", "PlayButton"}});
    Resize(size);
    GameObject* grid = Find("LevelGrid");
    ASSERT_NE(grid, nullptr);
    const auto locks = Drawn(UiMode::Lock);
    const auto glyphs = Drawn(UiMode::Glyph);
    int badges = 0;
    for (int i = 0; i < grid->childCount(); ++i) {
      GameObject* button = grid->GetChild(i);
      auto lock = locks.find(button->index());
      if (lock == locks.end()) continue;
      ++badges;
      const auto text = glyphs.find(Find("Text", button)->index());
      ASSERT_NE(text, glyphs.end());
      EXPECT_FALSE(lock->second.Overlaps(text->second))
          << "button " << i << ": " << lock->second << " and " << text->second;
    }
    EXPECT_EQ(badges, grid->childCount() - 1) << "every level but the first is locked";
  }
}

TEST_F(LayoutTest, APageOfFortyLevelsItsControlsAndTheWayBackNeitherOverlapNorFallBelowAFingertip) {
  for (const glm::vec2 size : {kTall[0], kTall[1], kTall[2], kWide[0], kWide[1], kWide[2]}) {
    SCOPED_TRACE(::testing::Message() << size.x << "x" << size.y);
    Cmd({{"cmd", "new"}, {"levels", std::string(SPINDLE_TEST_FIXTURES) + "/levels_40.json"}});
    Frames(2);
    // The middle page, both controls open: levels 17 to 24 won (a star badge), 25 to 32 open;
    // the list opens on it, the furthest open level's.
    for (int i = 0; i < 32; ++i)
      GameWorld().settings().SetInt("LevelState_" + std::to_string(i), i < 24 ? 2 : 1);
    Cmd({{"cmd", "tap"}, {"name", "PlayButton"}});
    ASSERT_EQ(Cmd({{"cmd", "state"}, {"fields", {"levelSelect"}}})["levelSelect"]["page"], 1);
    Resize(size);
    GameObject* grid = Find("LevelGrid");
    ASSERT_NE(grid, nullptr);
    std::vector<std::pair<std::string, Box>> targets;
    auto box = [](const GameObject* o) {
      const ScreenRect r = ScreenRectOf(*o);
      Box b;
      b.Add(r.min);
      b.Add(r.max);
      return b;
    };
    for (const char* name : {"PrevPageButton", "PageText", "NextPageButton", "LevelsBackButton"}) {
      GameObject* o = Find(name);
      ASSERT_NE(o, nullptr) << name;
      targets.push_back({name, box(o)});
    }
    int shown = 0;
    for (int i = 0; i < grid->childCount(); ++i)
      if (GameObject* b = grid->GetChild(i); b->activeSelf()) {
        ++shown;
        targets.push_back({"level " + std::to_string(i + 1), box(b)});
      }
    EXPECT_EQ(shown, 16);
    // A fingertip needs 44 points: on the 390 x 844 phone (either way up) a pixel here is a
    // point of the page, and no window here is smaller.
    const float fingertip = 44.0f;
    for (size_t a = 0; a < targets.size(); ++a) {
      const auto& [name, b] = targets[a];
      EXPECT_TRUE(b.Inside({0, 0}, size)) << name << " " << b;
      if (name != "PageText") {
        EXPECT_GE(b.max.x - b.min.x, fingertip) << name << " " << b;
        EXPECT_GE(b.max.y - b.min.y, fingertip) << name << " " << b;
      }
      for (size_t k = a + 1; k < targets.size(); ++k)
        EXPECT_FALSE(b.Overlaps(targets[k].second))
            << name << " " << b << " and " << targets[k].first << " " << targets[k].second;
    }
    // On each tile the stars keep clear of its text and its badge.
    const auto stars = Drawn(UiMode::Star);
    const auto glyphs = Drawn(UiMode::Glyph);
    for (int i = 0; i < grid->childCount(); ++i) {
      GameObject* b = grid->GetChild(i);
      if (!b->activeSelf()) continue;
      const Box text = glyphs.at(Find("Text", b)->index());
      GameObject* row = Find("Stars", b);
      ASSERT_NE(row, nullptr) << "level " << i + 1;
      EXPECT_EQ(stars.count(b->index()), i < 24 ? 1u : 0u) << "level " << i + 1 << ": a won level's badge";
      for (int k = 0; k < row->childCount(); ++k) {
        const auto star = stars.find(row->GetChild(k)->index());
        ASSERT_NE(star, stars.end());
        EXPECT_FALSE(star->second.Overlaps(text)) << "level " << i + 1;
        if (const auto badge = stars.find(b->index()); badge != stars.end()) {
          EXPECT_FALSE(star->second.Overlaps(badge->second)) << "level " << i + 1;
        }
      }
    }
  }
}

TEST_F(LayoutTest, TheWinBannersStarsKeepClearOfItsTitle) {
  for (const glm::vec2 size : {kTall[0], kTall[2], kWide[0], kWide[1]}) {
    SCOPED_TRACE(::testing::Message() << size.x << "x" << size.y);
    Controller().screens->GameoverScreen->SetActive(true);
    Controller().screens->wintitle->SetActive(true);
    Controller().screens->losetitle->SetActive(false);
    Resize(size);
    GameObject* banner = Controller().screens->wintitle.Get();
    const auto stars = Drawn(UiMode::Star);
    ASSERT_TRUE(stars.count(banner->index()));
    const Box title = Ink(Find("Text", banner));
    ASSERT_FALSE(title.empty());
    // Both stars are one box here; the title stands between them, clear of each.
    const Box both = stars.at(banner->index());
    const float starWidth = both.max.y - both.min.y;
    Box left, right;
    left.Add(both.min);
    left.Add({both.min.x + starWidth, both.max.y});
    right.Add({both.max.x - starWidth, both.min.y});
    right.Add(both.max);
    EXPECT_FALSE(title.Overlaps(left)) << title << " " << left;
    EXPECT_FALSE(title.Overlaps(right)) << title << " " << right;
  }
}

TEST_F(LayoutTest, RecordsHeadersStandOverTheirColumns) {
  Cmd({{"cmd", "tap"}, {"name", "RecordsButton"}});
  for (const glm::vec2 size : {kTall[0], kTall[2], kWide[0]}) {
    SCOPED_TRACE(::testing::Message() << size.x << "x" << size.y);
    Resize(size);
    GameObject* header = Find("Header");
    ASSERT_NE(header, nullptr);
    for (const char* column : {"Score", "Moves", "Time"}) {
      SCOPED_TRACE(column);
      GameObject* head = Find(column, header);
      ASSERT_NE(head, nullptr) << "a header of its own";
      const Box ink = Ink(head);
      ASSERT_FALSE(ink.empty());
      for (const char* row : {"Row1", "Row10"}) {
        const ScreenRect cell = ScreenRectOf(*Find(column, Find(row)));
        EXPECT_NEAR(ink.centre().x, (cell.min.x + cell.max.x) * 0.5f, 2.0f) << row;
        EXPECT_TRUE(ink.Inside({cell.min.x, 0}, {cell.max.x, size.y})) << ink << " in " << row;
      }
    }
  }
}

TEST_F(LayoutTest, TheCountdownStandsOnAPlainBadgeOfItsOwn) {
  PlayLevel();
  for (const glm::vec2 size : {kTall[0], kTall[2], kWide[0], kWide[1]}) {
    SCOPED_TRACE(::testing::Message() << size.x << "x" << size.y);
    Resize(size);
    GameObject* timer = Controller().hud->timerText->gameObject();
    const Box ink = Ink(timer);
    ASSERT_FALSE(ink.empty());
    GameObject* badge = timer->parent();
    const auto shapes = Drawn(UiMode::Rect);
    ASSERT_TRUE(shapes.count(badge->index())) << "the countdown's parent draws a badge";
    EXPECT_TRUE(ink.Inside(shapes.at(badge->index()).min, shapes.at(badge->index()).max));
    // Plain and dark: the countdown's warm yellow reads on it, unlike on a yellow piece.
    const glm::vec4 face = badge->GetComponent<Image>()->sprite->color;
    EXPECT_LT(face.r + face.g + face.b, 0.6f);
    EXPECT_GT(face.a, 0.8f);
  }
}

TEST_F(LayoutTest, TheHudKeepsToTheScreenAndBesideTheBoardInAWideWindow) {
  PlayLevel();
  const char* const hud[] = {"PointsText",   "StatusText",   "MovesText",
                             "LevelCaption", "LevelNumText", "TimerText"};
  auto check = [&](glm::vec2 size, bool wide) {
    SCOPED_TRACE(::testing::Message() << size.x << "x" << size.y);
    Resize(size);
    std::vector<std::pair<std::string, Box>> boxes;
    for (const char* name : hud) {
      GameObject* o = Find(name);
      ASSERT_NE(o, nullptr) << name;
      const Box ink = Ink(o);
      if (!ink.empty()) boxes.emplace_back(name, ink);
    }
    if (GameObject* o = Find("UprightHint")) boxes.emplace_back("UprightHint", Ink(o));  // 844 x 390
    const auto rects = Drawn(UiMode::Rect);
    GameObject* entries = Find("WinCondParent");
    for (int i = 0; i < entries->childCount(); ++i)
      boxes.emplace_back("win condition " + std::to_string(i), rects.at(entries->GetChild(i)->index()));
    ASSERT_EQ(entries->childCount(), 3) << "one entry a goal";
    ASSERT_GE(boxes.size(), 8u);
    const Box board = BoardBox();
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_TRUE(boxes[i].second.Inside({0, 0}, size)) << boxes[i].first << " " << boxes[i].second;
      for (size_t j = i + 1; j < boxes.size(); ++j)
        EXPECT_FALSE(boxes[i].second.Overlaps(boxes[j].second))
            << boxes[i].first << " and " << boxes[j].first;
      if (wide) {
        EXPECT_FALSE(boxes[i].second.Overlaps(board)) << boxes[i].first << " on the board " << board;
      }
    }
  };
  for (const glm::vec2 size : kTall) check(size, false);
  for (const glm::vec2 size : kWide) check(size, true);
}

TEST_F(LayoutTest, TheGuidesCaptionAndTheGoalsKeepOffTheBoardsRows) {
  LaunchWithTheGuide();
  PlayLevel();
  for (const glm::vec2 size : {kTall[0], kTall[1], kTall[2], kTall[3], kWide[0], kWide[1], kWide[2]}) {
    SCOPED_TRACE(::testing::Message() << size.x << "x" << size.y);
    Resize(size);
    const Box board = BoardBox();
    GameObject* caption = Find("GuideCaption");
    ASSERT_NE(caption, nullptr) << "the guide plays";
    std::vector<std::pair<std::string, Box>> boxes = {{"caption", Drawn(UiMode::Rect).at(caption->index())}};
    GameObject* goals = Find("WinCondParent");
    ASSERT_GT(goals->childCount(), 0);
    for (int i = 0; i < goals->childCount(); ++i)
      boxes.emplace_back("goal " + std::to_string(i), Drawn(UiMode::Rect).at(goals->GetChild(i)->index()));
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_TRUE(boxes[i].second.Inside({0, 0}, size)) << boxes[i].first << " " << boxes[i].second;
      EXPECT_FALSE(boxes[i].second.Overlaps(board))
          << boxes[i].first << " " << boxes[i].second << " on " << board;
      for (size_t j = i + 1; j < boxes.size(); ++j)
        EXPECT_FALSE(boxes[i].second.Overlaps(boxes[j].second))
            << boxes[i].first << " " << boxes[i].second << " and " << boxes[j].first << " "
            << boxes[j].second;
    }
  }
}

TEST_F(LayoutTest, TheWordPausedKeepsOffTheBoard) {
  PlayLevel();
  Cmd({{"cmd", "tap"}, {"name", "PauseButton"}});
  for (const glm::vec2 size : kWide) {
    SCOPED_TRACE(::testing::Message() << size.x << "x" << size.y);
    Resize(size);
    GameObject* title = Find("Title", Find("PausePanel"));
    ASSERT_NE(title, nullptr);
    const Box ink = Ink(title);
    ASSERT_FALSE(ink.empty());
    EXPECT_TRUE(ink.Inside({0, 0}, size)) << ink;
    const Box board = BoardBox();
    EXPECT_FALSE(ink.Overlaps(board)) << ink << " on the board " << board;
  }
}

TEST_F(LayoutTest, OnlyAShortWideScreenAsksForThePhoneUpright) {
  PlayLevel();
  struct Case {
    glm::vec2 size;
    float pixelsPerPoint;
    bool asks;
  };
  const Case cases[] = {
      {{844, 390}, 1.0f, true},     // a phone held sideways
      {{2532, 1170}, 3.0f, true},   // the same phone's own pixels
      {{1000, 499}, 1.0f, true},    // just under the height
      {{1000, 500}, 1.0f, false},   // at it
      {{1280, 720}, 1.0f, false},   // a laptop's window
      {{1920, 1080}, 2.0f, false},  // 960 x 540 points
      {{390, 844}, 1.0f, false},    // upright
      {{560, 480}, 1.0f, false},    // short but not wide
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size.x << "x" << c.size.y << " at " << c.pixelsPerPoint);
    GameWorld().pixelsPerPoint = c.pixelsPerPoint;
    Resize(c.size);
    GameObject* hint = Find("UprightHint");
    EXPECT_EQ(hint != nullptr, c.asks);
    if (hint) {
      EXPECT_EQ(hint->GetComponent<Label>()->text, "Turn your phone upright for a bigger board");
      EXPECT_FALSE(Ink(hint).Overlaps(BoardBox())) << "it keeps off the board";
    }
  }
}

TEST_F(LayoutTest, AWideWindowFramesTheBoardToItsHeight) {
  // A wide window has no HUD above or below the board: the board fills the height (the
  // shorter side) but a thin margin, in the middle, at every angle of the orbit, and is drawn
  // larger than a tall framing would draw it there.
  PlayLevel();
  GameObject* cam = Camera::Main(GameWorld())->gameObject();
  for (const glm::vec2 size : kWide) {
    SCOPED_TRACE(::testing::Message() << size.x << "x" << size.y);
    Resize(size);
    const Box wide = BoardBox();
    EXPECT_TRUE(wide.Inside({0, 0.01f * size.y}, {size.x, 0.99f * size.y})) << wide;
    EXPECT_GE(wide.max.y - wide.min.y, 0.94f * size.y) << wide;
    EXPECT_NEAR(wide.centre().y, 0.5f * size.y, 0.01f * size.y) << wide;
    for (const float turn : {11.25f, 22.5f, 33.75f}) {
      cam->RotateAround({0, 0, 0}, {0, 1, 0}, turn);
      EXPECT_TRUE(BoardBox().Inside({0, 0}, size)) << "turned by " << turn << ": " << BoardBox();
      cam->RotateAround({0, 0, 0}, {0, 1, 0}, -turn);
    }
    Resize({size.y * 0.75f, size.y});  // a tall window of the same height
    const Box tall = BoardBox();
    EXPECT_GE(wide.max.y - wide.min.y, 1.15f * (tall.max.y - tall.min.y)) << "pieces larger than in portrait";
  }
}

class ScreenLayoutTest : public LayoutTest {
 protected:
  /// A screen as the player meets it, with the part of the scene that holds it.
  struct Screen {
    const char* name;
    const char* root;
    std::function<void()> open;
  };
  std::vector<Screen> Screens() {
    return {
        {"home", "HomeScreen", [] {}},
        {"level select", "LevelsScreen",
         [this] {
           Cmd({{"cmd", "tap"}, {"name", "PlayButton"}});
         }},
        {"records", "RecordScreen",
         [this] {
           Cmd({{"cmd", "tap"}, {"name", "RecordsButton"}});
           FillRecords();
         }},
        {"level in play", "Hud", [this] { PlayLevel(); }},
        {"paused", "PausePanel",
         [this] {
           PlayLevel();
           Cmd({{"cmd", "tap"}, {"name", "PauseButton"}});
         }},
        // The guide's caption over the HUD: the whole UI is checked together.
        {"first-level guide", "Canvas",
         [this] {
           LaunchWithTheGuide();
           PlayLevel();
           ASSERT_EQ(State()["screens"]["Guide"], true);
         }},
        {"level cleared", "GameoverScreen",
         [this] {
           PlayLevel();
           rules::MatchProbe(Rules()).WinLevel();
           Controller().Present();
           Advance(1.5);
         }},
        {"level failed", "GameoverScreen",
         [this] {
           PlayLevel();
           rules::MatchProbe(Rules()).LoseLevel();
           Controller().Present();
           Advance(1.5);
         }},
    };
  }
  struct Part {
    std::string name;
    Box box;
    GameObject* object;
  };
  /// Every text drawn under `root` (by its ink) and every button (by its rectangle).
  void Gather(GameObject* root, std::vector<Part>& texts, std::vector<Part>& buttons) {
    const auto glyphs = Drawn(UiMode::Glyph);
    std::function<void(GameObject*, const std::string&)> walk = [&](GameObject* o, const std::string& path) {
      if (!o->activeInHierarchy()) return;
      const std::string here = path + "/" + o->name;
      if (auto* b = o->GetComponent<Button>(); b && o->GetComponent<RectTransform>()) {
        const ScreenRect r = ScreenRectOf(*o);
        Box box;
        box.Add(r.min);
        box.Add(r.max);
        buttons.push_back({here, box, o});
      }
      if (auto it = glyphs.find(o->index()); it != glyphs.end()) texts.push_back({here, it->second, o});
      for (int i = 0; i < o->childCount(); ++i) walk(o->GetChild(i), here);
    };
    walk(root, "");
  }
  /// The pixel size each text under `root` is drawn at, by its path.
  std::map<std::string, float> TextSizes(GameObject* root) {
    std::vector<Part> texts, buttons;
    Gather(root, texts, buttons);
    std::map<std::string, float> sizes;
    for (const Part& t : texts) {
      const ScreenRect r = ScreenRectOf(*t.object);
      sizes[t.name] = render::LayOutLabelText(*font_, *t.object->GetComponent<Label>(), r.max - r.min,
                                              UiScale(GameWorld()))
                          .size;
    }
    return sizes;
  }
  std::map<std::string, glm::vec2> ButtonSizes(GameObject* root) {
    std::vector<Part> texts, buttons;
    Gather(root, texts, buttons);
    std::map<std::string, glm::vec2> sizes;
    for (const Part& b : buttons) sizes[b.name] = b.box.max - b.box.min;
    return sizes;
  }
  static bool IsUnder(const GameObject* o, const GameObject* ancestor) {
    for (; o; o = o->parent())
      if (o == ancestor) return true;
    return false;
  }
  /// Records in every row, as wide as they come.
  void FillRecords() {
    for (int i = 1; i <= 10; ++i) {
      GameObject* row = Find("Row" + std::to_string(i));
      ASSERT_NE(row, nullptr);
      const std::pair<const char*, std::string> cells[] = {
          {"Rank", std::to_string(i) + "."}, {"Score", "8888888"}, {"Moves", "888"}, {"Time", "88:88"}};
      for (const auto& [cell, text] : cells) Find(cell, row)->GetComponent<Label>()->text = text;
    }
  }
};

TEST_F(ScreenLayoutTest, EveryScreenKeepsItsTextsAndButtonsOnScreenApartAndLargeEnough) {
  for (const Screen& screen : Screens()) {
    SCOPED_TRACE(screen.name);
    Cmd({{"cmd", "new"}});
    Frames(2);
    screen.open();
    std::vector<glm::vec2> sizes(std::begin(kTall), std::end(kTall));
    sizes.insert(sizes.end(), std::begin(kWide), std::end(kWide));
    for (const glm::vec2 size : sizes) {
      SCOPED_TRACE(::testing::Message() << size.x << "x" << size.y);
      Resize(size);
      GameObject* root = Find(screen.root);
      ASSERT_NE(root, nullptr);
      std::vector<Part> texts, buttons;
      Gather(root, texts, buttons);
      ASSERT_GE(texts.size(), 2u);
      for (const Part& p : texts) EXPECT_TRUE(p.box.Inside({0, 0}, size)) << p.name << " " << p.box;
      for (const Part& p : buttons) {
        EXPECT_TRUE(p.box.Inside({0, 0}, size)) << p.name << " " << p.box;
        // A fingertip's worth on a phone.
        EXPECT_GE(p.box.max.x - p.box.min.x, 44.0f) << p.name;
        EXPECT_GE(p.box.max.y - p.box.min.y, 44.0f) << p.name;
      }
      for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j)
          EXPECT_FALSE(texts[i].box.Overlaps(texts[j].box)) << texts[i].name << " and " << texts[j].name;
      for (size_t i = 0; i < buttons.size(); ++i)
        for (size_t j = i + 1; j < buttons.size(); ++j)
          EXPECT_FALSE(buttons[i].box.Overlaps(buttons[j].box))
              << buttons[i].name << " and " << buttons[j].name;
      for (const Part& t : texts)
        for (const Part& b : buttons)
          if (IsUnder(t.object, b.object))
            EXPECT_TRUE(t.box.Inside(b.box.min, b.box.max)) << t.name << " " << t.box << " in " << b.box;
          else
            EXPECT_FALSE(t.box.Overlaps(b.box)) << t.name << " on " << b.name;
      // Readable: no text smaller than 11 pixels (a phone's smallest comfortable size).
      for (const auto& [name, px] : TextSizes(root)) EXPECT_GE(px, 11.0f) << name;
    }
  }
}

TEST_F(ScreenLayoutTest, AWideWindowShowsEachScreenAtLeastAsLargeAsTheSameScreenHeldUpright) {
  // The same device turned: its texts and buttons keep at least their upright size, and the
  // screen stands in the middle. (Phones and 16:9 screens: turned, a squat window near the
  // wide layout's threshold stretches its tall layout sideways, which no device held upright
  // does.)
  for (const Screen& screen : Screens()) {
    SCOPED_TRACE(screen.name);
    Cmd({{"cmd", "new"}});
    Frames(2);
    screen.open();
    for (const glm::vec2 size : {kWide[0], kWide[1], kWide[2]}) {
      SCOPED_TRACE(::testing::Message() << size.x << "x" << size.y);
      Resize({size.y, size.x});
      GameObject* root = Find(screen.root);
      ASSERT_NE(root, nullptr);
      const auto uprightTexts = TextSizes(root);
      const auto uprightButtons = ButtonSizes(root);
      Resize(size);
      auto wideTexts = TextSizes(root);
      // The one text only a short wide screen has: it asks for the phone upright.
      std::erase_if(wideTexts, [](const auto& text) { return text.first.ends_with("/UprightHint"); });
      const auto wideButtons = ButtonSizes(root);
      ASSERT_EQ(wideTexts.size(), uprightTexts.size());
      ASSERT_EQ(wideButtons.size(), uprightButtons.size());
      for (const auto& [name, px] : uprightTexts) EXPECT_GE(wideTexts.at(name), 0.98f * px) << name;
      for (const auto& [name, box] : uprightButtons) {
        EXPECT_GE(wideButtons.at(name).x, 0.98f * box.x) << name;
        EXPECT_GE(wideButtons.at(name).y, 0.98f * box.y) << name;
      }
      if (GameObject* column = Find("Column", root)) {
        const ScreenRect r = ScreenRectOf(*column);
        EXPECT_NEAR((r.min.x + r.max.x) * 0.5f, size.x * 0.5f, 1.0f) << "centred";
        EXPECT_LE(r.max.x - r.min.x, size.x) << "inside";
      }
    }
  }
}

}  // namespace
}  // namespace spindle::testing
