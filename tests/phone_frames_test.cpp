// The shipped levels as a phone draws them (a game's screen of 1170 × 2532 drawn into a buffer of
// 780 × 1688): every frame of each level's start (the fade, the board dealt and falling in, its
// first-time cards put away) and of a turn that clears, cascades and refills included, stays
// within the triangle budget by the details the shapes' sizes ask for, the budget never having
// to draw a shape lighter.
#include <gtest/gtest.h>

#include <string>

#include "hosts/headless/driver.h"
#include "render/draw_list.h"

namespace spindle {
namespace {

using nlohmann::json;

constexpr glm::vec2 kPhoneScreen{1170, 2532};
constexpr float kPhoneBuffer = 1688.0f / 2532.0f;

struct Worst {
  int triangles = 0, lightened = 0;
  std::string where;
};

class PhoneFrames {
 public:
  PhoneFrames() : driver_(Options()) {}

  json Run(const json& cmd) { return driver_.Command(cmd); }

  // Runs `frames` frames, each gathered as the phone would draw it.
  void Frames(int frames, const std::string& where) {
    for (int i = 0; i < frames; ++i) {
      Run({{"cmd", "advance"}, {"frames", 1}});
      World& world = driver_.game().world();
      world.screenSize = kPhoneScreen;
      render::BuildDrawList(world, nullptr, list_, &cache_, kPhoneBuffer);
      const int triangles = render::FrameTriangles(list_);
      if (triangles > worst.triangles) worst = {triangles, worst.lightened, where};
      if (list_.lightened > 0 && worst.lightened == 0)
        worst.where += "; lightened first at " + where + ", frame " + std::to_string(i);
      worst.lightened += list_.lightened;
    }
  }
  json State(const json& fields) { return Run({{"cmd", "state"}, {"fields", fields}}); }

  Worst worst;

 private:
  static HeadlessOptions Options() {
    HeadlessOptions o;
    o.seed = 2027;
    o.guide = true;  // the cards of what a level brings for the first time, as a fresh install
    return o;
  }
  Driver driver_;
  render::FrameDrawList list_;
  render::DrawListCache cache_;
};

TEST(PhoneFrames, EveryLevelsStartAndATurnStayWithinTheTriangleBudgetAtTheDetailsTheirSizesAskFor) {
  PhoneFrames phone;
  phone.Run({{"cmd", "advance"}, {"frames", 1}});
  phone.Run({{"cmd", "tap"}, {"name", "PlayButton"}});
  phone.Run({{"cmd", "advance"}, {"seconds", 0.5}});
  const size_t levels = phone.State({"levelStates"})["levelStates"].size();
  ASSERT_GE(levels, 40u);
  int turns = 0;
  for (size_t level = 0; level < levels; ++level) {
    const std::string name = "level " + std::to_string(level + 1);
    phone.Run({{"cmd", "set"}, {"field", "level_id"}, {"value", level}});
    phone.Run({{"cmd", "call"}, {"method", "ShowFade"}});
    // A level's start takes 4.5 s of game time, which stands still under a card.
    const double began = phone.State({"time"})["time"].get<double>();
    for (int step = 0; step < 200; ++step) {
      phone.Frames(6, name + "'s start");
      const json st = phone.State({"time", "screens"});
      if (st["screens"]["LevelCard"].get<bool>())
        phone.Run({{"cmd", "tap"}, {"name", "LevelCard"}});
      else if (st["time"].get<double>() - began >= 4.5)
        break;
    }
    const json hint = phone.Run({{"cmd", "hint"}});
    if (hint.contains("none") || !hint["visible"].get<bool>()) continue;
    phone.Run({{"cmd", "swipe"}, {"row", hint["row"]}, {"col", hint["col"]}, {"dir", hint["dir"]}});
    phone.Frames(4 * 60, name + "'s turn");  // the turn to rest, cascades and refills included
    ++turns;
  }
  RecordProperty("heaviest", std::to_string(phone.worst.triangles) + " triangles, " + phone.worst.where);
  EXPECT_GE(turns, 30) << "the turns played (a hint round the back is left out)";
  EXPECT_LT(phone.worst.triangles, render::kTriangleBudget) << phone.worst.where;
  EXPECT_EQ(phone.worst.lightened, 0) << phone.worst.where;
  EXPECT_GT(phone.worst.triangles, render::kTriangleBudget / 2)
      << "the heaviest frame: " << phone.worst.where;
}

}  // namespace
}  // namespace spindle
