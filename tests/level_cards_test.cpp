// The cards of what a level brings for the first time: which kinds a level brings, what each
// card says, and a card shown once, the level waiting under it until a tap, across a relaunch.
#include "game/view/level_cards.h"

#include "game/levels/level_check.h"
#include "scene/scene_values.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

json Ball(const char* at, const char* cell) {
  return json{{"Coordinates", at},
              {"Type", "Red"},
              {"isEnhanced", false},
              {"Enhanced", {{"isHorizontal", false}}},
              {"Cell", cell}};
}
json Goal(const char* ball, const char* cell, int need) {
  return json{{"Ball", ball}, {"Cell", cell}, {"Need", need}};
}

TEST(LevelCards, ALevelBringsTheKindsOfItsCellsAndGoals) {
  struct Case {
    const char* name;
    json balls, goals;
    int kinds;
  };
  const Case cases[] = {
      {"colours only", json::array(), json::array({Goal("Red", "", 10)}), LevelCards::ColourGoal},
      {"an ice ball on the board", json::array({Ball("3,3", "Glass")}), json::array({Goal("Red", "", 10)}),
       LevelCards::Ice | LevelCards::ColourGoal},
      {"a trap goal", json::array(), json::array({Goal("", "Trap", 2)}), LevelCards::Trap},
      {"a bomb goal and both overlays", json::array({Ball("3,3", "Glass"), Ball("4,4", "Trap")}),
       json::array({Goal("ColorBomb", "", 2)}), LevelCards::Ice | LevelCards::Trap | LevelCards::BombGoal},
      {"a goal that needs nothing", json::array(), json::array({Goal("ColorBomb", "", 0)}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LevelFileReading read =
        ReadLevelFile(json::array({LevelJson({"Red", "Blue"}, 10, c.balls, c.goals)}).dump(),
                      BoardShape{scene::kRows, scene::kTowers});
    ASSERT_TRUE(read.levels && read.levels->size() == 1u);
    EXPECT_EQ(LevelCards::KindsOf(read.levels->front()), c.kinds);
  }
}

TEST(LevelCards, EachCardSaysWhatToDo) {
  struct Case {
    LevelCards::Kind kind;
    int bombs;
    const char* text;
  };
  const Case cases[] = {
      {LevelCards::Ice, 0, "Pop the bubbles: clear the piece inside"},
      {LevelCards::Trap, 0, "Free the caged pieces: make a line through them"},
      {LevelCards::BombGoal, 2, "Use 2 colour bombs"},
      {LevelCards::BombGoal, 1, "Use 1 colour bomb"},
      {LevelCards::ColourGoal, 0, "Clear 5 red pieces"},
      {LevelCards::ColourGoal, 2, "Clear 5 red pieces"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Level level;
    level.WinConditions.push_back({"Red", "", 5, 0});
    if (c.bombs) level.WinConditions.push_back({"ColorBomb", "", c.bombs, 0});
    EXPECT_EQ(LevelCards::TextOf(c.kind, level), c.text);
  }
  // Every colour goal of the level, in its order, with the other goals left out.
  Level several;
  several.WinConditions = {{"Red", "", 80, 0}, {"", "Glass", 4, 0}, {"Blue", "", 80, 0}, {"Green", "", 0, 0}};
  EXPECT_EQ(LevelCards::TextOf(LevelCards::ColourGoal, several), "Clear 80 red and 80 blue pieces");
  several.WinConditions.push_back({"Yellow", "", 3, 0});
  EXPECT_EQ(LevelCards::TextOf(LevelCards::ColourGoal, several), "Clear 80 red, 80 blue and 3 yellow pieces");
  Level one;
  one.WinConditions = {{"Purple", "", 1, 0}};
  EXPECT_EQ(LevelCards::TextOf(LevelCards::ColourGoal, one), "Clear 1 purple piece");
}

class LevelCardsTest : public DriverTest {
 protected:
  void SetUp() override {
    Launch(json::array({LevelJson({"Red", "Blue", "Green", "Yellow"}, 20, json::array({Ball("3,3", "Glass")}),
                                  json::array({Goal("", "Glass", 1), Goal("ColorBomb", "", 2)}))}));
    Relaunch();
  }
  void Relaunch() {
    Cmd({{"cmd", "new"}, {"guide", true}});
    Frames(1);
  }
  void StartLevel() {
    Cmd({{"cmd", "tap"}, {"name", "PlayButton"}});
    Cmd({{"cmd", "tap_level"}, {"index", 0}});
    Advance(2.1);  // the fade lifts
  }
  LevelCards& Cards() { return *Controller().GetComponent<LevelCards>(); }
  bool CardShown() { return State()["screens"]["LevelCard"].get<bool>(); }
  bool InputOpen() { return State()["flags"]["gameState"].get<bool>(); }
};

TEST_F(LevelCardsTest, EachCardShowsOnceTheLevelWaitingUnderItAndNotAgainAfterARelaunch) {
  StartLevel();
  ASSERT_TRUE(CardShown());
  EXPECT_EQ(Cards().text->text, "Pop the bubbles: clear the piece inside");
  Advance(5.0);
  EXPECT_TRUE(CardShown()) << "it waits for a tap";
  EXPECT_FALSE(InputOpen()) << "and so does the level";
  Cmd({{"cmd", "tap"}, {"name", "LevelCard"}});
  ASSERT_TRUE(CardShown()) << "the level's second new kind";
  EXPECT_EQ(Cards().text->text, "Use 2 colour bombs");
  Cmd({{"cmd", "tap"}, {"name", "LevelCard"}});
  EXPECT_FALSE(CardShown());
  Advance(2.0);  // the rest of the start, as without cards
  EXPECT_TRUE(InputOpen()) << "the level begins";
  EXPECT_EQ(State()["settings"][LevelCards::kSeenKey], LevelCards::Ice | LevelCards::BombGoal);

  // Played again, and after a relaunch on the same settings: no card.
  for (const bool relaunch : {false, true}) {
    SCOPED_TRACE(relaunch ? "after a relaunch" : "played again");
    if (relaunch) {
      Relaunch();
      StartLevel();
    } else {
      Cmd({{"cmd", "call"}, {"method", "ShowFade"}});
      Advance(2.1);
    }
    EXPECT_FALSE(CardShown());
    Advance(2.0);
    EXPECT_TRUE(InputOpen());
  }
}

// On a fresh install's first level the colour goal's card comes first; the guide shows how after it.
TEST_F(DriverTest, TheFirstLevelsColourGoalCardComesBeforeTheGuide) {
  Launch(json::array({LevelJson({"Red", "Blue", "Green", "Yellow"}, 20, json::array(),
                                json::array({Goal("Red", "", 55)}))}));
  Cmd({{"cmd", "new"}, {"guide", true}});
  Frames(1);
  Cmd({{"cmd", "tap"}, {"name", "PlayButton"}});
  Cmd({{"cmd", "tap_level"}, {"index", 0}});
  Advance(2.1);
  ASSERT_EQ(State()["screens"]["LevelCard"], true);
  EXPECT_EQ(Controller().GetComponent<LevelCards>()->text->text, "Clear 55 red pieces");
  Advance(3.0);
  EXPECT_EQ(State()["screens"]["Guide"], false) << "the guide waits under the card";
  Cmd({{"cmd", "tap"}, {"name", "LevelCard"}});
  Advance(2.5);
  EXPECT_EQ(State()["screens"]["LevelCard"], false);
  EXPECT_EQ(State()["screens"]["Guide"], true);
  EXPECT_EQ(State()["settings"][LevelCards::kSeenKey], LevelCards::ColourGoal);
}

}  // namespace
}  // namespace spindle::testing
