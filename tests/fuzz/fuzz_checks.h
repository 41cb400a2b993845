#pragma once
// What each fuzz target checks of one input, shared by the libFuzzer programs and the test that
// replays tests/fuzz/corpus/ (the seeds and every input a fuzzer has found failing). Each check
// answers an empty string when the input was handled soundly, else what went wrong; an input
// that crashes, throws or trips a sanitizer fails in both.
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "game/play/play_state.h"
#include "hosts/common/file_settings_store.h"
#include "hosts/common/game_runner.h"
#include "hosts/headless/driver.h"
#include "hosts/web/web_settings_store.h"
#include "platform/engine.h"
#include "platform/json.h"

namespace spindle::fuzz {

namespace detail {

namespace fs = std::filesystem;
using nlohmann::json;

inline constexpr float kDt = 1.0f / 60.0f;

inline std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// localStorage as a map.
class MemoryStorage : public web::KeyValueStorage {
 public:
  bool Available() const override { return true; }
  std::optional<std::string> Read(const std::string& key) const override {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  bool Write(const std::string& key, const std::string& value) override {
    values[key] = value;
    return true;
  }
  std::map<std::string, std::string> values;
};

}  // namespace detail

// ---- the JSON reader's flat tree ----

/// A value of a tree as the library's own document.
inline nlohmann::json AsDocument(JsonValue v) {
  if (v.IsArray()) {
    nlohmann::json out = nlohmann::json::array();
    for (const JsonValue item : v) out.push_back(AsDocument(item));
    return out;
  }
  if (v.IsObject()) {
    nlohmann::json out = nlohmann::json::object();
    for (const JsonValue member : v) out[std::string(member.Key())] = AsDocument(member);
    return out;
  }
  return JsonScalar(v);
}

/// True when both hold the same: the same kinds of values (an unsigned number is not a
/// signed one) and the same values, written out the same.
inline bool SameDocument(const nlohmann::json& a, const nlohmann::json& b) {
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (a.is_array()) {
    for (size_t i = 0; i < a.size(); ++i)
      if (!SameDocument(a[i], b[i])) return false;
    return true;
  }
  if (a.is_object()) {
    for (const auto& [key, value] : a.items())
      if (!b.contains(key) || !SameDocument(value, b[key])) return false;
    return true;
  }
  const auto replace = nlohmann::json::error_handler_t::replace;
  return a.dump(-1, ' ', false, replace) == b.dump(-1, ' ', false, replace);
}

/// The flat tree reads `bytes` as nlohmann::json::parse does: the same document, or a failure,
/// of the same kind and in the same words from ParseJsonOrThrow, and in the same words from
/// ParseJsonTree as from ParseJson. ParseJson's document is the library's too.
inline std::string CheckJsonTree(std::string_view bytes) {
  const std::string text(bytes);
  const auto failureOf = [](const std::function<void()>& read) {
    try {
      read();
    } catch (const nlohmann::json::exception& e) {
      return std::to_string(e.id) + " " + e.what();
    }
    return std::string();
  };
  nlohmann::json theirs;
  const std::string theirFailure = failureOf([&] { theirs = nlohmann::json::parse(text); });
  std::string ours, dom;
  const std::optional<JsonTree> tree = ParseJsonTree(bytes, ours);
  const std::optional<nlohmann::json> doc = ParseJson(text, dom);
  if (tree.has_value() != theirFailure.empty() || doc.has_value() != theirFailure.empty())
    return tree ? "the tree reads a text the library refuses (" + theirFailure + ")"
                : "the tree refuses a text the library reads (" + ours + ")";
  if (!tree) {
    const std::string thrown = failureOf([&] { ParseJsonOrThrow(text); });
    if (thrown != theirFailure)
      return "the reader throws \"" + thrown + "\" where the library throws \"" + theirFailure + "\"";
    return ours == dom ? "" : "ParseJsonTree says \"" + ours + "\" where ParseJson says \"" + dom + "\"";
  }
  if (!SameDocument(AsDocument(tree->Root()), theirs))
    return "the tree holds another document than the library's";
  if (!SameDocument(*doc, theirs) || !SameDocument(ParseJsonOrThrow(text), theirs))
    return "the reader's document is not the library's";
  return "";
}

// ---- the level file ----

/// Levels built per input: enough to reach every field, few enough to keep runs fast.
inline constexpr int kLevelsBuilt = 3;
/// Frames each built level runs: the board's drop-in and the overlays' placement.
inline constexpr int kFramesPerLevel = 20;

/// The level file from raw bytes, read into the same tree as the library reads it, then
/// by the game as a launch reads it. A file that loads then has its first levels built on the
/// board as a level button builds them, since a value that parses can still be one the board
/// cannot take.
inline std::string CheckLevelFile(std::string_view bytes) {
  if (std::string fault = CheckJsonTree(bytes); !fault.empty()) return fault;
  auto resources = std::make_shared<MemoryResources>();
  resources->texts["LevelsData"] = std::string(bytes);
  RunnerServices services;
  services.resources = resources;
  GameRunner game(RunnerOptions{}, std::move(services));
  const InputState idle;
  game.Frame(detail::kDt, idle);  // the first frame reads the level file

  const play::PlayState& play = game.play();
  if (!game.controller()) return "the scene has no board";
  if (!play.levelsLoaded && play.levelCount() > 0) return "levels held by a game that says none loaded";

  for (int i = 0; i < play.levelCount() && i < kLevelsBuilt; ++i) {
    game.play().SetLevel(i);
    game.play().match.StartNewBoard();
    for (int f = 0; f < kFramesPerLevel; ++f) game.Frame(detail::kDt, idle);
  }
  return "";
}

// ---- the settings store ----

/// The settings file form: `text` as the file at `dir`/settings.json (the directory is emptied
/// first), read by a launch. Refused text is kept whole aside and never saved over; accepted
/// text comes back the same through a save and a fresh launch.
inline std::string CheckSettingsFile(std::string_view text, const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
  const fs::path path = dir / "settings.json";
  std::ofstream(path, std::ios::binary) << text;

  Log log;
  FileSettingsStore store(path.string(), log);
  if (!log.Pending().empty()) {
    if (!store.All().empty()) return "refused settings left values in the store";
    if (detail::ReadAll(path.string() + ".corrupt") != text) return "refused settings not kept whole aside";
    store.SetInt("LevelState_0", 1);
    store.Save();
    if (detail::ReadAll(path.string() + ".corrupt") != text) return "a save touched the copy kept aside";
    return "";
  }
  store.Save();
  FileSettingsStore again(path.string(), log);
  if (again.All() != store.All()) return "saved settings read back differently";
  if (!log.Pending().empty())
    return "saved settings refused at the next launch: " + log.Pending().front().text;
  return "";
}

/// The localStorage form: `text` as the stored value, read by a launch of the web store.
inline std::string CheckSettingsValue(std::string_view text) {
  detail::MemoryStorage storage;
  storage.values[web::WebSettingsStore::kDefaultKey] = std::string(text);
  Log log;
  web::WebSettingsStore store(storage);
  store.AttachLog(&log);
  if (!log.Pending().empty()) {
    if (!store.All().empty()) return "refused settings left values in the store";
    if (storage.Read("spindle.settings.corrupt") != std::string(text))
      return "refused settings not kept aside";
  }
  store.Save();
  web::WebSettingsStore again(storage);
  again.AttachLog(&log);
  if (again.All() != store.All()) return "saved settings read back differently";
  return "";
}

// ---- the driver ----

/// Game frames one session may run in all: a command that asks for more is skipped so one input
/// cannot hold a fuzzer for minutes of game time. Numbers outside what the driver takes still
/// reach it, since refusing them is part of what is tested.
inline constexpr double kSessionFrames = 1200;
inline constexpr size_t kSessionLines = 16;

namespace detail {

// Frames a command would run were the driver to accept it; 0 for commands that run a fixed few.
inline double FramesAsked(const json& cmd) {
  const std::string name = cmd["cmd"].get<std::string>();
  auto number = [&](const char* key) -> double {
    return cmd.contains(key) && cmd[key].is_number() ? cmd[key].get<double>() : 0.0;
  };
  if (name == "advance") return cmd.contains("frames") ? number("frames") : number("seconds") * 60.0;
  if (name == "drag") return number("frames");
  return 0.0;
}

// False for commands kept from the driver: ones naming files (a fuzzer must not rename or
// overwrite what sits on this machine) and ones that would run past the session's budget.
inline bool Allowed(const std::string& line, double& framesLeft) {
  const json cmd = json::parse(line, nullptr, false);
  if (cmd.is_discarded() || !cmd.is_object() || !cmd.contains("cmd") || !cmd["cmd"].is_string()) return true;
  if (cmd["cmd"] == "new" && (cmd.contains("levels") || cmd.contains("settings"))) return false;
  const double frames = FramesAsked(cmd);
  const bool inDriverRange = frames >= 0 && frames <= 10'000'000;
  if (inDriverRange && frames > framesLeft) return false;
  if (inDriverRange) framesLeft -= frames;
  return true;
}

}  // namespace detail

/// One driver session: each line of `input` is a command to a game launched for it (one game
/// per input keeps every finding replayable from its input alone), and each must be answered
/// by exactly one line holding a JSON object.
inline std::string CheckDriverSession(std::string_view input) {
  HeadlessOptions options;
  options.seed = 3;
  Driver driver(options);
  double framesLeft = kSessionFrames;
  size_t start = 0, lines = 0;
  while (start <= input.size() && lines < kSessionLines) {
    size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string line(input.substr(start, end - start));
    start = end + 1;
    ++lines;
    if (!detail::Allowed(line, framesLeft)) continue;
    const std::string answer = driver.Handle(line);
    const detail::json parsed = detail::json::parse(answer, nullptr, false);
    if (answer.find('\n') != std::string::npos || parsed.is_discarded() || !parsed.is_object())
      return "line " + std::to_string(lines) + " was not answered by one line of JSON: " + answer;
  }
  return "";
}

}  // namespace spindle::fuzz
