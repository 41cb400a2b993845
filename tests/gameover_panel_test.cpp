// A win panel shows that game's stars and score and no loss lines, whichever way the player
// left an earlier lost game; a loss shows the lines the documented way: a game left through the
// level list keeps its lines for the next loss, Play again (and Restart) empties them.
#include <functional>
#include <string>
#include <vector>

#include "game/rules/level.h"
#include "game/view/level_select.h"
#include "game/view/screens.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

class GameoverPanelTest : public DriverTest {
 protected:
  /// A fresh install of one level: three reds win it, five moves, stars at 100, 200 and 400.
  void Install() {
    json level = LevelJson({"Red", "Blue", "Green", "Yellow"}, 5, json::array(),
                           json::array({{{"Ball", "Red"}, {"Cell", ""}, {"Need", 3}}}));
    level["Stars"] = {100, 200, 400};
    Launch(json::array({level}));
    Cmd({{"cmd", "tap"}, {"name", "PlayButton"}});
  }
  /// After a level change: the fade is over, the replay's advertisement has closed itself,
  /// and the board takes swipes.
  void WaitForPlay() {
    Advance(5.0);
    ASSERT_TRUE(State()["flags"]["gameState"].get<bool>());
  }
  /// Ends the game on its last move with a line of three: red wins it, cyan loses it.
  void Finish(bool win, int pointsBefore) {
    Cmd({{"cmd", "set"}, {"field", "moveCount"}, {"value", 4}});
    Cmd({{"cmd", "set"}, {"field", "currentPoints"}, {"value", pointsBefore}});
    const std::string c = win ? "Red" : "Cyan";
    LayTags({{{0, 7}, c}, {{0, 0}, c}, {{1, 1}, c}});
    Cmd({{"cmd", "swipe"}, {"row", 1}, {"col", 1}, {"dir", "down"}});
    Advance(2.0);
    ASSERT_TRUE(State()["screens"]["GameoverScreen"].get<bool>());
    ASSERT_EQ(State()["screens"]["wintitle"].get<bool>(), win);
  }
  /// The counts the panel's loss summary shows, one per line.
  std::vector<std::string> LossLines() {
    std::vector<std::string> out;
    const GameObject* stats = Controller().screens->StatsParent.Get();
    for (int i = 0; stats && i < stats->childCount(); ++i)
      if (const Label* l = stats->GetChild(i)->GetComponentInChildren<Label>(true)) out.push_back(l->text);
    return out;
  }
  WinStars& Panel() { return *Controller().screens->GameoverScreen->GetComponent<WinStars>(); }
  /// The panel as a player sees it: on a win its score and stars and no loss summary; on a
  /// loss the summary with these lines.
  void ExpectPanelOf(bool win, const std::vector<std::string>& lossLines) {
    const json st = State();
    const WinStars& panel = Panel();
    const bool summaryShown = Controller().screens->StatsParent->activeInHierarchy();
    if (win) {
      EXPECT_FALSE(summaryShown);
      EXPECT_TRUE(panel.starRow->activeSelf());
      EXPECT_TRUE(panel.scoreText->gameObject()->activeSelf());
      const int points = Rules().score.points;
      EXPECT_EQ(panel.scoreText->text, "SCORE " + std::to_string(points));
      EXPECT_EQ(st["stars"]["winPanel"], StarsEarned(*Rules().CurrentLevel(), points, Rules().MovesLeft()));
      EXPECT_TRUE(st["screens"]["NextLevelButton"].get<bool>());
    } else {
      EXPECT_TRUE(summaryShown);
      EXPECT_EQ(LossLines(), lossLines);
      EXPECT_FALSE(panel.starRow->activeSelf());
      EXPECT_FALSE(panel.scoreText->gameObject()->activeSelf());
      EXPECT_TRUE(st["stars"]["winPanel"].is_null());
      EXPECT_FALSE(st["screens"]["NextLevelButton"].get<bool>());
    }
  }
  /// From the game-over panel through its Levels button into level 1 again.
  void ThroughTheLevelList() {
    Cmd({{"cmd", "tap"}, {"name", "HomeButton"}});
    Cmd({{"cmd", "tap_level"}, {"index", 0}});
  }
  /// Plays a level out of the list, and gives it up by this button of the pause panel.
  void PlayAndGiveUpBy(const char* button) {
    ThroughTheLevelList();
    WaitForPlay();
    Cmd({{"cmd", "tap"}, {"name", "PauseButton"}});
    Cmd({{"cmd", "tap"}, {"name", button}});
  }
};

TEST_F(GameoverPanelTest, EachPanelShowsOnlyTheResultOfItsOwnGame) {
  struct Way {
    const char* how;
    std::function<void()> leave;  // from the game-over panel to the next game's level change
    bool keepsLines;              // an earlier loss's lines are still there at the next loss
  };
  const Way ways[] = {
      {"the panel's Levels button", [&] { ThroughTheLevelList(); }, true},
      {"the panel's Play again",
       [&] {
         Cmd({{"cmd", "tap"}, {"name", "PlayAgain"}});
       },
       false},
      {"the panel's Levels, then a game given up by the pause panel's Levels",
       [&] {
         PlayAndGiveUpBy("LevelsButton");
         Cmd({{"cmd", "tap_level"}, {"index", 0}});
       },
       true},
      {"the panel's Levels, then a game given up by the pause panel's Restart",
       [&] { PlayAndGiveUpBy("RestartButton"); }, false},
  };
  // The first game ends with many points, the next with few: a score or stars left from the
  // first would show.
  for (const Way& way : ways)
    for (bool firstWon : {false, true})
      for (bool nextWon : {true, false}) {
        SCOPED_TRACE(std::string(firstWon ? "won" : "lost") + ", left through " + way.how + ", then " +
                     (nextWon ? "won" : "lost"));
        Install();
        Cmd({{"cmd", "tap_level"}, {"index", 0}});
        WaitForPlay();
        Finish(firstWon, 500);
        ExpectPanelOf(firstWon, {"0/3"});
        way.leave();
        WaitForPlay();
        Finish(nextWon, 0);
        if (!firstWon && way.keepsLines)
          ExpectPanelOf(nextWon, {"0/3", "0/3"});
        else
          ExpectPanelOf(nextWon, {"0/3"});
      }
}

}  // namespace
}  // namespace spindle::testing
