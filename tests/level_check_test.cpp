// Reading the level file: each fault is named with its level, field and value, the game
// plays a sound value instead, the game's log says the same as `spindle levels check`, and
// the file we ship is sound.
#include "game/levels/level_check.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/view/hud.h"
#include "hosts/common/file_resources.h"
#include "hosts/common/file_settings_store.h"
#include "hosts/common/file_text.h"
#include "platform/json.h"
#include "tests/driver_fixture.h"
#include "tests/rules_fixture.h"

namespace spindle::testing {
namespace {

const BoardShape kBoard{kRows, kTowers};
const std::vector<std::string> kSix = {"Red", "Blue", "Green", "Yellow", "Purple", "Cyan"};

/// A sound level: LevelNumber 7, three colours, one preset ice ball at 2,1, and a colour and an
/// ice-ball condition.
json SoundLevel() {
  return json{
      {"LevelNumber", 7},
      {"Colors", {"Red", "Blue", "Green"}},
      {"MaxMoves", 20},
      {"Balls", json::array({json{{"Coordinates", "2,1"},
                                  {"Type", "Yellow"},
                                  {"isEnhanced", false},
                                  {"Enhanced", {{"isHorizontal", false}}},
                                  {"Cell", "Glass"}}})},
      {"WinConditions", json::array({json{{"Ball", "Red"}, {"Cell", ""}, {"Need", 5}, {"Done", 0}},
                                     json{{"Ball", ""}, {"Cell", "Glass"}, {"Need", 1}, {"Done", 0}}})},
      {"Stars", {100, 250, 400}}};
}

/// A file of two levels: a sound one (LevelNumber 6) and the sound level above changed by `change`.
std::string FileWith(const std::function<void(json&)>& change) {
  json first = SoundLevel();
  first["LevelNumber"] = 6;
  json second = SoundLevel();
  change(second);
  return json::array({first, second}).dump();
}

LevelFileReading Read(const std::string& text) { return ReadLevelFile(text, kBoard); }

TEST(LevelFileReading, TheShapeOfASoundFileIsReadAsWritten) {
  const LevelFileReading r = Read(FileWith([](json&) {}));
  EXPECT_TRUE(r.sound());
  ASSERT_TRUE(r.levels.has_value());
  ASSERT_EQ(r.levels->size(), 2u);
  const Level& l = (*r.levels)[1];
  EXPECT_EQ(l.LevelNumber, 7);
  EXPECT_EQ(l.Colors, (std::vector<std::string>{"Red", "Blue", "Green"}));
  EXPECT_EQ(l.MaxMoves, 20);
  ASSERT_EQ(l.Balls.size(), 1u);
  EXPECT_EQ(l.Balls[0].Coordinates, "2,1");
  EXPECT_EQ(l.Balls[0].Type, "Yellow");
  EXPECT_EQ(l.Balls[0].Cell, "Glass");
  ASSERT_EQ(l.WinConditions.size(), 2u);
  EXPECT_EQ(l.WinConditions[0].Ball, "Red");
  EXPECT_EQ(l.WinConditions[0].Need, 5);
  EXPECT_EQ(l.WinConditions[1].Cell, "Glass");
  EXPECT_EQ(l.Stars, (std::vector<int>{100, 250, 400}));
}

TEST(LevelFileReading, ALevelIsHardOnlyWhenItsFileSaysSo) {
  const LevelFileReading r = Read(FileWith([](json& l) { l["Hard"] = true; }));
  EXPECT_TRUE(r.sound());
  ASSERT_TRUE(r.levels.has_value());
  EXPECT_TRUE((*r.levels)[1].Hard);
  EXPECT_FALSE((*r.levels)[0].Hard) << "no key: not hard";
  const LevelFileReading no = Read(FileWith([](json& l) { l["Hard"] = false; }));
  EXPECT_TRUE(no.sound());
  EXPECT_FALSE((*no.levels)[1].Hard);
}

TEST(LevelFileReading, StarThresholdsAreOptional) {
  const LevelFileReading r = Read(FileWith([](json& l) { l.erase("Stars"); }));
  EXPECT_TRUE(r.sound()) << r.problems[0].Text();
  ASSERT_TRUE(r.levels.has_value());
  EXPECT_TRUE((*r.levels)[1].Stars.empty());
  EXPECT_FALSE((*r.levels)[0].Stars.empty());
}

// One fault a case, in the second level of an otherwise sound file: exactly one problem,
// naming that level, the field and the value, and the sound value the game plays instead.
TEST(LevelFileReading, EachFaultIsOneProblemNamingLevelFieldAndValue) {
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    std::string field;
    std::optional<std::string> value;  // as shown; none for a missing field
    std::string why;                   // the start of the reason
    std::function<void(const Level&)> plays = [](const Level&) {};
  };
  const std::vector<Case> cases = {
      // Missing and mistyped fields.
      {"LevelNumber missing", [](json& l) { l.erase("LevelNumber"); }, "LevelNumber", std::nullopt,
       "is missing", [](const Level& l) { EXPECT_EQ(l.LevelNumber, 0); }},
      {"LevelNumber text", [](json& l) { l["LevelNumber"] = "7"; }, "LevelNumber", "\"7\"",
       "is not a number"},
      {"Colors missing", [](json& l) { l.erase("Colors"); }, "Colors", std::nullopt, "is missing",
       [](const Level& l) { EXPECT_EQ(l.Colors, kSix); }},
      {"Colors not a list", [](json& l) { l["Colors"] = "Red"; }, "Colors", "\"Red\"", "is not a list",
       [](const Level& l) { EXPECT_EQ(l.Colors, kSix); }},
      {"MaxMoves missing", [](json& l) { l.erase("MaxMoves"); }, "MaxMoves", std::nullopt, "is missing",
       [](const Level& l) { EXPECT_EQ(l.MaxMoves, kDefaultMaxMoves); }},
      {"MaxMoves text", [](json& l) { l["MaxMoves"] = "ten"; }, "MaxMoves", "\"ten\"", "is not a number",
       [](const Level& l) { EXPECT_EQ(l.MaxMoves, kDefaultMaxMoves); }},
      {"MaxMoves fraction", [](json& l) { l["MaxMoves"] = 2.5; }, "MaxMoves", "2.5", "is not a whole number"},
      {"Balls missing", [](json& l) { l.erase("Balls"); }, "Balls", std::nullopt, "is missing",
       [](const Level& l) { EXPECT_TRUE(l.Balls.empty()); }},
      {"Balls an object", [](json& l) { l["Balls"] = json::object(); }, "Balls", "an object",
       "is not a list"},
      {"WinConditions missing", [](json& l) { l.erase("WinConditions"); }, "WinConditions", std::nullopt,
       "is missing"},
      {"ball not an object", [](json& l) { l["Balls"][0] = 5; }, "Balls[0]", "5", "is not a ball object"},
      {"Coordinates missing", [](json& l) { l["Balls"][0].erase("Coordinates"); }, "Balls[0].Coordinates",
       std::nullopt, "is missing"},
      {"Coordinates a number", [](json& l) { l["Balls"][0]["Coordinates"] = 21; }, "Balls[0].Coordinates",
       "21", "is not a text"},
      {"Type missing", [](json& l) { l["Balls"][0].erase("Type"); }, "Balls[0].Type", std::nullopt,
       "is missing", [](const Level& l) { EXPECT_EQ(l.Balls[0].Type, ""); }},
      {"isEnhanced text", [](json& l) { l["Balls"][0]["isEnhanced"] = "yes"; }, "Balls[0].isEnhanced",
       "\"yes\"", "is not true or false", [](const Level& l) { EXPECT_FALSE(l.Balls[0].isEnhanced); }},
      {"Enhanced missing on an enhanced ball",
       [](json& l) {
         l["Balls"][0]["isEnhanced"] = true;
         l["Balls"][0].erase("Enhanced");
       },
       "Balls[0].Enhanced", std::nullopt, "is missing",
       [](const Level& l) { EXPECT_FALSE(l.Balls[0].Enhanced.isHorizontal); }},
      {"isHorizontal a number",
       [](json& l) {
         l["Balls"][0]["isEnhanced"] = true;
         l["Balls"][0]["Enhanced"]["isHorizontal"] = 1;
       },
       "Balls[0].Enhanced.isHorizontal", "1", "is not true or false"},
      {"Cell a number", [](json& l) { l["Balls"][0]["Cell"] = 3; }, "Balls[0].Cell", "3", "is not a text"},
      {"condition Need missing", [](json& l) { l["WinConditions"][0].erase("Need"); },
       "WinConditions[0].Need", std::nullopt, "is missing",
       [](const Level& l) { EXPECT_EQ(l.WinConditions[0].Need, 0); }},
      {"condition Need text", [](json& l) { l["WinConditions"][0]["Need"] = "5"; }, "WinConditions[0].Need",
       "\"5\"", "is not a number"},
      {"condition Ball missing", [](json& l) { l["WinConditions"][1].erase("Ball"); },
       "WinConditions[1].Ball", std::nullopt, "is missing",
       [](const Level& l) { EXPECT_EQ(l.WinConditions[1].Cell, "Glass"); }},
      {"condition Done text", [](json& l) { l["WinConditions"][0]["Done"] = "x"; }, "WinConditions[0].Done",
       "\"x\"", "is not a number", [](const Level& l) { EXPECT_EQ(l.WinConditions[0].Done, 0); }},
      // Colours.
      {"unknown colour",
       [](json& l) {
         l["Colors"] = {"Red", "Pink", "Blue", "Green"};
       },
       "Colors[1]", "\"Pink\"", "is not a colour",
       [](const Level& l) {
         EXPECT_EQ(l.Colors, (std::vector<std::string>{"Red", "Blue", "Green"}));
       }},
      {"one colour",
       [](json& l) {
         l["Colors"] = {"Red", "Red"};
       },
       "Colors", "[\"Red\",\"Red\"]", "holds fewer than two distinct colours",
       [](const Level& l) { EXPECT_EQ(l.Colors, kSix); }},
      {"no colour", [](json& l) { l["Colors"] = json::array(); }, "Colors", "[]",
       "holds fewer than two distinct colours", [](const Level& l) { EXPECT_EQ(l.Colors, kSix); }},
      // Move allowance.
      {"MaxMoves 0", [](json& l) { l["MaxMoves"] = 0; }, "MaxMoves", "0", "is not positive",
       [](const Level& l) { EXPECT_EQ(l.MaxMoves, kDefaultMaxMoves); }},
      {"MaxMoves negative", [](json& l) { l["MaxMoves"] = -3; }, "MaxMoves", "-3", "is not positive",
       [](const Level& l) { EXPECT_EQ(l.MaxMoves, kDefaultMaxMoves); }},
      {"MaxMoves past 32 bits", [](json& l) { l["MaxMoves"] = 1000000000000; }, "MaxMoves", "1000000000000",
       "is too large", [](const Level& l) { EXPECT_EQ(l.MaxMoves, kDefaultMaxMoves); }},
      {"MaxMoves 1e12", [](json& l) { l["MaxMoves"] = 1e12; }, "MaxMoves", "1000000000000.0", "is too large",
       [](const Level& l) { EXPECT_EQ(l.MaxMoves, kDefaultMaxMoves); }},
      // Coordinates.
      {"row not a number", [](json& l) { l["Balls"][0]["Coordinates"] = "x,1"; }, "Balls[0].Coordinates",
       "\"x,1\"", "is not \"row,col\""},
      {"no comma", [](json& l) { l["Balls"][0]["Coordinates"] = "3"; }, "Balls[0].Coordinates", "\"3\"",
       "is not \"row,col\""},
      {"row above the towers", [](json& l) { l["Balls"][0]["Coordinates"] = "11,0"; }, "Balls[0].Coordinates",
       "\"11,0\"", "lies outside the board (rows 0 to 10, towers 0 to 7)"},
      {"tower past the ring", [](json& l) { l["Balls"][0]["Coordinates"] = "0,8"; }, "Balls[0].Coordinates",
       "\"0,8\"", "lies outside the board"},
      {"negative row", [](json& l) { l["Balls"][0]["Coordinates"] = "-1,0"; }, "Balls[0].Coordinates",
       "\"-1,0\"", "lies outside the board"},
      {"two presets on one cell",
       [](json& l) {
         json twin = l["Balls"][0];
         twin["Coordinates"] = " 2 ,1";
         l["Balls"].push_back(twin);
       },
       "Balls[1].Coordinates", "\" 2 ,1\"", "is the cell of Balls[0] too",
       [](const Level& l) { EXPECT_EQ(l.Balls.size(), 2u) << "both stay, as the board places them"; }},
      // Names the board does not know.
      {"unknown Type", [](json& l) { l["Balls"][0]["Type"] = "Stone"; }, "Balls[0].Type", "\"Stone\"",
       "is not a colour", [](const Level& l) { EXPECT_EQ(l.Balls[0].Type, "Stone"); }},
      {"unknown ball Cell", [](json& l) { l["Balls"][0]["Cell"] = "glass"; }, "Balls[0].Cell", "\"glass\"",
       "is neither \"Glass\" nor \"Trap\""},
      {"unknown condition Ball", [](json& l) { l["WinConditions"][0]["Ball"] = "Gold"; },
       "WinConditions[0].Ball", "\"Gold\"", "is not a colour"},
      {"unknown condition Cell", [](json& l) { l["WinConditions"][1]["Cell"] = "Ice"; },
       "WinConditions[1].Cell", "\"Ice\"", "is neither \"Glass\" nor \"Trap\""},
      {"condition names nothing", [](json& l) { l["WinConditions"][1]["Cell"] = ""; }, "WinConditions[1]",
       std::nullopt, "names neither a colour"},
      // Win conditions that cannot be met or count for nothing.
      {"colour that never appears", [](json& l) { l["WinConditions"][0]["Ball"] = "Cyan"; },
       "WinConditions[0].Ball", "\"Cyan\"", "can never appear"},
      {"Need 0", [](json& l) { l["WinConditions"][0]["Need"] = 0; }, "WinConditions[0].Need", "0",
       "is not positive"},
      {"Need negative", [](json& l) { l["WinConditions"][0]["Need"] = -2; }, "WinConditions[0].Need", "-2",
       "is not positive"},
      {"Need 1e20", [](json& l) { l["WinConditions"][0]["Need"] = 1e20; }, "WinConditions[0].Need", "1e+20",
       "is too large", [](const Level& l) { EXPECT_EQ(l.WinConditions[0].Need, 0); }},
      // Star thresholds: any fault leaves the level without stars.
      {"Stars not a list", [](json& l) { l["Stars"] = 100; }, "Stars", "100", "is not a list",
       [](const Level& l) { EXPECT_TRUE(l.Stars.empty()); }},
      {"Stars of two",
       [](json& l) {
         l["Stars"] = {100, 200};
       },
       "Stars", "[100,200]", "does not hold three thresholds",
       [](const Level& l) { EXPECT_TRUE(l.Stars.empty()); }},
      {"Stars of four",
       [](json& l) {
         l["Stars"] = {1, 2, 3, 4};
       },
       "Stars", "[1,2,3,4]", "does not hold three thresholds",
       [](const Level& l) { EXPECT_TRUE(l.Stars.empty()); }},
      {"Stars empty", [](json& l) { l["Stars"] = json::array(); }, "Stars", "[]",
       "does not hold three thresholds", [](const Level& l) { EXPECT_TRUE(l.Stars.empty()); }},
      {"Stars descending",
       [](json& l) {
         l["Stars"] = {300, 200, 100};
       },
       "Stars", "[300,200,100]", "is not ascending", [](const Level& l) { EXPECT_TRUE(l.Stars.empty()); }},
      {"Stars equal",
       [](json& l) {
         l["Stars"] = {100, 200, 200};
       },
       "Stars", "[100,200,200]", "is not ascending", [](const Level& l) { EXPECT_TRUE(l.Stars.empty()); }},
      {"Stars negative",
       [](json& l) {
         l["Stars"] = {-5, 200, 300};
       },
       "Stars[0]", "-5", "is negative", [](const Level& l) { EXPECT_TRUE(l.Stars.empty()); }},
      {"Stars fraction",
       [](json& l) {
         l["Stars"] = {100, 150.5, 300};
       },
       "Stars[1]", "150.5", "is not a whole number", [](const Level& l) { EXPECT_TRUE(l.Stars.empty()); }},
      {"Stars text",
       [](json& l) {
         l["Stars"] = {100, 200, "300"};
       },
       "Stars[2]", "\"300\"", "is not a number", [](const Level& l) { EXPECT_TRUE(l.Stars.empty()); }},
      {"Stars past 32 bits",
       [](json& l) {
         l["Stars"] = {1, 2, 5000000000};
       },
       "Stars[2]", "5000000000", "is too large", [](const Level& l) { EXPECT_TRUE(l.Stars.empty()); }},
      {"Hard not a flag", [](json& l) { l["Hard"] = "yes"; }, "Hard", "\"yes\"", "is not true or false",
       [](const Level& l) { EXPECT_FALSE(l.Hard); }},
      // The file as a whole.
      {"duplicate LevelNumber", [](json& l) { l["LevelNumber"] = 6; }, "LevelNumber", "6",
       "is also the LevelNumber of level index 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // As the game loads it: the faults alone, no warning.
    const LevelFileReading r = ReadLevelFile(FileWith(c.change), kBoard, StartDeals::UntilOnePlays);
    ASSERT_EQ(r.problems.size(), 1u) << (r.problems.empty() ? "" : r.problems[0].Text());
    const LevelProblem& p = r.problems[0];
    EXPECT_EQ(p.level, 1);
    json changed = SoundLevel();
    c.change(changed);
    const json& number = changed["LevelNumber"];
    EXPECT_EQ(p.levelNumber,
              number.is_number_integer() ? std::optional<int>(number.get<int>()) : std::nullopt);
    EXPECT_EQ(p.field, c.field);
    EXPECT_EQ(p.value, c.value);
    EXPECT_EQ(p.why.rfind(c.why, 0), 0u) << p.why;
    ASSERT_TRUE(r.levels.has_value());
    ASSERT_EQ(r.levels->size(), 2u) << "a level keeps its place whatever its faults";
    c.plays((*r.levels)[1]);
  }
}

TEST(LevelFileReading, AColourBombConditionIsSound) {
  // Cleared colour bombs count towards a condition on their tag, so it can be met.
  const LevelFileReading r = Read(FileWith([](json& l) {
    l["WinConditions"].push_back(json{{"Ball", "ColorBomb"}, {"Cell", ""}, {"Need", 2}, {"Done", 0}});
  }));
  for (const LevelProblem& p : r.problems) ADD_FAILURE() << p.Text();
  ASSERT_TRUE(r.levels.has_value());
  const WinCondition& c = (*r.levels)[1].WinConditions.at(2);
  EXPECT_EQ(c.Ball, "ColorBomb");
  EXPECT_EQ(c.Need, 2);
  // Spelt otherwise it is no tag the board gives.
  const LevelFileReading lower = Read(FileWith([](json& l) { l["WinConditions"][0]["Ball"] = "colorbomb"; }));
  ASSERT_EQ(lower.problems.size(), 1u);
  EXPECT_EQ(lower.problems[0].field, "WinConditions[0].Ball");
}

TEST(LevelFileReading, TextThatIsNoListOfLevelsIsOneProblemForTheWholeFile) {
  struct Case {
    const char* text;
    std::string why;
    bool listRead;
  };
  const Case cases[] = {
      {"[{\"LevelNumber\": 1,,}]", "could not be read: line 1, column 20: syntax error", false},
      {"", "could not be read: line 1, column 1: syntax error", false},
      {"[\"\xC3\xA9\",,]", "could not be read: line 1, column 6: syntax error",
       false},  // columns in characters
      {"\xEF\xBB\xBF[,]", "could not be read: line 1, column 2: syntax error", false},  // after the mark
      {"[{\"MaxMoves\": 1e400}]", "could not be read: line 1, column 19: number overflow parsing '1e400'",
       false},
      {"[] , \"Levels\": [1]", "could not be read: line 1, column 4: syntax error", false},
      {"{\"Levels\": []}", "could not be read: it holds an object, not a list of levels", false},
      {"\"levels\"", "could not be read: it holds \"levels\", not a list of levels", false},
      {"[]", "holds no levels", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const LevelFileReading r = Read(c.text);
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0].level, -1);
    EXPECT_EQ(r.problems[0].Text().rfind(c.why, 0), 0u) << r.problems[0].Text();
    EXPECT_EQ(r.levels.has_value(), c.listRead);
    if (r.levels) {
      EXPECT_TRUE(r.levels->empty());
    }
  }
}

TEST(LevelFileReading, ALevelThatIsNoObjectPlaysWithEveryDefault) {
  const LevelFileReading r = Read("[[1, 2], " + SoundLevel().dump() + "]");
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_EQ(r.problems[0].Text(),
            "level index 0 (no LevelNumber): [1,2] is not a level object; the level plays with every default "
            "(all six colours, 25 moves, no balls, no win conditions)");
  ASSERT_EQ(r.levels->size(), 2u);
  EXPECT_EQ((*r.levels)[0].Colors, kSix);
  EXPECT_EQ((*r.levels)[0].MaxMoves, kDefaultMaxMoves);
  EXPECT_EQ((*r.levels)[1].LevelNumber, 7) << "the next level reads on";
}

TEST(LevelFileReading, AProblemLineNamesLevelNumberFieldValueAndWhy) {
  const LevelFileReading r = Read(FileWith([](json& l) { l["MaxMoves"] = 0; }));
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_EQ(r.problems[0].Text(),
            "level index 1 (LevelNumber 7): MaxMoves 0 is not positive; the level allows " +
                std::to_string(kDefaultMaxMoves) + " moves");
}

TEST(LevelFileReading, DeepAndLongValuesAreShownShortly) {
  // A value nested 100,000 deep is named by its kind, and a long text is cut at a whole character.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string longText = "\"" + std::string(59, 'a') + "\xC3\xA9" + std::string(40, 'b') + "\"";
  const std::string text = json::array({SoundLevel()}).dump();
  const std::string moves = "\"MaxMoves\":20";
  const LevelFileReading d =
      Read(std::string(text).replace(text.find(moves), moves.size(), "\"MaxMoves\":" + deep));
  ASSERT_EQ(d.problems.size(), 1u);
  EXPECT_EQ(d.problems[0].value, "a list of 1 item");
  const LevelFileReading t =
      Read(std::string(text).replace(text.find(moves), moves.size(), "\"MaxMoves\":" + longText));
  ASSERT_EQ(t.problems.size(), 1u);
  EXPECT_EQ(t.problems[0].value, "\"" + std::string(59, 'a') + "...\"");
}

TEST(LevelFileReading, CoordinatesReadRowThenColumn) {
  struct Case {
    const char* text;
    std::optional<std::pair<int, int>> cell;
  };
  const Case cases[] = {{"3,0", std::pair{3, 0}},
                        {"0,3", std::pair{0, 3}},
                        {" 4 , +5 ", std::pair{4, 5}},
                        {"1,2,9", std::pair{1, 2}},
                        {"1,", std::nullopt},
                        {",1", std::nullopt},
                        {"1.5,2", std::nullopt},
                        {"99999999999,1", std::nullopt},
                        {"", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(ParseCoordinates(c.text), c.cell) << c.text;
}

TEST(LevelFileReading, TheShippedLevelFileIsSound) {
  const std::optional<std::string> text = FileResources().LoadText("LevelsData");
  ASSERT_TRUE(text.has_value());
  const LevelFileReading r = Read(*text);
  for (const LevelProblem& p : r.problems)
    if (!p.warning) ADD_FAILURE() << p.Text();
  EXPECT_TRUE(r.sound());
  ASSERT_TRUE(r.levels.has_value());
  EXPECT_GE(r.levels->size(), 6u);
}

/// Every cell of rows `rows` and towers `towers` (steps of `step`) preset with `cell` ("" for
/// none) and `type` ("" for the dealt colour).
json Presets(int step, const std::string& type, const std::string& cell) {
  json balls = json::array();
  for (int r = 0; r < kRows; r += step)
    for (int c = 0; c < kTowers; c += step)
      balls.push_back(
          {{"Coordinates", std::to_string(r) + "," + std::to_string(c)}, {"Type", type}, {"Cell", cell}});
  return balls;
}

TEST(LevelFileReading, ALevelWhoseStartBoardCannotBePlayedIsAFault) {
  struct Case {
    const char* name;
    std::vector<std::string> colors;
    json balls;
    std::string fault;  ///< how the one problem begins; empty for none
  };
  const Case cases[] = {
      {"a trap on every cell",
       {"Red", "Blue", "Green", "Yellow"},
       Presets(1, "", "Trap"),
       "no swap can ever be made"},
      {"two colours and traps",
       {"Red", "Blue"},
       Presets(3, "", "Trap"),
       "no start board without lines can be dealt"},
      {"three colours", {"Red", "Blue", "Green"}, json::array(), ""},
      {"a trap on every third cell", {"Red", "Blue", "Green", "Yellow"}, Presets(3, "", "Trap"), ""},
      {"the same colour preset on every third cell", {"Red", "Blue", "Green"}, Presets(3, "Red", ""), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json level = SoundLevel();
    level["Colors"] = c.colors;
    level["Balls"] = c.balls;
    level["WinConditions"] = json::array({json{{"Ball", "Red"}, {"Cell", ""}, {"Need", 5}}});
    for (const StartDeals deals : {StartDeals::All, StartDeals::UntilOnePlays}) {
      const LevelFileReading r = ReadLevelFile(json::array({level}).dump(), kBoard, deals);
      std::vector<std::string> faults;
      for (const LevelProblem& p : r.problems)
        if (!p.warning) faults.push_back(p.Text());
      if (c.fault.empty()) {
        EXPECT_TRUE(faults.empty()) << faults.front();
        continue;
      }
      ASSERT_EQ(faults.size(), 1u);
      EXPECT_EQ(faults[0].rfind("level index 0 (LevelNumber 7): " + c.fault, 0), 0u) << faults[0];
      EXPECT_FALSE(r.sound());
    }
  }
}

TEST(LevelFileReading, AFileCheckedWhenItWasBuiltIsReadAsWrittenWithoutItsStartBoardsDealt) {
  json trapped = SoundLevel();
  trapped["Balls"] = Presets(1, "", "Trap");
  trapped["MaxMoves"] = 0;
  const std::string text = json::array({SoundLevel(), trapped}).dump();
  const LevelFileReading dealt = ReadLevelFile(text, kBoard, StartDeals::UntilOnePlays);
  const LevelFileReading undealt = ReadLevelFile(text, kBoard, StartDeals::None);
  std::vector<std::string> faults;
  for (const LevelProblem& p : undealt.problems) faults.push_back(p.Text());
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(faults[0].rfind("level index 1 (LevelNumber 7): MaxMoves 0 ", 0), 0u) << faults[0];
  EXPECT_EQ(faults[1].rfind("level index 1 (LevelNumber 7): LevelNumber 7 is also", 0), 0u) << faults[1];
  ASSERT_EQ(dealt.problems.size(), 3u) << "and no swap can ever be made, which only a deal finds";
  EXPECT_NE(dealt.problems[1].Text().find("no swap can ever be made"), std::string::npos);
  ASSERT_TRUE(dealt.levels && undealt.levels);
  ASSERT_EQ(undealt.levels->size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const Level &a = (*dealt.levels)[i], &b = (*undealt.levels)[i];
    EXPECT_EQ(a.MaxMoves, b.MaxMoves);
    EXPECT_EQ(a.Colors, b.Colors);
    ASSERT_EQ(a.Balls.size(), b.Balls.size());
    for (size_t k = 0; k < a.Balls.size(); ++k) EXPECT_EQ(a.Balls[k].Coordinates, b.Balls[k].Coordinates);
  }
}

TEST(LevelFileReading, StartBoardsAreDealtForAThousandDifferentLevelsAtMost) {
  // Levels alike are dealt once: these differ by their ball's text alone (what follows the
  // second piece of Coordinates is not read).
  json levels = json::array();
  for (int i = 0; i <= 1000; ++i) {
    json level = SoundLevel();
    level["LevelNumber"] = i + 1;
    level["Balls"][0]["Coordinates"] = "2,1," + std::to_string(i);
    levels.push_back(level);
  }
  const LevelFileReading r = ReadLevelFile(levels.dump(), kBoard, StartDeals::UntilOnePlays);
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_EQ(r.problems[0].Text(),
            "warning: holds more than 1000 different levels: the start boards of the others are not dealt");
  EXPECT_TRUE(r.sound());
  levels.erase(levels.size() - 1);
  EXPECT_TRUE(ReadLevelFile(levels.dump(), kBoard, StartDeals::UntilOnePlays).problems.empty());
}

TEST(LevelFileReading, APresetThatTheStartGridsFixerRecoloursIsAWarning) {
  struct Case {
    const char* name;
    json balls;
    bool warned;
  };
  const Case cases[] = {
      {"three in a ring",
       json::array({{{"Coordinates", "4,0"}, {"Type", "Red"}},
                    {{"Coordinates", "4,1"}, {"Type", "Red"}},
                    {{"Coordinates", "4,2"}, {"Type", "Red"}}}),
       true},
      {"a colour the deal never gives", json::array({{{"Coordinates", "2,1"}, {"Type", "Yellow"}}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json level = SoundLevel();
    level["Balls"] = c.balls;
    const LevelFileReading r = Read(json::array({level}).dump());
    EXPECT_TRUE(r.sound());
    std::vector<std::string> warnings;
    for (const LevelProblem& p : r.problems)
      if (p.warning) warnings.push_back(p.Text());
    if (!c.warned) {
      EXPECT_TRUE(warnings.empty()) << warnings.front();
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u);
    const std::string& w = warnings[0];
    EXPECT_EQ(w.rfind("warning: level index 0 (LevelNumber 7): Balls ", 0), 0u) << w;
    for (const char* ball : {R"(0 ("4,0" Red, in )", R"(1 ("4,1" Red, in )", R"(2 ("4,2" Red, in )"})
      EXPECT_NE(w.find(ball), std::string::npos) << ball << " in " << w;
    EXPECT_NE(w.find(" can stand in a line with the spheres dealt round them, which the start grid's fixer "
                     "recolours: those presets then start in another colour"),
              std::string::npos)
        << w;
  }
  // The game's load deals no more than it needs for the faults, and names no warning.
  json level = SoundLevel();
  level["Balls"] = cases[0].balls;
  EXPECT_TRUE(ReadLevelFile(json::array({level}).dump(), kBoard, StartDeals::UntilOnePlays).problems.empty());
}

TEST(JsonReader, EveryFailureOfTheReaderIsAnErrorAndNoThrow) {
  const char* const texts[] = {"1e400", "[-1e400]", "[1] x", "{\"a\": }", "\"\\ud800\"", "[\"\xff\"]"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::string error;
    std::optional<json> doc;
    EXPECT_NO_THROW(doc = ParseJson(text, error));
    EXPECT_FALSE(doc.has_value());
    EXPECT_EQ(error.rfind("line 1, column ", 0), 0u) << error;
  }
  std::string error;
  EXPECT_EQ(ParseJson("[1e300]", error), json::array({1e300}));
}

// The throwing form reads as nlohmann's own parse: the same document, or an error of the same
// kind with the same message.
TEST(JsonReader, TheThrowingFormReadsAsTheLibrarysOwnParse) {
  const char* const texts[] = {"{\"cmd\":\"state\",\"fields\":[\"timer\",1,2.5,-3e2,true,null]}",
                               " [1, {\"a\": []}] ",
                               "1e400",
                               "[-1e400]",
                               "[1] x",
                               "{\"a\": }",
                               "\"\\ud800\"",
                               "[\"\xff\"]",
                               "",
                               "not json",
                               "{\"a\":1}{"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::string ours, theirs;
    json a, b;
    try {
      a = ParseJsonOrThrow(text);
    } catch (const json::exception& e) {
      ours = std::to_string(e.id) + " " + e.what();
    }
    try {
      b = json::parse(text);
    } catch (const json::exception& e) {
      theirs = std::to_string(e.id) + " " + e.what();
    }
    EXPECT_EQ(ours, theirs);
    EXPECT_EQ(a, b);
  }
}

TEST(JsonReader, ASettingsFileWithANumberTooLargeForADoubleIsSetAsideAndTheGameStarts) {
  TempDir dir;
  const std::string path = dir.Write("settings.json", "{\"LevelState_0\": 1e400}");
  Log log;
  std::optional<FileSettingsStore> store;
  ASSERT_NO_THROW(store.emplace(path, log));
  EXPECT_EQ(store->GetInt("LevelState_0", -1), -1);
  bool named = false;
  for (const LogLine& l : log.Pending()) named |= l.level == LogLine::Level::Error;
  EXPECT_TRUE(named);
}

// The game loads the same file with the same findings, one error line each, and plays the
// sound values in place of the faulty ones.
class LevelLoadTest : public DriverTest {};

TEST_F(LevelLoadTest, TheGameLogsEveryProblemAndPlaysTheDefaults) {
  json bad = SoundLevel();
  bad["MaxMoves"] = 1000000000000;
  bad["Colors"] = {"Cyan", "Cyan"};
  bad["WinConditions"][0]["Need"] = 1e20;
  bad["Balls"][0]["Coordinates"] = "12,0";
  const std::string text = json::array({SoundLevel(), bad}).dump();
  LaunchText(text);
  std::vector<std::string> errors;
  const json log = Cmd({{"cmd", "log"}});
  for (const json& l : log["lines"])
    if (l["level"] == "error") errors.push_back(l["text"]);
  std::vector<std::string> expected;
  for (const LevelProblem& p : Read(text).problems)
    if (!p.warning) expected.push_back("Level file \"LevelsData\" " + p.Text());
  EXPECT_EQ(errors, expected);
  EXPECT_EQ(expected.size(), 5u) << "colours, moves, the ball, the Need and the duplicate number";

  StartLevel(1);
  const json st = State();
  EXPECT_EQ(st["labels"]["totalMovesText"], "0/" + std::to_string(kDefaultMaxMoves));
  const Level* level = Rules().CurrentLevel();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->Colors, kSix);
  EXPECT_EQ(Controller().hud->WinCondParent->childCount(), 1) << "only the ice-ball condition is shown";
  EXPECT_TRUE(Rules().board.overlays(rules::OverlayKind::Ice).empty())
      << "the ball off the board is left out";
}

TEST_F(LevelLoadTest, TheGameLogsALevelThatCannotBePlayedAsTheFaultItIs) {
  json trapped = SoundLevel();
  trapped["Balls"] = Presets(1, "", "Trap");
  LaunchText(json::array({SoundLevel(), trapped}).dump());
  std::vector<std::string> errors;
  const json log = Cmd({{"cmd", "log"}});
  for (const json& l : log["lines"])
    if (l["level"] == "error") errors.push_back(l["text"]);
  ASSERT_EQ(errors.size(), 2u) << "the trapped board and the duplicate number";
  EXPECT_EQ(
      errors[0].rfind("Level file \"LevelsData\" level index 1 (LevelNumber 7): no swap can ever be made", 0),
      0u)
      << errors[0];
}

// The page's own level file passed the level check when the page was built: its load leaves the
// deals out, and a text that was not checked (a file, a driver's `new`) is dealt as before.
TEST(CheckedLevelFile, IsLoadedWithItsStartBoardsLeftUndealtAndAnotherIsDealt) {
  json trapped = SoundLevel();
  trapped["LevelNumber"] = 8;
  trapped["Balls"] = Presets(1, "", "Trap");
  for (const bool checked : {false, true}) {
    SCOPED_TRACE(checked ? "checked at build" : "not checked");
    auto resources = std::make_shared<MemoryResources>();
    resources->texts["LevelsData"] = json::array({SoundLevel(), trapped}).dump();
    if (checked) resources->checkedAtBuild.insert("LevelsData");
    RunnerServices services;
    services.resources = resources;
    GameRunner runner(RunnerOptions{}, services);
    runner.Frame(1.0f / 60.0f, InputState{});
    std::vector<std::string> errors;
    for (const LogLine& l : runner.world().log.Take())
      if (l.level == LogLine::Level::Error) errors.push_back(l.text);
    EXPECT_EQ(runner.play().levelCount(), 2);
    EXPECT_EQ(errors.size(), checked ? 0u : 1u) << (errors.empty() ? "" : errors[0]);
  }
}

// The same reading on the play state alone: what a faulty ball plays as on the board.
class LevelPlayTest : public RulesTest {};

TEST_F(LevelPlayTest, ABallWithoutATypeKeepsTheSpheresColourAndItsOverlay) {
  json level = SoundLevel();
  level["Balls"][0].erase("Type");
  UseLevels(json::array({level}));
  EXPECT_TRUE(std::any_of(log.Pending().begin(), log.Pending().end(), [](const LogLine& l) {
    return l.level == LogLine::Level::Error;
  })) << "the fault is named at load";
  match().StartNewBoard();
  Run(1.05);  // right after setup, before the start grid is recoloured
  const std::string tag = TagAt(2, 1);
  EXPECT_NE(std::find(kSix.begin(), kSix.end(), tag), kSix.end()) << tag;
  const std::vector<rules::Overlay>& ice = match().board.overlays(rules::OverlayKind::Ice);
  ASSERT_EQ(ice.size(), 1u);
  const rules::Sphere* sphere = match().board.FiledInTower(1, 2);
  ASSERT_NE(sphere, nullptr);
  EXPECT_EQ(ice[0].carrier, sphere->id);
}

// `spindle levels check FILE`: the same lines on stdout, each after the file's name.
struct CheckRun {
  int status;
  std::string out;
};

CheckRun Check(const std::string& args) {
  const std::string command = std::string(SPINDLE_LEVELS_PATH) + " " + args + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, ""};
  std::string out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(LevelsCheckCommand, PrintsOneLinePerProblemAndExitsOneOnAFaultyFile) {
  TempDir dir;
  const std::string text = FileWith([](json& l) {
    l["MaxMoves"] = 0;
    l["Balls"][0]["Cell"] = "Lava";
  });
  const std::string path = dir.Write("levels.json", text);
  const CheckRun run = Check("check '" + path + "'");
  EXPECT_EQ(run.status, 1);
  std::string expected;
  for (const LevelProblem& p : Read(text).problems) expected += path + ": " + p.Text() + "\n";
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2);
}

TEST(LevelsCheckCommand, ExitsZeroOnTheShippedFileWithItsWarningsAndTwoOnAWrongCall) {
  // Only warnings, if any, on the shipped file and on the campaign it was tuned from.
  auto warningsOf = [](const std::string& file, std::string& out) {
    const CheckRun run = Check("check '" + file + "'");
    EXPECT_EQ(run.status, 0) << file;
    std::istringstream lines(run.out);
    std::set<int> warned;
    for (std::string line; std::getline(lines, line);) {
      EXPECT_EQ(line.rfind(file + ": warning: level index ", 0), 0u) << line;
      warned.insert(std::atoi(line.c_str() + file.size() + std::string(": warning: level index ").size()));
    }
    out = run.out;
    return warned;
  };
  std::string out;
  warningsOf(std::string(SPINDLE_SOURCE_ASSETS) + "/LevelsData.json", out);
  const std::set<int> warned = warningsOf(std::string(SPINDLE_TEST_FIXTURES) + "/campaign_40.json", out);
  // Where a designer sees it: level 16's Yellow at 4,7 and level 21's Red at 3,7.
  EXPECT_NE(out.find("level index 15 (LevelNumber 16): Balls "), std::string::npos);
  EXPECT_NE(out.find(R"(3 ("4,7" Yellow, in )"), std::string::npos);
  EXPECT_NE(out.find(R"(3 ("3,7" Red, in )"), std::string::npos);
  EXPECT_EQ(warned.count(20), 1u);
  const CheckRun missing = Check("check /nonexistent/levels.json");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "/nonexistent/levels.json: cannot be opened\n");
  TempDir dir;
  const CheckRun directory = Check("check '" + dir.File("") + "'");
  EXPECT_EQ(directory.status, 1);
  EXPECT_EQ(directory.out, dir.File("") + ": is a directory, not a level file\n");
  EXPECT_EQ(Check("").status, 2);
  EXPECT_EQ(Check("lint x.json").status, 2);
}

TEST(LevelsCheckCommand, RefusesWhatIsNotARegularFileAndAFileLargerThanALevelFileMayBe) {
  TempDir dir;
  const std::string fifo = dir.File("fifo.json");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // An empty list, spaced out to the size asked.
  const auto sized = [&](const std::string& name, size_t bytes) {
    return dir.Write(name, "[" + std::string(bytes - 2, ' ') + "]");
  };
  const std::string notRegular = "is not a regular file";
  const std::string tooLarge =
      "is larger than the " + std::to_string(kLevelFileMaxBytes) + " bytes a level file may hold";
  const struct {
    std::string path;
    std::string says;
  } cases[] = {
      {"/dev/zero", notRegular},  // once read until the memory ran out
      {"/dev/null", notRegular},
      {fifo, notRegular},  // once waited for a writer for ever
      {sized("large.json", kLevelFileMaxBytes + 1), tooLarge},
      {sized("limit.json", kLevelFileMaxBytes), "holds no levels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const CheckRun run = Check("check '" + c.path + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, c.path + ": " + c.says + "\n");
  }
}

}  // namespace
}  // namespace spindle::testing
