// Interstitial ads: loading at start, showing on request, the reload 3 s after a
// showing, failed loads; the house-ads SDK's full-screen panel; the replay through the driver.
#include <memory>

#include "game/view/interstitial.h"
#include "platform/components.h"
#include "platform/fake_ads.h"
#include "platform/house_ads.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

constexpr float kDt = 1.0f / 60.0f;

/// A world holding one Interstitial on a scripted SDK; the SDK is polled before every
/// frame, as the hosts do.
class InterstitialTest : public ::testing::Test {
 protected:
  void Make(std::unique_ptr<IAdsSdk> sdk, const std::string& unit = "unit-test") {
    sdk_ = std::move(sdk);
    world_ = std::make_unique<World>(Services{&settings_, nullptr, nullptr, sdk_.get()});
    GameObject* o = world_->CreateObject("Ads");
    ad_ = o->AddComponent<Interstitial>(unit);
  }
  FakeAds& Fake() { return static_cast<FakeAds&>(*sdk_); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      sdk_->Poll();
      world_->Step(kDt);
    }
  }
  void Seconds(float s) { Frames(static_cast<int>(s / kDt + 0.5f)); }
  std::vector<LogLine> Lines() { return world_->log.Take(); }
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const LogLine& l : Lines())
      out.push_back((l.level == LogLine::Level::Error ? "E: " : "I: ") + l.text);
    return out;
  }
  Interstitial& Ad() { return *ad_.Get(); }

  MemorySettingsStore settings_;
  std::unique_ptr<IAdsSdk> sdk_;  // outlives the world, as in the hosts
  std::unique_ptr<World> world_;
  Ref<Interstitial> ad_;

  void TearDown() override { world_.reset(); }
};

TEST_F(InterstitialTest, StartInitialisesAndLoadsWithTheConfiguredUnit) {
  Make(std::make_unique<FakeAds>(), "unit-from-command-line");
  Frames(1);
  EXPECT_EQ(Fake().initializeCalls, 1);
  EXPECT_EQ(Fake().loadRequests, std::vector<std::string>{"unit-from-command-line"});
  EXPECT_EQ(Texts(), std::vector<std::string>{"I: Loading the interstitial ad."});
  Frames(1);  // the answer comes with the next poll
  EXPECT_EQ(Texts(), std::vector<std::string>{"I: Interstitial ad loaded with response : fake ad 1"});
}

TEST_F(InterstitialTest, ShowingBeforeTheFirstLoadAnswersOnlyReportsNotReady) {
  Make(std::make_unique<FakeAds>());
  Fake().autoDeliver = false;
  Frames(1);
  Lines();
  Ad().ShowInterstitialAd();
  EXPECT_EQ(Texts(), std::vector<std::string>{"E: Interstitial ad is not ready yet."});
  Seconds(4.0f);
  EXPECT_TRUE(Fake().shown.empty());
  EXPECT_EQ(Fake().loadRequests.size(), 1u);  // nothing scheduled a reload
}

TEST_F(InterstitialTest, AShowingReloadsThreeSecondsLaterDestroyingTheShownAd) {
  Make(std::make_unique<FakeAds>());
  Frames(2);
  Lines();
  Ad().ShowInterstitialAd();
  EXPECT_EQ(Texts(), std::vector<std::string>{"I: Showing interstitial ad."});
  EXPECT_EQ(Fake().shown, std::vector<int>{1});
  Seconds(2.9f);
  EXPECT_TRUE(Fake().destroyed.empty());
  EXPECT_EQ(Fake().loadRequests.size(), 1u);
  Seconds(0.2f);
  EXPECT_EQ(Fake().destroyed, std::vector<int>{1});
  EXPECT_EQ(Fake().loadRequests.size(), 2u);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"I: Loading the interstitial ad.",
                                               "I: Interstitial ad loaded with response : fake ad 2"}));
  Ad().ShowInterstitialAd();
  EXPECT_EQ(Fake().shown, (std::vector<int>{1, 2}));
}

TEST_F(InterstitialTest, ASecondRequestWithinThreeSecondsAsksAboutTheAdJustShown) {
  struct Case {
    const char* name;
    bool sdkSaysShowable;
    std::vector<int> shown;
    std::string line;
  };
  const Case cases[] = {
      {"the SDK shows it again", true, {1, 1}, "I: Showing interstitial ad."},
      {"the SDK refuses", false, {1}, "E: Interstitial ad is not ready yet."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(std::make_unique<FakeAds>());
    Frames(2);
    Ad().ShowInterstitialAd();
    Seconds(1.0f);
    Lines();
    Fake().canShow = c.sdkSaysShowable;
    Fake().canShowQueries.clear();
    Ad().ShowInterstitialAd();
    EXPECT_EQ(Fake().canShowQueries, std::vector<int>{1});
    EXPECT_EQ(Fake().shown, c.shown);
    EXPECT_EQ(Texts(), std::vector<std::string>{c.line});
  }
}

TEST_F(InterstitialTest, AFailedLoadLeavesNothingToShowForAsLongAsTheComponentLives) {
  Make(MakeFailingAds("No fill."));
  Frames(2);
  EXPECT_EQ(Texts(),
            (std::vector<std::string>{"I: Loading the interstitial ad.",
                                      "E: interstitial ad failed to load an ad with error : No fill."}));
  for (int i = 0; i < 3; ++i) {
    Ad().ShowInterstitialAd();
    Seconds(3.5f);
    EXPECT_EQ(Texts(), std::vector<std::string>{"E: Interstitial ad is not ready yet."});
  }
  EXPECT_EQ(Fake().loadRequests.size(), 1u);
}

TEST_F(InterstitialTest, TheAdTakesNoKeyOfItsOwn) {
  // H shows an advertisement only as a debug key of the driver's (driver_test.cpp): the ad
  // itself listens to no key.
  Make(std::make_unique<FakeAds>());
  Frames(2);
  for (int k = 0; k < static_cast<int>(Key::Count); ++k) world_->input().keyDown[k] = true;
  Frames(1);
  EXPECT_TRUE(Fake().shown.empty());
  Ad().ShowInterstitialAd();
  EXPECT_EQ(Fake().shown, std::vector<int>{1}) << "it was loaded and showable all along";
}

TEST_F(InterstitialTest, AnAnswerForAComponentThatIsGoneDestroysTheAd) {
  Make(std::make_unique<FakeAds>());
  Fake().autoDeliver = false;
  Frames(1);
  world_->Destroy(Ad().gameObject());
  Frames(1);
  Lines();
  Fake().DeliverPending();
  EXPECT_EQ(Fake().destroyed, std::vector<int>{1});
  EXPECT_EQ(Fake().liveAds(), 0);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(InterstitialTest, WithoutAnSdkTheGameGoesOnAndReportsNotReady) {
  sdk_ = std::make_unique<FakeAds>();  // polled, but not handed to the world
  world_ = std::make_unique<World>(Services{&settings_, nullptr, nullptr, nullptr});
  ad_ = world_->CreateObject("Ads")->AddComponent<Interstitial>("unit");
  Frames(1);
  EXPECT_EQ(Texts(), std::vector<std::string>{"E: No advertising SDK: interstitial ads are off."});
  Ad().ShowInterstitialAd();
  EXPECT_EQ(Texts(), std::vector<std::string>{"E: Interstitial ad is not ready yet."});
}

class HouseAdsTest : public ::testing::Test {
 protected:
  HouseAdsTest() : world(Services{}), sdk(MakeHouseAds(world)) {}
  int Load(const std::string& unit = "house") {
    int got = -1;
    std::string error = "unset";
    sdk->LoadInterstitial(unit, AdRequest{}, [&](int ad, const std::string& e) {
      got = ad;
      error = e;
    });
    EXPECT_EQ(got, -1) << "answers come on a later poll";
    sdk->Poll();
    lastError = error;
    return got;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      sdk->Poll();
      world.Step(kDt);
    }
  }
  World world;
  std::unique_ptr<IAdsSdk> sdk;
  std::string lastError;
};

TEST_F(HouseAdsTest, LoadsAnswerOnTheNextPollAndAnEmptyUnitFails) {
  const int a = Load();
  EXPECT_GT(a, 0);
  EXPECT_EQ(lastError, "");
  EXPECT_TRUE(sdk->CanShowAd(a));
  EXPECT_NE(sdk->ResponseInfo(a).find("unit house"), std::string::npos);
  const int b = Load();
  EXPECT_NE(a, b);
  EXPECT_EQ(Load(""), 0);
  EXPECT_EQ(lastError, "No ad unit id is set.");
  EXPECT_EQ(sdk->ResponseInfo(12345), "");
  EXPECT_FALSE(sdk->CanShowAd(12345));
}

TEST_F(HouseAdsTest, AShownAdCoversTheGameUntilClosed) {
  // A game button under the ad.
  GameObject* game = world.CreateObject("GameButton");
  game->AddComponent<RectTransform>();
  game->AddComponent<Button>();
  const glm::vec2 centre = world.screenSize * 0.5f;
  ASSERT_EQ(ButtonAt(world, centre), game->GetComponent<Button>());

  const int ad = Load();
  sdk->Show(ad);
  EXPECT_FALSE(sdk->CanShowAd(ad));  // once only
  GameObject* panel = world.Find("HouseAd");
  ASSERT_NE(panel, nullptr);
  EXPECT_NE(panel->GetComponentInChildren<Label>(), nullptr);
  EXPECT_EQ(ButtonAt(world, centre), nullptr);  // the panel takes the click
  GameObject* close = world.Find("HouseAdClose");
  ASSERT_NE(close, nullptr);
  const ScreenRect r = ScreenRectOf(*close);
  Button* hit = ButtonAt(world, (r.min + r.max) * 0.5f);
  ASSERT_EQ(hit, close->GetComponent<Button>());
  hit->Click();
  EXPECT_EQ(world.Find("HouseAd"), nullptr);  // gone from view at once
  EXPECT_EQ(ButtonAt(world, centre), game->GetComponent<Button>());
  Frames(1);
  EXPECT_EQ(world.liveObjectCount(), 1u);  // only the game's button is left
}

TEST_F(HouseAdsTest, AnAdNobodyClosesGoesAfterItsTime) {
  sdk->Show(Load());
  Frames(1);
  sdk->Destroy(1);  // the game's reload may destroy it while it is up
  Frames(static_cast<int>((kHouseAdSeconds - 0.5f) / kDt));
  EXPECT_NE(world.Find("HouseAd"), nullptr);
  Frames(static_cast<int>(1.0f / kDt));
  EXPECT_EQ(world.Find("HouseAd"), nullptr);
}

TEST_F(HouseAdsTest, AfterAShowingNoAdIsReadyUntilThreeMinutesOfPlayHavePassed) {
  struct Case {
    const char* name;
    double played, paused;  // seconds after the first showing
    bool ready;
  };
  const Case cases[] = {
      {"at once", 0.0, 0.0, false},
      {"a second short", kHouseAdGapSeconds - 1.0, 0.0, false},
      {"paused time is no play", kHouseAdGapSeconds - 1.0, 600.0, false},
      {"the full gap", kHouseAdGapSeconds, 0.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w{Services{}};
    auto ads = MakeHouseAds(w);
    int first = 0, second = 0;
    ads->LoadInterstitial("house", AdRequest{}, [&](int ad, const std::string&) { first = ad; });
    ads->LoadInterstitial("house", AdRequest{}, [&](int ad, const std::string&) { second = ad; });
    ads->Poll();
    ASSERT_TRUE(ads->CanShowAd(first)) << "the first ad of a launch is ready";
    ads->Show(first);
    auto run = [&](double seconds) {
      for (double t = 0.0; t < seconds - 1e-6; t += 0.5) w.Step(0.5f);
    };
    run(c.played);
    w.SetPaused(true);
    run(c.paused);
    w.SetPaused(false);
    w.log.Take();
    EXPECT_EQ(ads->CanShowAd(second), c.ready);
    const std::vector<LogLine> lines = w.log.Take();
    EXPECT_EQ(!lines.empty() && lines[0].text == "no ad ready", !c.ready);
  }
}

class ReplayAdTest : public DriverTest {};

TEST_F(ReplayAdTest, ReplayShowsTheHouseAdOrReportsNotReadyAndRestartsEitherWay) {
  struct Case {
    const char* name;
    bool failLoads;
    std::string line;
  };
  const Case cases[] = {
      {"house ads", false, "Showing interstitial ad."},
      {"loads fail", true, "Interstitial ad is not ready yet."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessOptions o;
    o.levelsFile = dir.Write("LevelsData.json", json::array({LevelJson()}).dump());
    o.failAdLoads = c.failLoads;
    driver = std::make_unique<Driver>(o);
    Frames(2);
    Log();
    Cmd({{"cmd", "set"}, {"field", "currentPoints"}, {"value", 40}});
    Cmd({{"cmd", "call"}, {"method", "PlayAgain"}});
    EXPECT_TRUE(Has(Log(), c.line));
    EXPECT_EQ(GameWorld().Find("HouseAd") != nullptr, !c.failLoads);
    Advance(4.2);
    const json st = State();
    EXPECT_EQ(st["currentPoints"], 0);
    EXPECT_TRUE(st["flags"]["gameState"].get<bool>());
    for (const json& tower : st["towers"]) EXPECT_EQ(tower.size(), 11u);
  }
}

TEST_F(ReplayAdTest, ASecondReplayWithinThreeMinutesAsksAgainAndGoesOnWithoutAnAd) {
  HeadlessOptions o;
  o.levelsFile = dir.Write("LevelsData.json", json::array({LevelJson()}).dump());
  driver = std::make_unique<Driver>(o);
  Frames(2);
  Cmd({{"cmd", "call"}, {"method", "PlayAgain"}});
  Advance(4.2);  // the ad closes itself, the replay's board is up
  ASSERT_EQ(GameWorld().Find("HouseAd"), nullptr);
  Log();
  Cmd({{"cmd", "call"}, {"method", "PlayAgain"}});
  const std::vector<std::string> lines = Log();
  EXPECT_TRUE(Has(lines, "no ad ready"));
  EXPECT_TRUE(Has(lines, "Interstitial ad is not ready yet."));
  EXPECT_EQ(GameWorld().Find("HouseAd"), nullptr);
  Advance(4.2);
  EXPECT_TRUE(State()["flags"]["gameState"].get<bool>()) << "the replay went ahead";
}

}  // namespace
}  // namespace spindle::testing
