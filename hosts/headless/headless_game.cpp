/*
 * Copies the launch options that a runner has fields for; the file choices reach it through the
 * services instead, and dt stays in options_ for Step.
 */
#include "hosts/headless/headless_game.h"

namespace spindle {

namespace {

RunnerOptions RunnerOptionsOf(const HeadlessOptions& o) {
  RunnerOptions r;
  r.seed = o.seed;
  r.adUnitId = o.adUnitId;
  r.failAdLoads = o.failAdLoads;
  r.firstLevelGuide = o.guide;
  r.reshuffle = o.reshuffle;
  r.debugKeys = o.debugKeys;
  return r;
}

}  // namespace

HeadlessGame::HeadlessGame(const HeadlessOptions& options, RunnerServices services)
    : GameRunner(RunnerOptionsOf(options), std::move(services)), options_(options) {}

}  // namespace spindle
