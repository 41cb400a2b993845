#pragma once
// Test helpers for the rules alone: a match on a level of the test's own, with no world, no
// scene and no frames but the rules' own clock, and a probe into the match's private steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/play/play_state.h"
#include "game/rules/deal.h"
#include "game/rules/match.h"
#include "platform/log.h"
#include "platform/services.h"
#include "scene/scene_values.h"
#include "tests/driver_fixture.h"

namespace spindle::rules {

/// The match's own steps, for tests that take one step at a time.
class MatchProbe {
 public:
  explicit MatchProbe(Match& m) : m_(m) {}
  void DestroyMatchedObjects() { m_.DestroyMatchedObjects(); }
  void SwapSuccess(SphereId a, SphereId b) { m_.SwapSuccess(a, b); }
  void StartSwap(SphereId a, SphereId b) { m_.StartSwap(a, b); }
  void CreateSuperball(const NotedSpecial& s) { m_.CreateSuperball(s); }
  void ApplyColorBomb(TagId color) { m_.ApplyColorBomb(color); }
  void ApplyLineClearer(SphereId clearer) { m_.ApplySpecial(*m_.board.Get(clearer)); }
  void CheckWin() { m_.CheckWin(); }
  std::vector<SphereId>& selected() { return m_.selected_; }
  std::vector<NotedSpecial>& noted() { return m_.noted_; }
  std::vector<SphereId>& swapped() { return m_.swapped_; }
  // feedback_test: the awards of a clearing, one at a time, for the view to show.
  void AwardPoints(int points) { m_.AwardPoints(points); }
  void GrantTimeBonus(int seconds) { m_.GrantTimeBonus(seconds); }
  // layout_test: a result at once, for the game-over panel it brings up.
  void WinLevel() { m_.WinLevel(); }
  void LoseLevel() { m_.LoseLevel(); }

  // ---- result_test, level_setup_test: a goal counted by hand, the level set up again ----
  /// Counts a cleared ball of tag `ball` or a broken overlay of cell `cell` ("" for none) as the
  /// clearing does.
  void CountGoal(const std::string& ball, const std::string& cell) {
    m_.CountGoal(ball.empty() ? kNoTag : m_.board.tags.Intern(ball), cell);
  }
  void SetupLevel() { m_.SetupLevel(); }

  // ---- for matching_test, clearing_test, specials_test and start_grid_test ----
  /// The line check's finding alone (CheckAllMatches without its decision): every line of the
  /// board added to the selection, scored, and the special it leaves noted.
  void AddLinesFound() {
    std::vector<Match::FoundLine> lines;
    std::vector<SphereId> spheres;
    m_.FindLines(lines, spheres);
    for (const Match::FoundLine& l : lines)
      m_.AddLine(std::vector<SphereId>(spheres.begin() + l.first, spheres.begin() + l.first + l.count),
                 l.axis);
  }
  /// The last forward swap, as its swap back reads it: the neighbour, the swiped sphere, the axis.
  void SetLastSwap(SphereId neighbour, SphereId swiped, SwipeAxis axis) {
    m_.saved1_ = neighbour;
    m_.saved2_ = swiped;
    m_.swipeAxis_ = axis;
  }
  /// A line clearer of its ring (or tower) at (row, col) going off, whatever stands there.
  void ApplyLineClearerAt(int row, int col, bool ring) {
    Sphere clearer;
    clearer.row = row;
    clearer.col = col;
    clearer.special = ring ? Special::RingClearer : Special::TowerClearer;
    clearer.clearsRing = ring;
    m_.ApplySpecial(clearer);
  }
  void StartDrop(std::vector<SphereId> spheres, int steps) { m_.StartDrop(std::move(spheres), steps); }
  /// The new board after two colour bombs, a second from now.
  void StartRebuild() { m_.StepRebuild(m_.agenda.Add(JobKind::Rebuild)); }
  void ShowHit(Hit hit) { m_.ShowHit(hit); }
  TagId RandomLevelColor() { return m_.RandomLevelColor(); }
  void FixStartGrid() { m_.FixStartGrid(); }

 private:
  Match& m_;
};

}  // namespace spindle::rules

namespace spindle::testing {

// ---- result_test: a line cleared by hand ----
/// Clears the spheres tower `col` files under `rows`, tagged `tag` first, as the clearing of a
/// line a check found would (the goals counted, then the level's result or the settling).
inline void ClearAsLine(rules::Match& match, int col, const std::vector<int>& rows, const std::string& tag) {
  rules::MatchProbe probe(match);
  probe.selected().clear();
  for (int r : rows) {
    const rules::Sphere* s = match.board.FiledInTower(col, r);
    ASSERT_NE(s, nullptr) << "no sphere at " << Cell{r, col};
    match.Retag(s->id, match.board.tags.Intern(tag));
    probe.selected().push_back(s->id);
  }
  probe.DestroyMatchedObjects();
}

/// A match on one level, played on the rules' own clock at 60 frames a second.
class RulesTest : public ::testing::Test {
 protected:
  RulesTest()
      : play(scene::kTowers, scene::kRows, random,
             rules::Timing{scene::kSwapDuration, scene::kReverseSwapDuration, scene::kRearrangementTime}) {
    play.store = &store;
    play.SetLog(&log);
  }

  /// Reads these levels (a JSON array) and plays the first.
  void UseLevels(const nlohmann::json& levels) { play.LoadLevels(levels.dump()); }
  /// A fresh board for the current level, settled into its slots, input open.
  void BuildBoard() {
    if (!play.levelsLoaded) UseLevels(nlohmann::json::array({LevelJson()}));
    match().StartNewBoard();
    play.inputOpen = true;
    RunUntil([&] { return match().BoardSettled(); }, 4.0);
  }
  /// Lays the base board with these cells (a colour, "ColorBomb", "RowClearer:<colour>" or
  /// "TowerClearer:<colour>"), as the driver's set_tags does.
  void Lay(const Layout& cells) {
    const nlohmann::json towers = LayoutTowers(cells);
    for (int c = 0; c < kTowers; ++c)
      for (int r = 0; r < kRows; ++r) {
        const rules::Sphere* s = match().board.FiledInTower(c, r);
        ASSERT_NE(s, nullptr) << "no sphere at " << Cell{r, c};
        const std::string tag = towers[c][r].get<std::string>();
        const size_t colon = tag.find(':');
        if (tag == "ColorBomb")
          match().PlaceSpecial(s->id, rules::Leaves::ColorBomb, rules::LineAxis::Normal, rules::kNoTag);
        else if (colon != std::string::npos)
          match().PlaceSpecial(
              s->id, rules::Leaves::LineClearer,
              tag.substr(0, colon) == "RowClearer" ? rules::LineAxis::Ring : rules::LineAxis::Tower,
              match().board.tags.Intern(tag.substr(colon + 1)));
        else
          match().Retag(s->id, match().board.tags.Intern(tag));
      }
    Frames(1);
  }
  /// One frame of the rules: the play state's early look, the due steps, the frame's end.
  void Frame() {
    clock.Advance(kDt);
    play.SetClock(clock);
    play.EarlyFrame(random, play.AtRest());
    play.LateFrame();
    play.EndFrame();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  void Run(double seconds) { Frames(static_cast<int>(seconds / kDt + 0.5)); }
  /// Frames until `done` holds, at most `seconds` of them; whether it held.
  template <class Done>
  bool RunUntil(Done done, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  /// A swipe of the sphere in (row, col) as a finger makes it: the release, then the swap.
  void Swipe(int row, int col, rules::SwipeAxis axis, rules::SwipeDirection dir) {
    ASSERT_TRUE(play.Released());
    match().SwipeCell(row, col, axis, dir);
  }
  /// The tag text of the sphere the board files under (row, col), or "" for none.
  std::string TagAt(int row, int col) {
    const rules::Sphere* s = match().board.FiledAt(row, col);
    return s ? match().board.tags.Text(s->tag) : std::string();
  }
  /// The events of the given kind since the last `TakeEvents`.
  int Count(rules::EventKind kind) const {
    return static_cast<int>(std::count_if(match().events.list.begin(), match().events.list.end(),
                                          [&](const rules::Event& e) { return e.kind == kind; }));
  }
  void TakeEvents() { match().events.clear(); }
  bool Logged(const std::string& text) const { return log.Contains(text); }

  rules::Match& match() { return play.match; }
  const rules::Match& match() const { return play.match; }
  rules::MatchProbe probe() { return rules::MatchProbe(play.match); }

  static constexpr float kDt = 1.0f / 60.0f;
  Random random{7};
  MemorySettingsStore store;
  Log log;
  play::PlayState play;
  rules::Clock clock;
};

}  // namespace spindle::testing
