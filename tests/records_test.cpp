// The high-score table: the settings-store keys, the records screen, and results
// entered by a game that ends before that screen was ever shown.
#include <array>
#include <map>

#include "game/board/swipe_match.h"
#include "game/records/game_data.h"
#include "game/records/scoreboard_manager.h"
#include "tests/driver_fixture.h"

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

TEST(GameDataTest, SavesAndLoadsThirtyKeysByPlace) {
  GameData::Reset();
  MemorySettingsStore store;
  for (int i = 0; i < 10; ++i) {
    GameData::highScores[static_cast<size_t>(i)] = 100 - i;
    GameData::highMoves[static_cast<size_t>(i)] = i + 1;
    GameData::highTimes[static_cast<size_t>(i)] = 300 + i;
  }
  GameData::SaveHighScores(store);
  EXPECT_EQ(store.saves, 1);
  EXPECT_EQ(store.All().size(), 30u);
  EXPECT_EQ(store.GetInt("HighScore1", -1), 100);
  EXPECT_EQ(store.GetInt("HighMove10", -1), 10);
  EXPECT_EQ(store.GetInt("HighTime10", -1), 309);

  GameData::Reset();
  EXPECT_EQ(GameData::highScores[0], 0);
  GameData::LoadHighScores(store);
  EXPECT_EQ(GameData::highScores[9], 91);
  EXPECT_EQ(GameData::highMoves[0], 1);
  EXPECT_EQ(GameData::highTimes[4], 304);
  GameData::Reset();
}

TEST(GameDataTest, EnsureLoadedReadsTheStoreOncePerRun) {
  GameData::Reset();
  MemorySettingsStore store;
  store.SetInt("HighScore1", 70);
  GameData::EnsureLoaded(store);
  EXPECT_EQ(GameData::highScores[0], 70);
  // Later changes in memory are the run's own; a second call does not undo them.
  GameData::highScores[0] = 90;
  GameData::EnsureLoaded(store);
  EXPECT_EQ(GameData::highScores[0], 90);
  // A fresh launch reads again.
  GameData::Reset();
  GameData::EnsureLoaded(store);
  EXPECT_EQ(GameData::highScores[0], 70);
  GameData::Reset();
}

class RecordsScreenTest : public DriverTest {
 protected:
  void SetUp() override { Launch(json::array({LevelJson()})); }
  ScoreboardManager& Board10() {
    // The records screen is the only holder of a scoreboard; it is found even while hidden.
    for (GameObject* r : GameWorld().Roots())
      if (auto* s = r->GetComponentInChildren<ScoreboardManager>(true)) return *s;
    ADD_FAILURE() << "no records screen";
    static ScoreboardManager none;
    return none;
  }
  std::string Rank(size_t i) {
    GameObject* row = Board10().scoreText[i]->gameObject()->parent();
    return row->GetChild(0)->GetComponent<Label>()->text;
  }
  struct Row {
    std::string score, moves, time;
    bool operator==(const Row& o) const { return score == o.score && moves == o.moves && time == o.time; }
  };
  Row Shown(size_t i) {
    ScoreboardManager& b = Board10();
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
  EXPECT_EQ(GameData::highScores[0], 80);
  EXPECT_EQ(GameWorld().settings().GetInt("HighScore1", -1), 50);
}

TEST_F(RecordsScreenTest, ConvertTimeRewritesOnlyPlacesWithATime) {
  Store(GameWorld().settings(), {{90, 1, 59}, {80, 2, 0}});
  Cmd({{"cmd", "call"}, {"method", "RecordsButton"}});
  ScoreboardManager& b = Board10();
  for (auto& l : b.timeText) l->text = "x";
  b.ConvertTime();
  EXPECT_EQ(b.timeText[0]->text, "0m:59s");
  EXPECT_EQ(b.timeText[1]->text, "x");
}

TEST_F(RecordsScreenTest, AGameEndingBeforeTheRecordsScreenWasShownKeepsTheStoredTable) {
  // The stored table of an earlier run; this run never opens the records screen.
  Store(GameWorld().settings(), {{500, 10, 320}, {400, 12, 305}});
  Cmd({{"cmd", "new"}});
  Frames(1);
  Cmd({{"cmd", "set"}, {"field", "currentPoints"}, {"value", 450}});
  Cmd({{"cmd", "set"}, {"field", "moveCount"}, {"value", 7}});
  Board().Gameover();
  const ISettingsStore& s = GameWorld().settings();
  EXPECT_EQ(s.GetInt("HighScore1", -1), 500);
  EXPECT_EQ(s.GetInt("HighMove1", -1), 10);
  EXPECT_EQ(s.GetInt("HighScore2", -1), 450);
  EXPECT_EQ(s.GetInt("HighMove2", -1), 7);
  EXPECT_EQ(s.GetInt("HighTime2", -1), 300);
  EXPECT_EQ(s.GetInt("HighScore3", -1), 400);
  EXPECT_EQ(s.GetInt("HighTime3", -1), 305);
  EXPECT_EQ(s.GetInt("HighScore4", -1), 0);

  // And the screen shows all three once it opens.
  Cmd({{"cmd", "call"}, {"method", "RecordsButton"}});
  EXPECT_EQ(Shown(0).score, "500");
  EXPECT_EQ(Shown(1).score, "450");
  EXPECT_EQ(Shown(2).score, "400");
}

}  // namespace
}  // namespace spindle::testing
