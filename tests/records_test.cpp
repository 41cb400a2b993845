// The high-score table: the settings-store keys, the records screen, and results
// entered by a game that ends before that screen was ever shown.
#include <array>
#include <map>

#include "game/play/progress.h"
#include "game/view/records_screen.h"
#include "tests/driver_fixture.h"
#include "tests/rules_fixture.h"

namespace spindle::testing {
namespace {

struct Result {
  int score, moves, time;
};

void Store(ISettingsStore& store, const std::vector<Result>& places) {
  for (size_t i = 0; i < places.size(); ++i) {
    const std::string k = std::to_string(i + 1);
    store.SetInt("HighScore" + k, places[i].score);
    store.SetInt("HighMove" + k, places[i].moves);
    store.SetInt("HighTime" + k, places[i].time);
  }
}

TEST(HighScoresTable, SavesAndLoadsThirtyKeysByPlace) {
  MemorySettingsStore store;
  play::HighScores table;
  for (size_t i = 0; i < 10; ++i) {
    table.scores[i] = 100 - static_cast<int>(i);
    table.moves[i] = static_cast<int>(i) + 1;
    table.times[i] = 300 + static_cast<int>(i);
  }
  table.Save(store);
  EXPECT_EQ(store.saves, 1);
  EXPECT_EQ(store.All().size(), 30u);
  EXPECT_EQ(store.GetInt("HighScore1", -1), 100);
  EXPECT_EQ(store.GetInt("HighMove10", -1), 10);
  EXPECT_EQ(store.GetInt("HighTime10", -1), 309);

  play::HighScores read;
  EXPECT_EQ(read.scores[0], 0);
  read.Load(store);
  EXPECT_EQ(read.scores[9], 91);
  EXPECT_EQ(read.moves[0], 1);
  EXPECT_EQ(read.times[4], 304);
}

TEST(HighScoresTable, EnsureLoadedReadsTheStoreOnceForEachTable) {
  MemorySettingsStore store;
  store.SetInt("HighScore1", 70);
  play::HighScores table;
  table.EnsureLoaded(store);
  EXPECT_EQ(table.scores[0], 70);
  // Later changes in memory are the game's own; a second call does not undo them.
  table.scores[0] = 90;
  table.EnsureLoaded(store);
  EXPECT_EQ(table.scores[0], 90);
  // A fresh launch's table reads again.
  play::HighScores relaunched;
  relaunched.EnsureLoaded(store);
  EXPECT_EQ(relaunched.scores[0], 70);
}

// A game over enters its result in the table the store holds, whether or not the records
// screen has read it in this run.
class RecordsRulesTest : public RulesTest {};

TEST_F(RecordsRulesTest, AGameOverBeforeTheTableWasReadKeepsTheStoredTable) {
  Store(store, {{500, 10, 320}, {400, 12, 305}});
  UseLevels(json::array({LevelJson()}));
  match().score.points = 450;
  match().score.moves = 7;
  match().score.bonusSeconds = 4;
  play.Perform(rules::CallKind::GameOver);
  EXPECT_EQ(store.GetInt("HighScore1", -1), 500);
  EXPECT_EQ(store.GetInt("HighMove1", -1), 10);
  EXPECT_EQ(store.GetInt("HighScore2", -1), 450);
  EXPECT_EQ(store.GetInt("HighMove2", -1), 7);
  EXPECT_EQ(store.GetInt("HighTime2", -1), 304) << "the countdown's 300 s and the bonus seconds";
  EXPECT_EQ(store.GetInt("HighScore3", -1), 400);
  EXPECT_EQ(store.GetInt("HighTime3", -1), 305);
  EXPECT_EQ(store.GetInt("HighScore4", -1), 0);
  EXPECT_EQ(play.formattedTime, "5m:4s");
  EXPECT_FALSE(play.inputOpen);
}

class RecordsScreenTest : public DriverTest {
 protected:
  void SetUp() override { Launch(json::array({LevelJson()})); }
  ScoreboardManager& Table() {
    // The records screen is the only holder of a scoreboard; it is found even while hidden.
    for (GameObject* r : GameWorld().Roots())
      if (auto* s = r->GetComponentInChildren<ScoreboardManager>(true)) return *s;
    ADD_FAILURE() << "no records screen";
    static ScoreboardManager none;
    return none;
  }
  std::string Rank(size_t i) {
    GameObject* row = Table().scoreText[i]->gameObject()->parent();
    return row->GetChild(0)->GetComponent<Label>()->text;
  }
  struct Row {
    std::string score, moves, time;
    bool operator==(const Row& o) const { return score == o.score && moves == o.moves && time == o.time; }
  };
  Row Shown(size_t i) {
    ScoreboardManager& b = Table();
    return {b.scoreText[i]->text, b.movesText[i]->text, b.timeText[i]->text};
  }
};

TEST_F(RecordsScreenTest, ShowsRanksAndStoredResultsSortedBestFirst) {
  struct Case {
    const char* name;
    std::vector<Result> stored;
    std::vector<Row> shown;  // the first rows; the rest are empty
  };
  const Case cases[] = {
      {"fresh install", {}, {}},
      {"minutes and seconds",
       {{900, 4, 125}, {800, 6, 65}, {700, 9, 600}},
       {{"900", "4", "2m:5s"}, {"800", "6", "1m:5s"}, {"700", "9", "10m:0s"}}},
      {"an empty place among results",
       {{50, 3, 310}, {0, 0, 0}, {80, 7, 320}},
       {{"80", "7", "5m:20s"}, {"50", "3", "5m:10s"}, {"", "", ""}}},
      {"equal scores swap places",
       {{5, 1, 301}, {5, 2, 302}, {7, 3, 303}},
       {{"7", "3", "5m:3s"}, {"5", "2", "5m:2s"}, {"5", "1", "5m:1s"}}},
      {"a zero score with moves and time", {{0, 4, 61}}, {{"", "4", "1m:1s"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Store(GameWorld().settings(), c.stored);
    Cmd({{"cmd", "call"}, {"method", "RecordsButton"}});
    ASSERT_TRUE(State()["screens"]["RecordScreen"].get<bool>());
    for (size_t i = 0; i < 10; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(Rank(i), std::to_string(i + 1) + ".");
      const Row expected = i < c.shown.size() ? c.shown[i] : Row{"", "", ""};
      const Row got = Shown(i);
      EXPECT_EQ(got.score, expected.score);
      EXPECT_EQ(got.moves, expected.moves);
      EXPECT_EQ(got.time, expected.time);
    }
  }
}

TEST_F(RecordsScreenTest, SortingStaysInMemoryUntilTheNextSave) {
  Store(GameWorld().settings(), {{50, 1, 300}, {80, 2, 300}});
  Cmd({{"cmd", "call"}, {"method", "RecordsButton"}});
  EXPECT_EQ(Table().records, &Play().records) << "the screen shows the game's own table";
  EXPECT_EQ(Play().records.scores[0], 80);
  EXPECT_EQ(GameWorld().settings().GetInt("HighScore1", -1), 50);
}

TEST_F(RecordsScreenTest, ConvertTimeRewritesOnlyPlacesWithATime) {
  Store(GameWorld().settings(), {{90, 1, 59}, {80, 2, 0}});
  Cmd({{"cmd", "call"}, {"method", "RecordsButton"}});
  ScoreboardManager& b = Table();
  for (auto& l : b.timeText) l->text = "x";
  b.ConvertTime();
  EXPECT_EQ(b.timeText[0]->text, "0m:59s");
  EXPECT_EQ(b.timeText[1]->text, "x");
}

TEST_F(RecordsScreenTest, AGameEndingBeforeTheRecordsScreenWasShownKeepsTheStoredTable) {
  // The stored table of an earlier run; this run never opens the records screen before its
  // game ends.
  Store(GameWorld().settings(), {{500, 10, 320}, {400, 12, 305}});
  Cmd({{"cmd", "new"}});
  Frames(1);
  Cmd({{"cmd", "set"}, {"field", "currentPoints"}, {"value", 450}});
  Cmd({{"cmd", "set"}, {"field", "moveCount"}, {"value", 7}});
  Play().Perform(rules::CallKind::GameOver);
  Controller().Present();
  EXPECT_TRUE(State()["screens"]["GameoverScreen"].get<bool>());
  EXPECT_EQ(GameWorld().settings().GetInt("HighScore2", -1), 450);

  // And the screen shows all three once it opens.
  Cmd({{"cmd", "call"}, {"method", "RecordsButton"}});
  EXPECT_EQ(Shown(0).score, "500");
  EXPECT_EQ(Shown(1), (Row{"450", "7", "5m:0s"}));
  EXPECT_EQ(Shown(2).score, "400");
}

}  // namespace
}  // namespace spindle::testing
