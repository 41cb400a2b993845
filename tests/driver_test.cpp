// The driver protocol and the board it builds.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/view/hud.h"
#include "game/view/interstitial.h"
#include "game/view/screens.h"
#include "hosts/common/game_runner.h"
#include "platform/components.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

class DriverProtocolTest : public DriverTest {};

TEST_F(DriverProtocolTest, CreateNewGridBuildsEightTowersOfElevenInRowOrder) {
  Launch(json::array({LevelJson(), LevelJson()}));
  EXPECT_TRUE(Has(Log(), "Number of levels: 2"));
  Cmd({{"cmd", "call"}, {"method", "CreateNewGrid"}});
  Advance(1.1);
  json st = State();
  ASSERT_EQ(st["towers"].size(), 8u);
  for (size_t c = 0; c < 8; ++c) {
    const json& tower = st["towers"][c];
    ASSERT_EQ(tower.size(), 11u) << "tower " << c;
    for (size_t r = 0; r < 11; ++r) {
      EXPECT_EQ(tower[r]["row"], static_cast<int>(r));
      EXPECT_EQ(tower[r]["col"], static_cast<int>(c));
      EXPECT_NEAR(tower[r]["local"][0].get<float>(), -0.5f, 1e-5f);
      EXPECT_NEAR(tower[r]["local"][2].get<float>(), 0.0f, 1e-5f);
    }
  }
  EXPECT_TRUE(Has(Log(), "Inside create new grid"));
  EXPECT_FALSE(st["flags"]["inProcess"].get<bool>());
}

TEST_F(DriverProtocolTest, NewBoardIsBuiltAboveItsSlots) {
  // Before the drop every sphere of row r stands at 1.2 + 0.2 r in its tower; the drop of
  // 11 rows lands it on the slot -1 + 0.2 r.
  Launch(json::array({LevelJson()}));
  Cmd({{"cmd", "call"}, {"method", "CreateNewGrid"}});
  Advance(1.0);
  json st = State();
  ASSERT_EQ(st["towers"][3].size(), 11u);
  for (int r = 0; r < 11; ++r)
    EXPECT_NEAR(st["towers"][3][static_cast<size_t>(r)]["local"][1].get<float>(), 1.2f + 0.2f * r, 1e-4f);
}

TEST_F(DriverProtocolTest, TwoBuildsInARowLeaveOneBoard) {
  Launch(json::array({LevelJson()}));
  for (int i = 0; i < 2; ++i) {
    Cmd({{"cmd", "call"}, {"method", "ClearGrid"}});
    Cmd({{"cmd", "call"}, {"method", "CreateNewGrid"}});
    Advance(1.1);
  }
  const json st = State();
  for (const json& tower : st["towers"]) EXPECT_EQ(tower.size(), 11u);
  EXPECT_EQ(Rules().newColumns().size(), 8u);
}

TEST_F(DriverProtocolTest, BadLevelFilesGiveOneErrorLineAndNoLevels) {
  struct Case {
    const char* name;
    std::optional<std::string> text;  // nullopt: no file at all
    std::string expectedStart;
  };
  const Case cases[] = {
      {"missing", std::nullopt, "JSON file not found in Resources"},
      {"syntax", std::string("[{\"LevelNumber\": 1,,}]"),
       "Level file \"LevelsData\" could not be read: line 1, column 20"},
      {"second line", std::string("[\n  {\"MaxMoves\": }\n]"),
       "Level file \"LevelsData\" could not be read: line 2, column 16"},
      {"not a list", std::string("{\"MaxMoves\": 10}"),
       "Level file \"LevelsData\" could not be read: it holds an object, not a list of levels"},
      {"too large for a double", std::string("[{\"MaxMoves\": 1e400}]"),
       "Level file \"LevelsData\" could not be read: line 1, column 19: number overflow"},
      {"text after the list", std::string("[] []"),
       "Level file \"LevelsData\" could not be read: line 1, column 4"},
      {"larger than a level file may be", "[]" + std::string(kLevelFileMaxBytes - 1, ' '),
       "JSON file not found in Resources"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessOptions o;
    o.levelsFile = c.text ? dir.Write("levels.json", *c.text) : dir.File("absent.json");
    driver = std::make_unique<Driver>(o);
    Frames(1);
    json lines = json::array();
    const json all = Cmd({{"cmd", "log"}})["lines"];
    for (const json& l : all)
      if (l["level"] == "error") lines.push_back(l);
    ASSERT_EQ(lines.size(), 1u) << all.dump();
    EXPECT_EQ(lines[0]["level"], "error");
    EXPECT_EQ(lines[0]["text"].get<std::string>().rfind(c.expectedStart, 0), 0u) << lines[0]["text"];
    // The game goes on without levels: a board can still be asked for and nothing crashes.
    Cmd({{"cmd", "call"}, {"method", "CreateNewGrid"}});
    Advance(2.5);
    EXPECT_TRUE(State()["maxMoves"].is_null());
  }
}

TEST_F(DriverProtocolTest, EmptyLevelArrayLogsZeroLevelsOnly) {
  Launch(json::array());
  const auto lines = Log();
  EXPECT_TRUE(Has(lines, "Number of levels: 0"));
  for (const auto& l : lines) EXPECT_EQ(l.rfind("First Level", 0), std::string::npos) << l;
}

TEST_F(DriverProtocolTest, FirstLevelLinesNameNumberAndColours) {
  json level = LevelJson({"Red", "Blue"});
  level["LevelNumber"] = 42;
  Launch(json::array({level}));
  const auto lines = Log();
  EXPECT_TRUE(Has(lines, "First Level Number: 42"));
  EXPECT_TRUE(Has(lines, "First Level Colors: Red, Blue"));
}

TEST_F(DriverProtocolTest, MalformedAndUnknownCommandsAnswerErrorsAndTheDriverGoesOn) {
  Launch(json::array({LevelJson()}));
  const std::string bad[] = {"not json",
                             "[1,2]",
                             "{\"cmd\": 3}",
                             "{\"cmd\":\"bogus\"}",
                             "{\"cmd\":\"advance\"}",
                             "{\"cmd\":\"advance\",\"frames\":-1}",
                             "{\"cmd\":\"key\",\"key\":\"Q\"}",
                             "{\"cmd\":\"tap\",\"name\":\"NoSuchButton\"}",
                             "{\"cmd\":\"swipe\",\"row\":0,\"col\":0,\"dir\":\"left\"}",
                             "{\"cmd\":\"set\",\"field\":\"nope\",\"value\":1}",
                             "{\"cmd\":\"call\",\"method\":\"Nope\"}"};
  for (const std::string& line : bad) {
    json a = json::parse(driver->Handle(line));
    EXPECT_TRUE(a.contains("error")) << line << " -> " << a.dump();
  }
  EXPECT_EQ(json::parse(driver->Handle("{\"cmd\":\"advance\",\"frames\":2}"))["frame"], 3);
}

TEST_F(DriverProtocolTest, AdvanceCountsFramesAndTime) {
  Launch(json::array({LevelJson()}));
  const double t0 = State()["time"].get<double>();
  json a = Advance(0.5);
  EXPECT_EQ(a["frame"], 31);
  EXPECT_NEAR(a["time"].get<double>() - t0, 0.5, 1e-6);
  a = Frames(3);
  EXPECT_EQ(a["frame"], 34);
}

TEST_F(DriverProtocolTest, SettingsPersistAcrossNewLikeRelaunches) {
  const std::string settings = dir.File("settings.json");
  Launch(json::array({LevelJson()}));
  Cmd({{"cmd", "new"}, {"settings", settings}});
  GameWorld().settings().SetInt("LevelState_0", 2);
  GameWorld().settings().Save();
  Cmd({{"cmd", "new"}, {"settings", settings}});
  EXPECT_EQ(State()["settings"]["LevelState_0"], 2);
}

TEST_F(DriverProtocolTest, SameSeedSameBoard) {
  auto board = [&](uint64_t seed) {
    Launch(json::array({LevelJson()}), seed);
    BuildBoard();
    std::string tags;
    const json st = State();
    for (const json& tower : st["towers"])
      for (const json& s : tower) tags += s["tag"].get<std::string>() + ",";
    return tags;
  };
  EXPECT_EQ(board(11), board(11));
}

TEST_F(DriverProtocolTest, PressAndReleaseReachTheButtonsAsATouchDoes) {
  Launch(json::array({LevelJson()}));
  const json play = Cmd({{"cmd", "locate"}, {"name", "PlayButton"}});
  const double x = play["center"][0].get<double>(), y = play["center"][1].get<double>();
  struct Case {
    const char* name;
    double releaseX, releaseY;
    bool opens;
  };
  const Case cases[] = {
      {"released on the button", x, y, true},
      {"slid off the button", x, y + 2000.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Launch(json::array({LevelJson()}));
    Cmd({{"cmd", "press"}, {"x", x}, {"y", y}});
    EXPECT_FALSE(State()["screens"]["LevelsScreen"].get<bool>()) << "a press alone clicks nothing";
    Cmd({{"cmd", "release"}, {"x", c.releaseX}, {"y", c.releaseY}});
    EXPECT_EQ(State()["screens"]["LevelsScreen"].get<bool>(), c.opens);
  }
}

bool Logged(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

/// The debug keys (Up checks the towers' order, Space sweeps duplicates, T redraws the goals'
/// counts, H shows an advertisement) are the driver's: a game launched as the player's window
/// and page launch it takes none of them.
class DebugKeysTest : public ::testing::Test {
 protected:
  static constexpr float kDt = 1.0f / 60.0f;
  /// The first level in play, input open, in the driver's game or in a runner on the options
  /// the player's hosts leave as they are.
  void Launch(bool driverGame) {
    const std::string levels = json::array({LevelJson({"Red", "Blue", "Green", "Yellow"}, 20, json::array(),
                                                      json::array({{{"Ball", "Red"}, {"Need", 30}}}))})
                                   .dump();
    if (driverGame) {
      HeadlessOptions o;
      o.seed = 7;
      o.levelsText = levels;
      runner.reset();
      driver = std::make_unique<Driver>(o);
      game = &driver->game();
    } else {
      auto resources = std::make_shared<MemoryResources>();
      resources->texts["LevelsData"] = levels;
      RunnerServices services;
      services.resources = resources;
      RunnerOptions o;
      o.seed = 7;
      driver.reset();
      runner = std::make_unique<GameRunner>(o, std::move(services));
      game = runner.get();
    }
    game->Frame(kDt, InputState{});
    game->play().SetLevel(0);
    game->play().StartLevelChange();
    for (int i = 0; i < 255; ++i) game->Frame(kDt, InputState{});
    ASSERT_TRUE(game->play().TakesMove());
  }
  /// One frame with the key down, as the host's key event gives it (the driver's `key`).
  std::vector<std::string> Press(Key key, const char* name) {
    game->world().log.Take();
    if (driver) {
      const json answer = driver->Command({{"cmd", "key"}, {"key", name}});
      EXPECT_FALSE(answer.contains("error")) << answer.dump();
    } else {
      InputState in;
      in.keyDown[static_cast<int>(key)] = true;
      game->Frame(kDt, in);
    }
    std::vector<std::string> lines;
    for (const LogLine& l : game->world().log.Take()) lines.push_back(l.text);
    return lines;
  }
  rules::Board& RulesBoard() { return game->play().match.board; }
  Label* GoalCount() {
    GameObject* entries = game->controller()->hud->WinCondParent.Get();
    return entries && entries->childCount() > 0 ? entries->GetChild(0)->GetComponentInChildren<Label>()
                                                : nullptr;
  }

  std::unique_ptr<Driver> driver;
  std::unique_ptr<GameRunner> runner;
  GameRunner* game = nullptr;
};

TEST_F(DebugKeysTest, TheDriverTakesThemAndAPlayersGameNone) {
  struct DebugKey {
    Key key;
    const char* name;
    std::function<void()> setUp;
    /// Whether the key did its work, from the frame's log lines.
    std::function<bool(const std::vector<std::string>&)> took;
  };
  const std::vector<DebugKey> keys = {
      {Key::UpArrow, "UpArrow", [] {},
       [](const std::vector<std::string>& lines) { return Logged(lines, "Checking mismatches"); }},
      {Key::Space, "Space",
       [this] {
         // A second sphere filed under the top cell of tower 3.
         const rules::Sphere top = *RulesBoard().Get(RulesBoard().Tower(3).back());
         RulesBoard().Make(top.made, top.tag, 3, top.row, top.slot);
         ASSERT_EQ(RulesBoard().Tower(3).size(), static_cast<size_t>(kRows + 1));
       },
       [this](const std::vector<std::string>&) {
         return RulesBoard().Tower(3).size() == static_cast<size_t>(kRows);
       }},
      {Key::T, "T",
       [this] {
         ASSERT_NE(GoalCount(), nullptr);
         GoalCount()->text = "scribbled";
       },
       [this](const std::vector<std::string>&) { return GoalCount()->text == "0/30"; }},
      {Key::H, "H", [] {},
       [this](const std::vector<std::string>& lines) {
         const bool shown = game->world().Find("HouseAd") != nullptr;
         EXPECT_EQ(Logged(lines, "Showing interstitial ad."), shown);
         return shown;
       }},
  };
  for (const bool driverGame : {true, false}) {
    SCOPED_TRACE(driverGame ? "the driver's game" : "a player's game");
    Launch(driverGame);
    ASSERT_EQ(game->world().Find("HouseAd"), nullptr);
    for (const DebugKey& k : keys) {
      SCOPED_TRACE(k.name);
      k.setUp();
      EXPECT_EQ(k.took(Press(k.key, k.name)), driverGame);
    }
    if (!driverGame) {
      // The advertisement H would have shown was there to show.
      Interstitial* ad = game->controller()->screens->ad.Get();
      ASSERT_NE(ad, nullptr);
      ad->ShowInterstitialAd();
      EXPECT_NE(game->world().Find("HouseAd"), nullptr);
    }
  }
}

}  // namespace
}  // namespace spindle::testing
