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

/// A share in whole percent, "85".
std::string Whole(double share) { return std::to_string(static_cast<int>(std::lround(100 * share))); }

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
  std::array<int, 3> stars = {static_cast<int>(std::floor(greedy.starsScoreP30)),
                              static_cast<int>(std::floor(greedy.starsScoreP60)),
                              static_cast<int>(std::floor(greedy.starsScoreP90))};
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

std::vector<CurveCheck> CheckCurve(const std::vector<Level>& levels, const std::vector<LevelFigures>& figures,
                                   const CurveBands& b) {
  std::map<int, const LevelFigures*> greedy, player;
  for (const LevelFigures& f : figures) {
    if (f.bot == BotKind::Greedy) greedy[f.level] = &f;
    if (f.bot == BotKind::Player) player[f.level] = &f;
  }
  const int n = static_cast<int>(levels.size());
  auto percent = [](double share) { return Percent(share) + " %"; };
  auto isHard = [&](int level) { return level < n && levels[static_cast<size_t>(level)].Hard; };
  std::vector<CurveCheck> checks;

  CurveCheck moves{"No level gives fewer than " + std::to_string(b.fewestMoves) + " moves", n > 0, ""};
  int fewest = -1;
  for (int i = 0; i < n; ++i)
    if (fewest < 0 || levels[static_cast<size_t>(i)].MaxMoves < levels[static_cast<size_t>(fewest)].MaxMoves)
      fewest = i;
  if (fewest >= 0) {
    moves.holds = levels[static_cast<size_t>(fewest)].MaxMoves >= b.fewestMoves;
    moves.detail = "the fewest: " + std::to_string(levels[static_cast<size_t>(fewest)].MaxMoves) +
                   ", level " + std::to_string(fewest + 1);
  }
  checks.push_back(moves);

  std::vector<std::string> hardNames;
  bool hardWhereDue = true;
  for (int i = 0; i < n; ++i) {
    const bool due = i + 1 >= b.firstHard && (i + 1 - b.firstHard) % b.hardEvery == 0;
    hardWhereDue = hardWhereDue && due == isHard(i);
    if (isHard(i)) hardNames.push_back(std::to_string(i + 1));
  }
  checks.push_back({"The levels marked \"Hard\" are level " + std::to_string(b.firstHard) + " and every " +
                        (b.hardEvery == 5 ? std::string("fifth") : std::to_string(b.hardEvery) + "th") +
                        " after it",
                    hardWhereDue, hardNames.empty() ? "none is marked" : "marked: " + Join(hardNames, ", ")});

  // A band of win rates over some levels, for both bots: whether every level's rate lies in it,
  // and the figures that tell (the lowest, or every level's when there are few).
  auto band = [&](const std::string& what, const std::vector<int>& chosen, double greedyLow,
                  double greedyHigh, double playerLow, double playerHigh, bool eachLevel) {
    CurveCheck c{what, true, chosen.empty() ? "no level is one of these" : ""};
    if (chosen.empty()) return c;
    std::vector<std::string> parts;
    for (const auto& [bots, name, low, high] : {std::tuple(&greedy, "greedy", greedyLow, greedyHigh),
                                                std::tuple(&player, "player", playerLow, playerHigh)}) {
      const LevelFigures* lowest = nullptr;
      std::vector<std::string> each;
      for (int level : chosen) {
        const auto it = bots->find(level);
        if (it == bots->end()) {
          c.holds = false;
          continue;
        }
        const double rate = it->second->winRate;
        c.holds = c.holds && rate >= low && rate <= high;
        if (!lowest || rate < lowest->winRate) lowest = it->second;
        each.push_back(std::to_string(level + 1) + ": " + percent(rate));
      }
      if (!lowest)
        parts.push_back(std::string("the ") + name + " bot did not play these levels");
      else if (eachLevel)
        parts.push_back(std::string(name) + " " + Join(each, ", "));
      else
        parts.push_back(std::string(name) + "'s lowest " + percent(lowest->winRate) + " on level " +
                        std::to_string(lowest->level + 1));
    }
    c.detail = Join(parts, "; ");
    return c;
  };
  std::vector<int> easy, hard, other;
  for (int i = 0; i < n; ++i) (i < b.easyUpTo ? easy : isHard(i) ? hard : other).push_back(i);
  checks.push_back(band("Levels 1 to " + std::to_string(b.easyUpTo) + ": greedy at least " +
                            Whole(b.easyGreedy) + " %, player at least " + Whole(b.easyPlayer) + " %",
                        easy, b.easyGreedy, 1, b.easyPlayer, 1, false));
  checks.push_back(band("The hard levels: greedy " + Whole(b.hardGreedyLow) + " to " +
                            Whole(b.hardGreedyHigh) + " %, player " + Whole(b.hardPlayerLow) + " to " +
                            Whole(b.hardPlayerHigh) + " %",
                        hard, b.hardGreedyLow, b.hardGreedyHigh, b.hardPlayerLow, b.hardPlayerHigh, true));
  checks.push_back(band("The other levels: greedy at least " + Whole(b.otherGreedy) + " %, player at least " +
                            Whole(b.otherPlayer) + " %",
                        other, b.otherGreedy, 1, b.otherPlayer, 1, false));

  CurveCheck after{
      "Each hard level is followed by an easier one (for both bots, the bottom of the next level's"
      " 95 % interval above the top of the hard one's)",
      !greedy.empty() && !player.empty(), ""};
  std::vector<std::string> notEasier;
  for (int level : hard) {
    if (level + 1 >= n) continue;
    bool easier = true;
    for (const auto* bots : {&greedy, &player}) {
      const auto h = bots->find(level), next = bots->find(level + 1);
      easier = easier && h != bots->end() && next != bots->end() && next->second->winLow > h->second->winHigh;
    }
    if (!easier) notEasier.push_back(std::to_string(level + 1));
  }
  after.holds = after.holds && notEasier.empty();
  after.detail = notEasier.empty() ? "" : "not after level " + Join(notEasier, ", ");
  checks.push_back(after);
  return checks;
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
  std::map<int, const LevelFigures*> greedy, random, player;
  std::vector<LevelFigures> greedyList;
  for (const LevelFigures& f : in.figures) {
    (f.bot == BotKind::Greedy ? greedy : f.bot == BotKind::Random ? random : player)[f.level] = &f;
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

  s << "## The curve\n\n"
    << "Three bots play each level. The greedy bot looks at every swap on the board and plays the one"
    << " that does most for the goals. The player bot plays more as a person does: it sees only the"
    << " towers facing it and turns the view when nothing there is worth playing, it plays for specials"
    << " (line clearers and colour bombs), and " << PlayerHabits{}.slipsPerHundred
    << " swaps in a hundred make no line. The random bot plays any swap that clears something.\n\n"
    << "The greedy bot overrates a new player. On the old level 5 (Red 80 and Blue 80 in five moves) it won"
    << " 36 % of its plays; a new player on a phone lost it 22 times in 22. It undervalues specials, so"
    << " levels that fall to colour bombs are easier for a person than it says, and it sees round the back"
    << " of the board for free, so a last ice ball or trap out of view is harder for a person than it says."
    << " The bands are therefore set with both bots.\n\n";
  if (greedy.empty()) {
    s << "The greedy bot did not play in this run.\n\n";
  } else {
    for (const CurveCheck& c : CheckCurve(in.levels, in.figures))
      s << "- " << c.what << ": " << (c.holds ? "yes" : "**no**")
        << (c.detail.empty() ? "" : " (" + c.detail + ")") << ".\n";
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
    << "A win earns at least one star. A level's `\"Stars\": [one, two, three]` are the stars scores that"
    << " earn one, two and three stars, where a win's stars score is its points and "
    << kStarPointsPerMoveLeft
    << " for each move left (the points shown and recorded are the points alone), so a quick win earns more."
    << " The thresholds are set from this run: the 30th, 60th and 90th percentiles (nearest rank, whole"
    << " points) of the stars scores of the greedy bot's wins on that level (each raised, where two would"
    << " tie, to one point above the one before), so about four in ten of its wins earn two stars or more"
    << " and one in ten all three. A player who plays better than the bot (longer lines, more cascades,"
    << " fewer moves) earns more.\n\n";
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
    << "| level | colours | moves | goals | on the board | greedy wins (95 % interval) | player wins (95 % "
       "interval) |"
    << " random wins | greedy moves in wins (median) | stars in the file | greedy win stars scores p30 / p60 "
       "/ p90 |"
    << " new here | designer's note |\n"
    << "|---|---:|---:|---|---|---|---|---:|---:|---|---|---|---|\n";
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
    const auto p = player.find(static_cast<int>(i));
    std::string gText = "-", pText = "-", rText = "-", moves = "-", measured = "-";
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
    if (p != player.end())
      pText = Percent(p->second->winRate) + " % (" + Percent(p->second->winLow) + "-" +
              Percent(p->second->winHigh) + ")";
    s << "| " << i + 1 << (level.Hard ? " Hard" : "") << " | " << colours.size() << " | " << level.MaxMoves
      << " | " << (goals.empty() ? "-" : Join(goals, ", ")) << " | " << BoardText(BoardOf(level)) << " | "
      << gText << " | " << pText << " | " << rText << " | " << moves << " | " << StarsText(FileStars(level))
      << " | " << measured << " | " << (fresh[i].empty() ? "-" : Join(fresh[i], ", ")) << " | "
      << Escape(i < in.notes.size() && !in.notes[i].empty() ? in.notes[i] : "-") << " |\n";
  }
  s << "\nA preset line clearer is a ball the level file presets with the line clearer's look"
    << " (`isEnhanced`); setting a level up gives it the look and the direction, and leaves the sphere's"
    << " own `isEnhanced` as the template has it.\n";
  return s.str();
}

}  // namespace spindle
