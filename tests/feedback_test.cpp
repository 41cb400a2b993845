// What a move shows the player: points labels, sound effects that cut each other, the
// time-bonus pop-up, floating score texts and objects that remove themselves.
#include <cstring>
#include <string>
#include <vector>

#include "game/view/board_view.h"
#include "game/view/floating_text.h"
#include "tests/driver_fixture.h"
#include "tests/rules_fixture.h"

namespace spindle::testing {
namespace {

class FeedbackTest : public DriverTest {
 protected:
  void SetUp() override { Launch(json::array({LevelJson()})); }
  void LaunchWithDt(float dt) {
    Cmd({{"cmd", "new"}, {"dt", dt}});
    Frames(1);
  }
  std::vector<int> Played() { return State()["sfx"].get<std::vector<int>>(); }
  bool BonusShown() { return State()["labels"]["AddedTimeShown"].get<bool>(); }
  BoardView& View() { return *Controller().view; }
  /// An award of the rules, shown as the frame's end shows it.
  void AwardPoints(int points) {
    rules::MatchProbe(Rules()).AwardPoints(points);
    Controller().Present();
  }
  void GrantTimeBonus(int seconds) {
    rules::MatchProbe(Rules()).GrantTimeBonus(seconds);
    Controller().Present();
  }
};

TEST_F(FeedbackTest, AwardPointsAddsToTheScoreAndShowsTheLastAward) {
  // The score and the award line change at once; the counter, which showed 0, shows the new
  // score once the clearing's score texts have flown to it (it counts up then).
  struct Case {
    int before, points;
    const char* pointsText;
    const char* statusText;
  };
  const Case cases[] = {
      {100, 30, "130", "30 points awarded"},
      {0, 0, "0", "0 points awarded"},  // the reset at the start of a game
      {45, 160, "205", "160 points awarded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statusText);
    Rules().score.points = 0;
    AwardPoints(0);  // a new game's: the counter shows 0 at once
    ASSERT_EQ(State()["labels"]["PointsText"], "0");
    Log();
    Rules().score.points = c.before;
    AwardPoints(c.points);
    const json st = State();
    EXPECT_EQ(st["labels"]["PointsText"], "0") << "the points are on their way";
    EXPECT_EQ(st["labels"]["StatusText"], c.statusText);
    EXPECT_EQ(Rules().score.points, c.before + c.points);
    EXPECT_EQ(st["currentPoints"], c.before + c.points) << "the state's score is the true one at once";
    EXPECT_TRUE(Has(Log(), c.statusText));
    Advance(kScoreTravelSeconds + 0.6);
    EXPECT_EQ(State()["labels"]["PointsText"], c.pointsText);
  }
}

TEST_F(FeedbackTest, ANewSoundCutsTheOnePlaying) {
  RecordingAudio& audio = driver->game().audio();
  const int stopsBefore = audio.stops;
  View().PlaySfx(0);
  View().PlaySfx(2);
  EXPECT_EQ(Played(), (std::vector<int>{0, 2}));
  EXPECT_EQ(audio.stops, stopsBefore + 2) << "each sound stops the one before it";
  ASSERT_NE(View().sfx->clip, nullptr);
  EXPECT_EQ(View().sfx->clip->id, 2);
}

TEST_F(FeedbackTest, AClipNumberWithoutAClipPlaysNothingAndSaysSo) {
  Log();
  for (int id : {3, -1}) View().PlaySfx(id);
  EXPECT_TRUE(Played().empty());
  const json lines = Cmd({{"cmd", "log"}})["lines"];
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["level"], "error");
  EXPECT_EQ(lines[0]["text"], "No sound clip 3");
}

TEST_F(FeedbackTest, OverlappingTimeBonusesAreHiddenByTheFirstToEnd) {
  GrantTimeBonus(5);
  EXPECT_EQ(State()["labels"]["AddedTime"], "+5 secs");
  EXPECT_TRUE(BonusShown()) << "shown at once";
  Advance(1.0);
  GrantTimeBonus(9);
  EXPECT_EQ(State()["labels"]["AddedTime"], "+9 secs");
  Advance(0.9);
  EXPECT_TRUE(BonusShown());
  Advance(0.15);  // 2 s after the first bonus
  EXPECT_FALSE(BonusShown());
  Advance(1.0);  // the second pop-up ends without showing it again
  EXPECT_FALSE(BonusShown());
}

TEST_F(FeedbackTest, AScoreTextRisesFadesPerFrameAndGoesAfterTwoSeconds) {
  // The fade is per frame whatever the frame time; the rise follows the frame time.
  for (float dt : {1.0f / 60.0f, 1.0f / 20.0f}) {
    SCOPED_TRACE(dt);
    LaunchWithDt(dt);
    GameObject* text = GameWorld().Instantiate(*View().scoreTextPrefab);
    text->SetPosition({0.2f, 0.5f, 1.0f});
    const Ref<GameObject> ref(text);
    const float alpha0 = text->GetComponent<TextMesh>()->color.a;
    Frames(10);  // Start in the first, then ten ticks in all
    ASSERT_TRUE(ref);
    EXPECT_NEAR(ref->GetComponent<ScoreTextScript>()->color.a, alpha0 - 10 * 0.005f, 1e-5f);
    EXPECT_NEAR(ref->GetComponent<TextMesh>()->color.a, alpha0 - 10 * 0.005f, 1e-5f);
    EXPECT_NEAR(ref->position().y, 0.5f + 0.75f * dt * 10, 1e-5f);
    EXPECT_NEAR(ref->position().x, 0.2f, 1e-6f);
    Advance(1.9 - 10 * dt);
    EXPECT_TRUE(ref) << "still there before 2 s";
    Advance(0.15);
    EXPECT_FALSE(ref) << "gone 2 s after it appeared";
  }
}

TEST_F(FeedbackTest, AScoreTextRisesNoHigherThanTheTopRowSoItKeepsUnderTheHud) {
  const float top = SlotPosition(kRows - 1).y;
  for (float from : {top, top - 0.5f, -1.0f}) {
    SCOPED_TRACE(from);
    GameObject* text = GameWorld().Instantiate(*View().scoreTextPrefab);
    text->SetPosition({0.2f, from, 1.0f});
    const Ref<GameObject> ref(text);
    float highest = from;
    for (int f = 0; f < 110 && ref; ++f) {
      Frames(1);
      highest = std::max(highest, ref->position().y);
      EXPECT_NEAR(ref->position().x, 0.2f, 1e-6f);
    }
    EXPECT_LE(highest, top);
    EXPECT_NEAR(highest, std::min(top, from + 0.75f * 110 / 60.0f), 1e-3f) << "it rises until then";
  }
}

TEST_F(FeedbackTest, ATurnedScoreTextRisesAlongItsOwnAxes) {
  // The world up direction is applied as a local offset: a text turned 90 degrees about z
  // (its up pointing to world -x) moves by its rotation of that vector, that is world -y.
  GameObject* text = GameWorld().Instantiate(*View().scoreTextPrefab);
  text->SetEulerAngles({0.0f, 0.0f, 90.0f});
  Frames(6);
  const float step = 0.75f * (1.0f / 60.0f) * 6;
  EXPECT_NEAR(text->position().x, 0.0f, 1e-5f);
  EXPECT_NEAR(text->position().y, -step, 1e-5f);
}

TEST_F(FeedbackTest, AScoreTextTurnedOrSlowedOnItsWayRisesByItsNewAxesAndFrameTime) {
  // Frame by frame, the text lands where an object of its pose moved by its up direction
  // (times 0.75 and the frame time) along its own axes lands, to the bit.
  GameObject* text = GameWorld().Instantiate(*View().scoreTextPrefab);
  GameObject* probe = GameWorld().CreateObject("Probe");
  for (GameObject* o : {text, probe}) o->SetPosition({0.3f, -0.2f, 1.0f});
  struct Leg {
    glm::vec3 euler;
    float dt;
    int frames;
  };
  const Leg legs[] = {
      {{10.0f, 20.0f, 30.0f}, 1.0f / 60.0f, 5},
      {{0.0f, 0.0f, 90.0f}, 1.0f / 60.0f, 4},
      {{0.0f, 0.0f, 90.0f}, 1.0f / 20.0f, 3},
      {{45.0f, 0.0f, 0.0f}, 1.0f / 20.0f, 2},
  };
  for (const Leg& leg : legs) {
    for (GameObject* o : {text, probe}) o->SetEulerAngles(leg.euler);
    for (int f = 0; f < leg.frames; ++f) {
      GameWorld().Step(leg.dt);
      probe->Translate(probe->up() * 0.75f * leg.dt);
      const glm::vec3 at = text->position(), want = probe->position();
      EXPECT_EQ(std::memcmp(&at, &want, sizeof at), 0)
          << "turned (" << leg.euler.x << ", " << leg.euler.y << ", " << leg.euler.z << "), frame time "
          << leg.dt << ", frame " << f << ": " << at.x << " " << at.y << " " << at.z << " against " << want.x
          << " " << want.y << " " << want.z;
    }
  }
}

TEST_F(FeedbackTest, SelfDestroyRemovesItsObjectAfterItsStayTime) {
  for (int stay : {1, 3}) {
    SCOPED_TRACE(stay);
    GameObject* o = GameWorld().CreateObject("Effect");
    o->AddComponent<SelfDestroy>()->stayTime = stay;
    GameObject* child = GameWorld().CreateObject("Spark", o);
    const Ref<GameObject> ref(o), childRef(child);
    Frames(1);
    Advance(stay - 0.1);
    EXPECT_TRUE(ref);
    Advance(0.15);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef) << "its children go with it";
  }
}

}  // namespace
}  // namespace spindle::testing
