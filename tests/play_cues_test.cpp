// What a turn tells the player as it goes: a growing word for each check of a cascade after the
// first and a clearing sound that rises with it, "Go!" and the last-move cue, the score that
// flies to its counter as the counter counts up, the marks of lines that clear round the back,
// and the sparks and sounds of specials going off. Looks and sounds only: the game's course is
// the same with them.
#include "game/view/play_cues.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "game/view/board_view.h"
#include "game/view/floating_text.h"
#include "game/view/sound_settings.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

json Condition(const std::string& ball, int need) {
  return json{{"Ball", ball}, {"Cell", ""}, {"Need", need}};
}

/// A level that goes on whatever is cleared: its one goal needs far more than a test clears.
json OpenLevel(int maxMoves = 20) {
  return LevelJson({"Red", "Blue", "Green", "Yellow"}, maxMoves, json::array(),
                   json::array({Condition("Purple", 5000)}));
}

class PlayCuesTest : public DriverTest {
 protected:
  /// A standing board on that level, pointer input open.
  void LaunchBoard(const json& level = OpenLevel()) {
    reshuffle = false;
    Launch(json::array({level}));
    BuildBoard();
    Cmd({{"cmd", "set"}, {"field", "gameState"}, {"value", true}});
  }
  json Swipe(int row, int col, const char* dir) {
    return Cmd({{"cmd", "swipe"}, {"row", row}, {"col", col}, {"dir", dir}});
  }
  json Cues() { return driver->Command({{"cmd", "state"}, {"fields", {"cues", "callout", "flags"}}}); }
  /// Frames until the turn under way has ended (the board takes a swipe again).
  void FinishTurn(double seconds = 20.0) {
    for (int i = 0; i < static_cast<int>(seconds * 60) && !Play().TakesMove(); ++i) Frames(1);
    ASSERT_TRUE(Play().TakesMove()) << "the turn did not end";
  }
  /// The pitches of the clearing sounds played since `from` (an index into the clips played).
  std::vector<float> ClearPitches(size_t from) {
    const RecordingAudio& audio = driver->game().audio();
    std::vector<float> out;
    for (size_t i = from; i < audio.played.size(); ++i)
      if (audio.played[i] == kClearClip) out.push_back(audio.pitches[i]);
    return out;
  }
  /// The score texts on screen, and how many of them are on their way to the counter.
  std::pair<int, int> ScoreTexts() {
    int texts = 0, flying = 0;
    GameWorld().ForEachOfType<ScoreTextScript>([&](ScoreTextScript* t) {
      if (t->gameObject()->destroyPending()) return true;
      ++texts;
      flying += t->flying() ? 1 : 0;
      return true;
    });
    return {texts, flying};
  }
  /// The sparks on screen with this name.
  int Bursts(const std::string& name) {
    int n = 0;
    GameWorld().ForEachOfType<ParticleBurst>([&](ParticleBurst* p) {
      n += p->gameObject()->name == name && !p->gameObject()->destroyPending() ? 1 : 0;
      return true;
    });
    return n;
  }
  void SetReducedMotion(bool on) { GameWorld().settings().SetInt(kReducedMotionKey, on ? 1 : 0); }
};

TEST(CascadeWords, EachCheckAfterTheFirstShowsABiggerWordAndTheSoundRisesAToneACheck) {
  struct Case {
    int check;
    const char* word;  // null: none
    float semitones;   // above the first check's clearing sound
  } cases[] = {
      {0, nullptr, 0.0f},      {1, nullptr, 0.0f},     {2, "Nice", 2.0f},
      {3, "Great", 4.0f},      {4, "Superb", 6.0f},    {5, "Spindle!", 8.0f},
      {6, "Spindle!", 10.0f},  {7, "Spindle!", 12.0f}, {8, "Spindle!", 12.0f},  // an octave at most
      {50, "Spindle!", 12.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.check);
    if (c.word) {
      EXPECT_STREQ(CalloutOf(c.check), c.word);
    } else {
      EXPECT_EQ(CalloutOf(c.check), nullptr);
    }
    EXPECT_NEAR(CascadePitch(c.check), std::exp2(c.semitones / 12.0f), 1e-5f);
  }
}

// A cascade laid so that each check's clearing drops the next line into place along the bottom
// rows (so the refills above, whatever colours they bring, cannot change it): a tower line in
// tower 0, then ring lines at row 0 round the ring, five checks that find lines in all.
Layout FiveCheckCascade() {
  return {
      {{0, 0}, "Red"},    {{1, 0}, "Red"},   {{2, 1}, "Red"},    // the swap's tower line
      {{3, 0}, "Cyan"},   {{0, 7}, "Cyan"},  {{0, 1}, "Cyan"},   // tower 0 drops: row 0 of 7, 0, 1
      {{1, 1}, "Red"},    {{0, 2}, "Red"},   {{0, 3}, "Red"},    // tower 1 drops: row 0 of 1, 2, 3
      {{1, 3}, "Cyan"},   {{0, 4}, "Cyan"},  {{0, 5}, "Cyan"},   // tower 3 drops: row 0 of 3, 4, 5
      {{1, 5}, "Green"},  {{0, 6}, "Green"}, {{1, 7}, "Green"},  // tower 5 drops: row 0 of 5, 6, 7
      {{1, 2}, "Purple"},  // so that tower 2's drop makes no line of its own
  };
}

TEST_F(PlayCuesTest, ACascadeCallsOutEachCheckAfterTheFirstAndItsClearingSoundRisesEachTime) {
  LaunchBoard();
  LayTags(FiveCheckCascade());
  const size_t heard = driver->game().audio().played.size();
  Log();
  Swipe(2, 1, "right");
  // Each check's word as it comes up, with the check that made it.
  std::vector<std::pair<int, std::string>> words;
  int checks = 0;
  for (int i = 0; i < 60 * 30 && !Play().TakesMove(); ++i) {
    Frames(1);
    for (const std::string& line : Log())
      checks += line.rfind("Total matches found: ", 0) == 0 && line != "Total matches found: 0" ? 1 : 0;
    const json st = Cues();
    const json& callout = st["callout"];
    if (callout.is_null() || (!words.empty() && words.back().first == callout["check"])) continue;
    EXPECT_EQ(st["cues"]["banner"], callout["text"]) << "a callout is on screen as its check clears";
    words.emplace_back(callout["check"].get<int>(), callout["text"].get<std::string>());
  }
  ASSERT_GE(checks, 5) << "the laid cascade runs five checks with lines";
  const std::vector<std::pair<int, std::string>> expected = {
      {2, "Nice"}, {3, "Great"}, {4, "Superb"}, {5, "Spindle!"}};
  ASSERT_EQ(words.size(), static_cast<size_t>(checks - 1)) << "every check after the first calls out";
  for (size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(words[i].first, static_cast<int>(i) + 2);
    EXPECT_EQ(words[i].second, i < expected.size() ? expected[i].second : "Spindle!");
  }
  // One clearing sound per check, each a tone above the last.
  const std::vector<float> pitches = ClearPitches(heard);
  ASSERT_EQ(pitches.size(), static_cast<size_t>(checks));
  for (int k = 0; k < checks; ++k) EXPECT_FLOAT_EQ(pitches[static_cast<size_t>(k)], CascadePitch(k + 1));
  // The word goes; the state keeps the last one.
  Advance(1.5);
  const json st = Cues();
  EXPECT_EQ(st["cues"]["banner"], "");
  EXPECT_EQ(st["callout"]["check"], checks);
  EXPECT_EQ(st["callout"]["text"], words.back().second);
}

TEST_F(PlayCuesTest, ASwapsOwnLineCallsNothingOutAndSoundsAtItsOwnPitch) {
  LaunchBoard();
  LayTags({{{0, 7}, "Red"}, {{0, 1}, "Red"}, {{1, 0}, "Red"}});
  const size_t heard = driver->game().audio().played.size();
  Swipe(1, 0, "down");
  FinishTurn();
  EXPECT_TRUE(Cues()["callout"].is_null());
  const std::vector<float> pitches = ClearPitches(heard);
  ASSERT_FALSE(pitches.empty());
  EXPECT_EQ(pitches.front(), 1.0f);
}

TEST_F(PlayCuesTest, GoShowsAsInputOpensAtALevelsStart) {
  Launch(json::array({OpenLevel()}));
  Cmd({{"cmd", "set"}, {"field", "level_id"}, {"value", 0}});
  Cmd({{"cmd", "call"}, {"method", "ShowFade"}});
  // Input opens three seconds after the new board was asked for, a second into the change.
  bool sawBeforeInput = false;
  for (int i = 0; i < 60 * 6 && !State()["flags"]["gameState"].get<bool>(); ++i) {
    Frames(1);
    const json st = Cues();
    sawBeforeInput =
        sawBeforeInput || (st["cues"]["banner"] == kGoText && !st["flags"]["gameState"].get<bool>());
  }
  ASSERT_TRUE(State()["flags"]["gameState"].get<bool>());
  EXPECT_FALSE(sawBeforeInput) << "not before input opens";
  EXPECT_EQ(Cues()["cues"]["banner"], kGoText) << "in the frame input opens";
  Advance(0.5);
  EXPECT_EQ(Cues()["cues"]["banner"], kGoText);
  Advance(0.5);
  EXPECT_EQ(Cues()["cues"]["banner"], "") << "a short word";
  EXPECT_TRUE(Cues()["callout"].is_null()) << "\"Go!\" is no callout";
}

TEST_F(PlayCuesTest, TheLastMoveIsCuedWhenTheBoardTakesItAndOnlyThen) {
  struct Case {
    const char* name;
    int maxMoves;
    bool line;  // the swap makes a line (else it goes back, still a move)
    bool cued;  // after the one swap
  } cases[] = {
      {"two moves, a line", 2, true, true},
      {"two moves, a swap back", 2, false, true},
      {"three moves", 3, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchBoard(OpenLevel(c.maxMoves));
    LayTags(c.line ? Layout{{{0, 7}, "Red"}, {{0, 1}, "Red"}, {{1, 0}, "Red"}} : Layout{});
    EXPECT_FALSE(Cues()["cues"]["lastMove"].get<bool>());
    Swipe(1, 0, "down");
    // Not while the turn of the last move but one runs.
    bool early = false;
    for (int i = 0; i < 60 * 20 && !Play().TakesMove(); ++i) {
      Frames(1);
      early = early || Cues()["cues"]["lastMove"].get<bool>();
    }
    EXPECT_FALSE(early);
    Frames(1);
    const json cues = Cues()["cues"];
    EXPECT_EQ(cues["lastMove"].get<bool>(), c.cued);
    if (c.cued) {
      EXPECT_TRUE(
          driver->Command({{"cmd", "state"}, {"fields", {"touch"}}})["touch"]["movesPulse"].get<bool>())
          << "the moves counter pulses with it";
      Advance(2.0);
      EXPECT_FALSE(Cues()["cues"]["lastMove"].get<bool>()) << "a short cue";
    }
  }
}

TEST_F(PlayCuesTest, ALevelOfOneMoveCuesItsLastMoveOnceGoHasGone) {
  Launch(json::array({OpenLevel(1)}));
  StartLevel(0);  // input opened a moment ago
  EXPECT_EQ(Cues()["cues"]["banner"], kGoText);
  EXPECT_FALSE(Cues()["cues"]["lastMove"].get<bool>());
  Advance(0.9);
  const json cues = Cues()["cues"];
  EXPECT_TRUE(cues["lastMove"].get<bool>());
  EXPECT_EQ(cues["banner"], kLastMoveText);
}

TEST_F(PlayCuesTest, AClearingsScoreFliesToTheCounterWhichCountsUpToTheTrueScore) {
  LaunchBoard();
  LayTags({{{0, 7}, "Red"}, {{0, 1}, "Red"}, {{1, 0}, "Red"}});
  Swipe(1, 0, "down");
  // The swap lands and its check clears the line a moment later.
  json st;
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    st = driver->Command({{"cmd", "state"}, {"fields", {"cues", "currentPoints", "labels"}}});
    if (st["currentPoints"] != 0) break;
  }
  const int score = st["currentPoints"].get<int>();
  ASSERT_EQ(score, 30) << "a line of three";
  EXPECT_EQ(st["labels"]["PointsText"], "0") << "the counter waits for the score to arrive";
  EXPECT_EQ(ScoreTexts(), std::make_pair(3, 0)) << "the texts rise over their spheres first";
  // They fly, the counter counts up without a jump past the score, and every text arrives.
  int shown = 0, steps = 0, sawFlying = 0;
  for (int i = 0; i < 60 * 3; ++i) {
    Frames(1);
    st = driver->Command({{"cmd", "state"}, {"fields", {"cues", "currentPoints", "labels"}}});
    EXPECT_EQ(st["currentPoints"], score) << "the state's score stays the true one";
    sawFlying = std::max(sawFlying, ScoreTexts().second);
    const int now = std::stoi(st["labels"]["PointsText"].get<std::string>());
    EXPECT_GE(now, shown) << "it only counts up";
    EXPECT_LE(now, score);
    steps += now > shown ? 1 : 0;
    shown = now;
  }
  EXPECT_EQ(sawFlying, 3) << "each text flew";
  EXPECT_EQ(ScoreTexts().first, 0) << "all arrived";
  EXPECT_EQ(shown, score);
  EXPECT_GE(steps, 5) << "it counted up rather than jumping";
}

TEST_F(PlayCuesTest, AScoreTextFliesIntoTheCounterOnScreen) {
  LaunchBoard();
  LayTags({{{0, 7}, "Red"}, {{0, 1}, "Red"}, {{1, 0}, "Red"}});
  Swipe(1, 0, "down");
  const Camera* cam = Camera::Main(GameWorld());
  ASSERT_NE(cam, nullptr);
  const GameObject* counter = Controller().view->pointsCounter.Get();
  ASSERT_NE(counter, nullptr);
  const ScreenRect target = ScreenRectOf(*counter);
  const glm::vec2 aim = (target.min + target.max) * 0.5f;
  // Follow one text from its sphere to its end.
  Ref<GameObject> text;
  float startDistance = 0.0f, lastDistance = 0.0f;
  for (int i = 0; i < 60 * 3; ++i) {
    Frames(1);
    if (!text)
      GameWorld().ForEachOfType<ScoreTextScript>([&](ScoreTextScript* t) {
        text = t->gameObject();
        return false;
      });
    if (!text) {
      if (startDistance > 0.0f) break;  // it has gone
      continue;
    }
    const glm::vec3 at = cam->WorldToScreenPoint(text->position());
    lastDistance = glm::distance(glm::vec2(at), aim);
    if (startDistance == 0.0f) startDistance = lastDistance;
  }
  EXPECT_FALSE(text) << "it goes as it arrives";
  ASSERT_GT(startDistance, 200.0f) << "it starts over its sphere, well below the counter";
  EXPECT_LT(lastDistance, 0.12f * startDistance) << "and ends at the counter";
}

TEST_F(PlayCuesTest, WithMotionReducedTheScoreStaysWhereItAppearsAndTheCounterCountsAsBefore) {
  LaunchBoard();
  SetReducedMotion(true);
  LayTags({{{0, 7}, "Red"}, {{0, 1}, "Red"}, {{1, 0}, "Red"}});
  Swipe(1, 0, "down");
  for (int i = 0; i < 120 && State()["currentPoints"] == 0; ++i) Frames(1);
  std::vector<std::pair<Ref<GameObject>, glm::vec3>> texts;
  GameWorld().ForEachOfType<ScoreTextScript>([&](ScoreTextScript* t) {
    texts.emplace_back(t->gameObject(), t->gameObject()->position());
    return true;
  });
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(State()["labels"]["PointsText"], "0")
      << "the counter shows the score as it does with full motion";
  Advance(kScoreTravelSeconds + 0.6);
  for (const auto& [ref, at] : texts) {
    ASSERT_TRUE(ref) << "it fades where it is, for its two seconds";
    EXPECT_EQ(ref->position(), at);
  }
  EXPECT_EQ(State()["labels"]["PointsText"], "30");
}

TEST_F(PlayCuesTest, ALineThatClearsRoundTheBackIsMarkedAtTheEdgeOnItsSide) {
  // Tower 0 faces the camera; towers 1 and 2 stand to its left on screen, 7 and 6 to its right,
  // and 3 to 5 behind the cylinder.
  struct Case {
    const char* name;
    Layout cells;
    Cell swiped;  // into the line
    const char* dir;
    std::vector<std::string> marks;
  } cases[] = {
      {"round the back on the left",
       {{{4, 0}, "Red"}, {{4, 2}, "Red"}, {{4, 3}, "Red"}, {{5, 1}, "Red"}},
       {5, 1},
       "down",
       {"left"}},
      {"round the back on the right",
       {{{4, 0}, "Red"}, {{4, 6}, "Red"}, {{4, 5}, "Red"}, {{5, 7}, "Red"}},
       {5, 7},
       "down",
       {"right"}},
      {"in front", {{{4, 7}, "Red"}, {{4, 1}, "Red"}, {{5, 0}, "Red"}}, {5, 0}, "down", {}},
      {"a tower at the front", {{{2, 0}, "Red"}, {{3, 0}, "Red"}, {{4, 1}, "Red"}}, {4, 1}, "right", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchBoard();
    LayTags(c.cells);
    Swipe(c.swiped.row, c.swiped.col, c.dir);
    std::set<std::string> seen;
    int row = -1;
    for (int i = 0; i < 90; ++i) {
      Frames(1);
      const json st = Cues();
      for (const json& m : st["cues"]["marks"]) {
        row = m[0].get<int>();
        seen.insert(m[1].get<std::string>());
      }
    }
    EXPECT_EQ(seen, std::set<std::string>(c.marks.begin(), c.marks.end()));
    if (!c.marks.empty()) {
      EXPECT_EQ(row, 4) << "at the line's height";
    }
    Advance(1.0);
    EXPECT_TRUE(Cues()["cues"]["marks"].empty()) << "a mark fades away";
  }
}

TEST_F(PlayCuesTest, EachSpecialGoesOffWithItsOwnSparksAndSoundAndAPairWithABiggerOne) {
  struct Case {
    const char* name;
    Layout cells;
    Cell swiped;
    const char* dir;
    const char* sparks;  // the blast's name
    int count;           // of its sparks
    int clip;            // its sound
  } cases[] = {
      {"a ring clearer in a line",
       {{{4, 7}, "RowClearer:Red"}, {{4, 1}, "Red"}, {{5, 0}, "Red"}},
       {5, 0},
       "down",
       "RingBlast",
       kTowers,
       4},
      {"a tower clearer in a line",
       {{{4, 7}, "TowerClearer:Red"}, {{4, 1}, "Red"}, {{5, 0}, "Red"}},
       {5, 0},
       "down",
       "TowerBlast",
       kRows,
       5},
      {"a colour bomb swapped with a colour",
       {{{4, 0}, "ColorBomb"}, {{5, 0}, "Red"}},
       {5, 0},
       "down",
       "BombBlast",
       1,
       6},
      {"two colour bombs", {{{4, 0}, "ColorBomb"}, {{5, 0}, "ColorBomb"}}, {5, 0}, "down", "PairBlast", 1, 7},
      {"two line clearers",
       {{{4, 0}, "RowClearer:Red"}, {{5, 0}, "TowerClearer:Blue"}},
       {5, 0},
       "down",
       "PairBlast",
       1,
       7},
      {"a colour bomb and a line clearer",
       {{{4, 0}, "ColorBomb"}, {{5, 0}, "RowClearer:Red"}},
       {5, 0},
       "down",
       "PairBlast",
       1,
       7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchBoard();
    LayTags(c.cells);
    const size_t heard = driver->game().audio().played.size();
    Swipe(c.swiped.row, c.swiped.col, c.dir);
    int most = 0;
    for (int i = 0; i < 60 && most == 0; ++i) {
      Frames(1);
      most = Bursts(c.sparks);
    }
    EXPECT_EQ(most, c.count);
    const std::vector<int>& played = driver->game().audio().played;
    ASSERT_GT(played.size(), heard);
    EXPECT_EQ(played.back(), c.clip) << "its sound, in place of the clearing's";
    EXPECT_EQ(std::count(played.begin() + static_cast<std::ptrdiff_t>(heard), played.end(), kClearClip), 0)
        << "the clearing's sound does not cut it";
  }
}

TEST_F(PlayCuesTest, APairOfSpecialsSparksMoreAndFurtherThanOneSpecial) {
  LaunchBoard();
  const BoardView& view = *Controller().view;
  struct Size {
    int count;
    float reach;  // how far its sparks fly: speed × lifetime
  };
  auto size = [&](Blast b) {
    GameObject* o = GameWorld().Instantiate(*view.blastPrefabs[static_cast<size_t>(b)]);
    const auto* p = o->GetComponent<ParticleBurst>();
    const Size s{p->count, p->speed * p->lifetime};
    p->gameObject()->world().Destroy(o);
    return s;
  };
  const Size pair = size(Blast::Pair);
  for (Blast one : {Blast::RingClearer, Blast::TowerClearer, Blast::ColorBomb}) {
    SCOPED_TRACE(NameOf(one));
    EXPECT_GT(pair.count, size(one).count);
    EXPECT_GT(pair.reach, size(one).reach);
  }
}

TEST_F(PlayCuesTest, WithMotionReducedASpecialsSparksGlowCalmlyWhereTheyStart) {
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced);
    LaunchBoard();
    SetReducedMotion(reduced);
    LayTags({{{4, 0}, "ColorBomb"}, {{5, 0}, "Red"}});
    Swipe(5, 0, "down");
    int blasts = 0;
    for (int i = 0; i < 60 && blasts == 0; ++i) {
      Frames(1);
      GameWorld().ForEachOfType<ParticleBurst>([&](ParticleBurst* p) {
        if (p->gameObject()->name == NameOf(Blast::ColorBomb)) {
          ++blasts;
          EXPECT_EQ(p->calm, reduced);
        }
        return true;
      });
    }
    EXPECT_EQ(blasts, 1);
  }
}

}  // namespace
}  // namespace spindle::testing
