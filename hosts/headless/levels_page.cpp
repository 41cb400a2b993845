#include "hosts/headless/levels_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "game/view/looks.h"

namespace spindle {

namespace {

const char* const kNumberWords[] = {"no", "one", "two", "three", "four", "five", "six"};

std::string Word(int n) { return n >= 0 && n <= 6 ? kNumberWords[n] : std::to_string(n); }

std::string Percent(double share) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", 100 * share);
  return b;
}

std::string Join(const std::vector<std::string>& parts, const std::string& by) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : by) + p;
  return out;
}

bool IsColour(const std::string& tag) { return ColorIndexOf(tag) >= 0; }

/// The kind of a win condition that can block a win: a colour, "Glass", "Trap" or "ColorBomb".
std::optional<std::string> GoalKind(const WinCondition& c) {
  if (c.Need < 1) return std::nullopt;
  if (IsColour(c.Ball)) return std::string("colour");
  if (c.Ball == "ColorBomb" && c.Cell.empty()) return std::string("ColorBomb");
  if (c.Ball.empty() && (c.Cell == "Glass" || c.Cell == "Trap")) return c.Cell;
  return std::nullopt;
}

std::string GoalText(const WinCondition& c) {
  const std::string need = std::to_string(c.Need);
  if (IsColour(c.Ball)) return c.Ball + " " + need;
  if (c.Ball == "ColorBomb") return need + (c.Need == 1 ? " colour bomb" : " colour bombs");
  if (c.Cell == "Glass") return need + (c.Need == 1 ? " ice ball" : " ice balls");
  if (c.Cell == "Trap") return need + (c.Need == 1 ? " trap cell" : " trap cells");
  return "?";
}

struct Board {
  int ice = 0, traps = 0, clearers = 0;
};

Board BoardOf(const Level& level) {
  Board b;
  for (const spindle::Ball& ball : level.Balls) {
    b.ice += ball.Cell == "Glass";
    b.traps += ball.Cell == "Trap";
    b.clearers += ball.isEnhanced && IsColour(ball.Type);
  }
  return b;
}

std::string BoardText(const Board& b) {
  std::vector<std::string> parts;
  auto add = [&](int n, const char* one, const char* many) {
    if (n) parts.push_back(std::to_string(n) + " " + (n == 1 ? one : many));
  };
  add(b.ice, "ice ball", "ice balls");
  add(b.traps, "trap cell", "trap cells");
  add(b.clearers, "preset line clearer", "preset line clearers");
  return parts.empty() ? "-" : Join(parts, ", ");
}

std::string StarsText(const std::optional<std::array<int, 3>>& s) {
  if (!s) return "-";
  return std::to_string((*s)[0]) + " / " + std::to_string((*s)[1]) + " / " + std::to_string((*s)[2]);
}

std::optional<std::array<int, 3>> FileStars(const Level& level) {
  if (level.Stars.size() != 3) return std::nullopt;
  return std::array<int, 3>{level.Stars[0], level.Stars[1], level.Stars[2]};
}

std::string Escape(std::string text) {
  std::string out;
  for (char ch : text) out += ch == '|' ? std::string("\\|") : std::string(1, ch);
  return out;
}

}  // namespace

std::vector<std::vector<std::string>> NewInLevels(const std::vector<Level>& levels) {
  std::vector<std::vector<std::string>> out;
  std::set<size_t> colourCounts;
  std::set<std::string> goalKinds;
  int mostKinds = 1, mostColourGoals = 1;
  bool ice = false, traps = false, clearers = false;
  const char* const kindNames[][2] = {{"colour", "a colour goal"},
                                      {"Glass", "an ice-ball goal"},
                                      {"Trap", "a trap-cell goal"},
                                      {"ColorBomb", "a colour-bomb goal"}};
  for (const Level& level : levels) {
    std::vector<std::string> fresh;
    std::set<std::string> colours;
    for (const std::string& c : level.Colors)
      if (IsColour(c)) colours.insert(c);
    if (colourCounts.insert(colours.size()).second)
      fresh.push_back(Word(static_cast<int>(colours.size())) + " colours");
    const Board b = BoardOf(level);
    if (b.ice && !ice) fresh.push_back("ice balls");
    if (b.traps && !traps) fresh.push_back("trap cells");
    if (b.clearers && !clearers) fresh.push_back("preset line clearers");
    ice = ice || b.ice;
    traps = traps || b.traps;
    clearers = clearers || b.clearers;
    std::set<std::string> kinds;
    int colourGoals = 0;
    for (const WinCondition& c : level.WinConditions)
      if (const std::optional<std::string> kind = GoalKind(c)) {
        kinds.insert(*kind);
        colourGoals += *kind == "colour";
      }
    for (const auto& [kind, name] : kindNames)
      if (kinds.count(kind) && goalKinds.insert(kind).second) fresh.push_back(name);
    if (colourGoals > mostColourGoals) {
      fresh.push_back(Word(colourGoals) + " colour goals");
      mostColourGoals = colourGoals;
    }
    if (static_cast<int>(kinds.size()) > mostKinds) {
      fresh.push_back("goals of " + Word(static_cast<int>(kinds.size())) + " kinds at once");
      mostKinds = static_cast<int>(kinds.size());
    }
    out.push_back(fresh);
  }
  return out;
}

std::optional<std::array<int, 3>> MeasuredStars(const LevelFigures& greedy) {
  if (greedy.wins == 0) return std::nullopt;
  std::array<int, 3> stars = {static_cast<int>(std::floor(greedy.winScoreP30)),
                              static_cast<int>(std::floor(greedy.winScoreP60)),
                              static_cast<int>(std::floor(greedy.winScoreP90))};
  for (size_t k = 1; k < stars.size(); ++k) stars[k] = std::max(stars[k], stars[k - 1] + 1);
  return stars;
}

std::vector<int> ClearlyHarderThanNeighbours(const std::vector<LevelFigures>& greedy) {
  std::map<int, const LevelFigures*> byLevel;
  for (const LevelFigures& f : greedy) byLevel[f.level] = &f;
  std::vector<int> hard;
  for (const auto& [level, f] : byLevel) {
    const auto before = byLevel.find(level - 1), after = byLevel.find(level + 1);
    if (before == byLevel.end() && after == byLevel.end()) continue;
    const bool belowBefore = before == byLevel.end() || f->winHigh < before->second->winLow;
    const bool belowAfter = after == byLevel.end() || f->winHigh < after->second->winLow;
    if (belowBefore && belowAfter) hard.push_back(level);
  }
  return hard;
}

std::vector<std::string> ParseLevelNotes(const std::string& text, size_t levelCount, std::string& error) {
  std::vector<std::string> notes(levelCount);
  std::istringstream in(text);
  int lineNumber = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    const size_t colon = line.find(':', start);
    int level = 0;
    bool number = colon != std::string::npos && colon > start;
    for (size_t i = start; number && i < colon; ++i) {
      if (line[i] < '0' || line[i] > '9' || level > 100000) {
        number = false;
        break;
      }
      level = level * 10 + (line[i] - '0');
    }
    if (!number || level < 1 || static_cast<size_t>(level) > levelCount) {
      if (error.empty())
        error = "line " + std::to_string(lineNumber) + " is not \"N: text\" for a level 1 to " +
                std::to_string(levelCount) + ": " + line;
      continue;
    }
    std::string note = line.substr(colon + 1);
    note.erase(0, std::min(note.size(), note.find_first_not_of(" \t")));
    std::string& slot = notes[static_cast<size_t>(level - 1)];
    slot += (slot.empty() ? "" : " ") + note;
  }
  return notes;
}

std::string LevelsPage(const LevelsPageInput& in) {
  std::map<int, const LevelFigures*> greedy, random;
  std::vector<LevelFigures> greedyList;
  for (const LevelFigures& f : in.figures) {
    (f.bot == BotKind::Greedy ? greedy : random)[f.level] = &f;
    if (f.bot == BotKind::Greedy) greedyList.push_back(f);
  }
  const std::vector<std::vector<std::string>> fresh = NewInLevels(in.levels);
  std::ostringstream s;
  s << "# The campaign: " << in.levels.size() << " levels and how hard they are\n\n"
    << "This page is made by `simulate` from the level file `" << in.levelsFile << "`: " << in.plays
    << " plays a level for each bot (seed " << in.seed << "). Do not edit it by hand; the designer's"
    << " line on each level comes from the notes file. Make it again after any change to the levels with\n\n"
    << "```sh\n"
    << in.command << "\n"
    << "```\n\n";
  if (!in.chartLink.empty()) s << "![Win rate by level](" << in.chartLink << ")\n\n";

  s << "## The curve\n\n";
  if (greedy.empty()) {
    s << "The greedy bot did not play in this run.\n\n";
  } else {
    std::vector<std::string> first;
    bool firstHold = true;
    for (int level = 0; level < 3; ++level)
      if (const auto it = greedy.find(level); it != greedy.end()) {
        first.push_back(Percent(it->second->winRate) + " %");
        firstHold = firstHold && it->second->winRate >= 0.95;
      }
    s << "- The first three levels, won by the greedy bot in at least 95 % of plays: "
      << (firstHold ? "yes" : "**no**") << " (" << Join(first, ", ") << ").\n";
    const LevelFigures* lowest = nullptr;
    for (const auto& [level, f] : greedy)
      if (!lowest || f->winRate < lowest->winRate) lowest = f;
    s << "- No level below 15 %: " << (lowest->winRate >= 0.15 ? "yes" : "**no**") << "; the lowest is level "
      << lowest->level + 1 << " at " << Percent(lowest->winRate) << " %.\n";
    std::vector<std::string> hard;
    for (int level : ClearlyHarderThanNeighbours(greedyList)) hard.push_back(std::to_string(level + 1));
    s << "- Clearly harder than both neighbours (the top of its 95 % interval under the bottom of"
      << " each neighbour's): "
      << (hard.empty() ? "none" : (hard.size() == 1 ? "level " : "levels ") + Join(hard, ", ")) << ".\n";
    if (!random.empty()) {
      double smallest = 2;
      int at = -1;
      int notBelow = 0;
      for (const auto& [level, g] : greedy)
        if (const auto r = random.find(level); r != random.end()) {
          const double gap = g->winRate - r->second->winRate;
          notBelow += r->second->winHigh >= g->winLow;
          if (gap < smallest) {
            smallest = gap;
            at = level;
          }
        }
      s << "- The random bot below the greedy one on every level (the top of its interval under the"
        << " bottom of greedy's): "
        << (notBelow == 0 ? "yes"
                          : "**no**, on " + std::to_string(notBelow) + (notBelow == 1 ? " level" : " levels"))
        << "; the smallest gap is " << Percent(smallest) << " points, on level " << at + 1 << ".\n";
    }
    s << "\n";
  }

  s << "## Stars\n\n"
    << "A level's `\"Stars\": [one, two, three]` are the scores that earn one, two and three stars. They"
    << " are set from this run: the 30th, 60th and 90th percentiles (nearest rank, whole points) of the"
    << " scores of the greedy bot's wins on that level (each raised, where two would tie, to one point above"
    << " the one before), so about seven in ten of its wins earn a star"
    << " or more, four in ten two stars and one in ten all three. A player who plays better than the bot"
    << " (longer lines, more cascades) earns more.\n\n";
  std::vector<std::string> mismatched;
  for (size_t i = 0; i < in.levels.size(); ++i) {
    const auto g = greedy.find(static_cast<int>(i));
    if (g == greedy.end()) continue;
    const std::optional<std::array<int, 3>> measured = MeasuredStars(*g->second);
    if (measured != FileStars(in.levels[i])) mismatched.push_back(std::to_string(i + 1));
  }
  if (!greedy.empty())
    s << "The level file's thresholds "
      << (mismatched.empty() ? "are the ones measured here on every level."
                             : "differ from the ones measured here on levels " + Join(mismatched, ", ") +
                                   "; set them again from the table.")
      << "\n\n";

  s << "## Levels\n\n"
    << "| level | colours | moves | goals | on the board | greedy wins (95 % interval) | random wins |"
    << " greedy moves in wins (median) | stars in the file | greedy win scores p30 / p60 / p90 | new here |"
    << " designer's note |\n"
    << "|---:|---:|---:|---|---|---|---:|---:|---|---|---|---|\n";
  for (size_t i = 0; i < in.levels.size(); ++i) {
    const Level& level = in.levels[i];
    std::set<std::string> colours;
    for (const std::string& c : level.Colors)
      if (IsColour(c)) colours.insert(c);
    std::vector<std::string> goals;
    for (const WinCondition& c : level.WinConditions)
      if (GoalKind(c)) goals.push_back(GoalText(c));
    const auto g = greedy.find(static_cast<int>(i));
    const auto r = random.find(static_cast<int>(i));
    std::string gText = "-", rText = "-", moves = "-", measured = "-";
    if (g != greedy.end()) {
      const LevelFigures& f = *g->second;
      gText = Percent(f.winRate) + " % (" + Percent(f.winLow) + "-" + Percent(f.winHigh) + ")";
      if (f.wins) {
        char b[32];
        std::snprintf(b, sizeof b, "%.1f", f.movesMedianWins);
        moves = b;
      }
      measured = StarsText(MeasuredStars(f));
    }
    if (r != random.end()) rText = Percent(r->second->winRate) + " %";
    s << "| " << i + 1 << " | " << colours.size() << " | " << level.MaxMoves << " | "
      << (goals.empty() ? "-" : Join(goals, ", ")) << " | " << BoardText(BoardOf(level)) << " | " << gText
      << " | " << rText << " | " << moves << " | " << StarsText(FileStars(level)) << " | " << measured
      << " | " << (fresh[i].empty() ? "-" : Join(fresh[i], ", ")) << " | "
      << Escape(i < in.notes.size() && !in.notes[i].empty() ? in.notes[i] : "-") << " |\n";
  }
  s << "\nA preset line clearer is a ball the level file presets with the line clearer's look"
    << " (`isEnhanced`); setting a level up gives it the look and the direction, and leaves the sphere's"
    << " own `isEnhanced` as the template has it.\n";
  return s.str();
}

}  // namespace spindle
