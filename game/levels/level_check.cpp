// Reading the level file field by field, so that a fault in one field is named and given a
// sound value instead of failing the whole file or reaching the game as an undefined number.
#include "game/levels/level_check.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>

#include "game/rules/kinds.h"
#include "game/rules/match.h"
#include "game/rules/moves.h"
#include "game/rules/reshuffle.h"
#include "game/rules/tags.h"
#include "platform/json_tree.h"

namespace spindle {

using rules::ColorIndexOf;
using rules::ColorTagList;
using rules::kColorBombTag;
using rules::kColorTags;

namespace {

constexpr size_t kLongestShownText = 60;

/// The six colour names, as the reasons list them.
const std::string& AllColours() {
  static const std::string all = [] {
    std::string out;
    for (const char* tag : kColorTags) out += (out.empty() ? "" : ", ") + std::string(tag);
    return out;
  }();
  return all;
}

/// What a cell that names no overlay is, as the reasons say it: 'neither "Glass" nor "Trap"'.
const std::string& OverlayNames() {
  static const std::string text = [] {
    std::string out = "neither";
    for (size_t i = 0; i < rules::kOverlays.size(); ++i)
      out += std::string(i == 0                             ? " \""
                         : i + 1 == rules::kOverlays.size() ? " nor \""
                                                            : ", \"") +
             rules::kOverlays[i].cell + "\"";
    return out;
  }();
  return text;
}

bool IsColour(std::string_view tag) { return ColorIndexOf(tag) >= 0; }

/// A text value as a designer would look for it in the file: quoted, long texts cut.
std::string ShownText(std::string_view text) {
  std::string s(text);
  if (s.size() > kLongestShownText) {
    size_t cut = kLongestShownText;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    s = s.substr(0, cut) + "...";
  }
  return JsonString(s);
}

/// A value as a designer would look for it in the file: scalars as written (long texts cut),
/// lists of scalars when short, anything else by its kind. Never walks deeper than one level.
std::string Shown(JsonValue v) {
  if (v.IsObject()) return "an object";
  if (v.IsArray()) {
    bool flat = v.Size() <= 8;
    for (const JsonValue item : v) flat = flat && item.IsPrimitive();
    if (flat) {
      std::string text = v.Written();
      if (text.size() <= kLongestShownText) return text;
    }
    return "a list of " + std::to_string(v.Size()) + (v.Size() == 1 ? " item" : " items");
  }
  if (v.IsString()) return ShownText(v.Text());
  return v.Written();
}

/// Why `v` is no 32-bit whole number, or nothing when it is one (then `out` holds it).
std::optional<std::string> NotAnInt(JsonValue v, int& out) {
  switch (v.kind()) {
    case JsonValue::Kind::Unsigned: {
      const std::uint64_t u = v.Unsigned();
      if (u > static_cast<std::uint64_t>(INT_MAX)) return "is too large (at most 2147483647)";
      out = static_cast<int>(u);
      return std::nullopt;
    }
    case JsonValue::Kind::Integer: {
      const std::int64_t i = v.Integer();
      if (i > INT_MAX) return "is too large (at most 2147483647)";
      if (i < INT_MIN) return "is too small (at least -2147483648)";
      out = static_cast<int>(i);
      return std::nullopt;
    }
    case JsonValue::Kind::Float: {
      const double d = v.Float();
      if (d != std::floor(d)) return "is not a whole number";
      if (d > static_cast<double>(INT_MAX)) return "is too large (at most 2147483647)";
      if (d < static_cast<double>(INT_MIN)) return "is too small (at least -2147483648)";
      out = static_cast<int>(d);
      return std::nullopt;
    }
    default:
      return "is not a number";
  }
}

constexpr size_t kNoItem = static_cast<size_t>(-1);

/// Where a value sits in its level, e.g. "Balls[2].Coordinates": a field, or an item of a
/// list and maybe a field inside it. Written out only when a problem names it.
struct Place {
  const char* field;
  size_t item = kNoItem;
  const char* inner = nullptr;

  std::string Text() const {
    std::string out = field;
    if (item != kNoItem) out += "[" + std::to_string(item) + "]";
    if (inner) (out += '.') += inner;
    return out;
  }
};

const std::string& MovesDefault() {
  static const std::string text = "the level allows " + std::to_string(kDefaultMaxMoves) + " moves";
  return text;
}

const std::string& AllColoursDefault() {
  static const std::string text = "the level plays with all six colours (" + AllColours() + ")";
  return text;
}

/// One bit for each colour index.
using ColourSet = unsigned;
ColourSet ColourBit(std::string_view tag) {
  const int colour = ColorIndexOf(tag);
  return colour < 0 ? 0u : 1u << colour;
}

/// Reads one level object into a record, noting every problem on the way. The texts of a
/// problem (its place, its value, its reason) are made only when there is one.
class LevelReader {
 public:
  LevelReader(BoardShape shape, std::vector<LevelProblem>& problems) : shape_(shape), problems_(problems) {}

  Level Read(JsonValue v, int index) {
    index_ = index;
    number_.reset();
    Level level;
    if (!v.IsObject()) {
      Note({""}, v,
           "is not a level object; the level plays with every default (all six colours, " +
               std::to_string(kDefaultMaxMoves) + " moves, no balls, no win conditions)");
      level.Colors = ColorTagList();
      level.MaxMoves = kDefaultMaxMoves;
      return level;
    }
    // The number first, so every later line of this level can name it.
    if (const JsonValue n = Field(v, "LevelNumber", {"LevelNumber"}, "it reads as 0"))
      if (!Int(n, {"LevelNumber"}, "it reads as 0", level.LevelNumber)) number_ = level.LevelNumber;
    ReadColors(v, level);
    level.MaxMoves = kDefaultMaxMoves;
    if (const JsonValue m = Field(v, "MaxMoves", {"MaxMoves"}, MovesDefault())) {
      int moves = 0;
      if (!Int(m, {"MaxMoves"}, MovesDefault(), moves)) {
        if (moves >= 1)
          level.MaxMoves = moves;
        else
          Note({"MaxMoves"}, m, "is not positive; " + MovesDefault());
      }
    }
    if (const JsonValue balls = List(v, "Balls", "the level has no preset balls")) {
      level.Balls.reserve(balls.Size());
      size_t b = 0;
      for (const JsonValue ball : balls) level.Balls.push_back(ReadBall(ball, b++));
    }
    if (const JsonValue conditions = List(v, "WinConditions", "the level has no win conditions")) {
      level.WinConditions.reserve(conditions.Size());
      size_t k = 0;
      for (const JsonValue condition : conditions)
        level.WinConditions.push_back(ReadCondition(condition, k++));
    }
    ReadStars(v, level);
    level.Hard = Flag(v, "Hard", {"Hard"}, false, "the level is not marked hard");
    CheckConditionColours(level);
    return level;
  }

  /// The level number of the level last read, when it read as one.
  std::optional<int> number() const { return number_; }

  /// A problem of the level last read; `value` as shown, none for a missing field.
  void NoteText(std::string field, std::optional<std::string> value, std::string why, bool warning = false) {
    problems_.push_back({index_, number_, std::move(field), std::move(value), std::move(why), warning});
  }

 private:
  void Note(const Place& field, JsonValue value, std::string why) {
    NoteText(field.Text(), Shown(value), std::move(why));
  }
  void Missing(const Place& field, std::string_view fallback) {
    NoteText(field.Text(), std::nullopt, "is missing; " + std::string(fallback));
  }

  /// The value under `key`, or none with a problem when it is missing.
  JsonValue Field(JsonValue object, std::string_view key, const Place& field, std::string_view fallback) {
    const JsonValue v = object.Find(key);
    if (!v) Missing(field, fallback);
    return v;
  }
  /// The list under `key`, or none with a problem when it is missing or no list.
  JsonValue List(JsonValue object, const char* key, std::string_view fallback) {
    const JsonValue v = Field(object, key, {key}, fallback);
    if (v && !v.IsArray()) {
      Note({key}, v, "is not a list; " + std::string(fallback));
      return {};
    }
    return v;
  }
  /// True (with a problem) when `v` is no 32-bit whole number; otherwise `out` holds it.
  bool Int(JsonValue v, const Place& field, std::string_view fallback, int& out) {
    int value = 0;
    if (const std::optional<std::string> why = NotAnInt(v, value)) {
      Note(field, v, *why + "; " + std::string(fallback));
      return true;
    }
    out = value;
    return false;
  }
  /// A text field; `fallback` says what a missing or mistyped one means. Missing is a
  /// problem only where the field is `required`.
  std::string Text(JsonValue object, std::string_view key, const Place& field, bool required,
                   std::string_view fallback) {
    const JsonValue v = object.Find(key);
    if (!v) {
      if (required) Missing(field, fallback);
      return {};
    }
    if (!v.IsString()) {
      Note(field, v, "is not a text; " + std::string(fallback));
      return {};
    }
    return std::string(v.Text());
  }
  /// A true/false field, false when missing (no problem unless `required`) or mistyped.
  bool Flag(JsonValue object, std::string_view key, const Place& field, bool required,
            std::string_view fallback) {
    const JsonValue v = object.Find(key);
    if (!v) {
      if (required) Missing(field, fallback);
      return false;
    }
    if (!v.IsBoolean()) {
      Note(field, v, "is not true or false; " + std::string(fallback));
      return false;
    }
    return v.Boolean();
  }

  void ReadColors(JsonValue v, Level& level) {
    const JsonValue colours = List(v, "Colors", AllColoursDefault());
    ColourSet distinct = 0;
    if (colours) {
      level.Colors.reserve(colours.Size());
      size_t k = 0;
      for (const JsonValue c : colours) {
        const Place field{"Colors", k++};
        if (!c.IsString()) {
          Note(field, c, "is not a colour name; it is left out");
        } else if (!IsColour(c.Text())) {
          Note(field, c, "is not a colour (" + AllColours() + "); it is left out");
        } else {
          level.Colors.emplace_back(c.Text());
          distinct |= ColourBit(c.Text());
        }
      }
      // One colour makes a line of every refill: the cascade would never end.
      if (FewerThanTwo(distinct))
        Note({"Colors"}, colours, "holds fewer than two distinct colours; " + AllColoursDefault());
    }
    if (FewerThanTwo(distinct)) level.Colors = ColorTagList();
  }
  static bool FewerThanTwo(ColourSet colours) { return (colours & (colours - 1)) == 0; }

  /// The optional star thresholds: three whole numbers, none negative, each above the one
  /// before. Any fault leaves the level without stars, as a file without the key.
  void ReadStars(JsonValue v, Level& level) {
    const JsonValue list = v.Find("Stars");
    if (!list) return;
    const std::string_view none = "the level shows no stars";
    if (!list.IsArray()) {
      Note({"Stars"}, list, "is not a list; " + std::string(none));
      return;
    }
    if (list.Size() != 3) {
      Note({"Stars"}, list,
           "does not hold three thresholds (one, two and three stars); " + std::string(none));
      return;
    }
    std::vector<int> stars;
    stars.reserve(3);
    size_t k = 0;
    for (const JsonValue star : list) {
      const Place field{"Stars", k++};
      int value = 0;
      if (Int(star, field, none, value)) return;
      if (value < 0) {
        Note(field, star, "is negative; " + std::string(none));
        return;
      }
      if (!stars.empty() && value <= stars.back()) {
        Note({"Stars"}, list, "is not ascending (each threshold above the one before); " + std::string(none));
        return;
      }
      stars.push_back(value);
    }
    level.Stars = std::move(stars);
  }

  Ball ReadBall(JsonValue v, size_t b) {
    Ball ball;
    if (!v.IsObject()) {
      Note({"Balls", b}, v, "is not a ball object; it is left out");
      return ball;
    }
    const std::string_view left = "the ball is left out";
    bool placed = false;
    const Place coordinates{"Balls", b, "Coordinates"};
    if (const JsonValue c = Field(v, "Coordinates", coordinates, left)) {
      if (!c.IsString()) {
        Note(coordinates, c, "is not a text \"row,col\"; " + std::string(left));
      } else {
        ball.Coordinates = c.Text();
        placed = CheckCell(ball.Coordinates, c, b, coordinates);
      }
    }
    const Place type{"Balls", b, "Type"};
    ball.Type = Text(v, "Type", type, true, "the sphere keeps its own colour");
    if (!ball.Type.empty() && !IsColour(ball.Type))
      NoteText(type.Text(), ShownText(ball.Type),
               "is not a colour (" + AllColours() + "); the sphere takes it as its tag, with no colour look");
    ball.isEnhanced =
        Flag(v, "isEnhanced", {"Balls", b, "isEnhanced"}, false, "the ball takes the plain look");
    if (ball.isEnhanced) {
      const std::string_view vertical = "the ball takes the vertical look";
      const Place enhanced{"Balls", b, "Enhanced"};
      if (const JsonValue e = Field(v, "Enhanced", enhanced, vertical)) {
        if (!e.IsObject())
          Note(enhanced, e, "is not an object; " + std::string(vertical));
        else
          ball.Enhanced.isHorizontal =
              Flag(e, "isHorizontal", {"Balls", b, "Enhanced.isHorizontal"}, true, vertical);
      }
    }
    const Place cell{"Balls", b, "Cell"};
    ball.Cell = Text(v, "Cell", cell, false, "no overlay is placed");
    rules::OverlayKind kind = rules::OverlayKind::Ice;
    if (!ball.Cell.empty() && !rules::OverlayNamed(ball.Cell, kind))
      NoteText(cell.Text(), ShownText(ball.Cell), "is " + OverlayNames() + "; no overlay is placed");
    if (placed) presetColours_ |= ColourBit(ball.Type);
    return ball;
  }

  /// True when the ball's cell is on the board (so the ball is placed).
  bool CheckCell(const std::string& text, JsonValue v, size_t b, const Place& field) {
    const std::optional<std::pair<int, int>> cell = ParseCoordinates(text);
    if (!cell) {
      Note(field, v, "is not \"row,col\" (two whole numbers); the ball is left out");
      return false;
    }
    const auto [row, col] = *cell;
    if (shape_.known() && (row < 0 || row >= shape_.rows || col < 0 || col >= shape_.towers)) {
      Note(field, v,
           "lies outside the board (rows 0 to " + std::to_string(shape_.rows - 1) + ", towers 0 to " +
               std::to_string(shape_.towers - 1) + "); the ball is left out");
      return false;
    }
    const auto [it, fresh] = cells_.emplace(*cell, b);
    if (!fresh)
      Note(field, v,
           "is the cell of Balls[" + std::to_string(it->second) +
               "] too; the later ball decides the sphere's colour and look, and both overlays are placed");
    return true;
  }

  WinCondition ReadCondition(JsonValue v, size_t k) {
    WinCondition c;
    if (!v.IsObject()) {
      Note({"WinConditions", k}, v, "is not a win condition object; it is left out");
      return c;
    }
    const std::string never = "the condition can never be met";
    const Place ball{"WinConditions", k, "Ball"};
    const Place cell{"WinConditions", k, "Cell"};
    c.Ball = Text(v, "Ball", ball, true, "it reads as \"\"");
    c.Cell = Text(v, "Cell", cell, true, "it reads as \"\"");
    // A colour bomb is cleared, and counted, like a sphere: by its tag.
    const bool ballKnown = c.Ball.empty() || IsColour(c.Ball) || c.Ball == kColorBombTag;
    rules::OverlayKind kind = rules::OverlayKind::Ice;
    const bool cellKnown = c.Cell.empty() || rules::OverlayNamed(c.Cell, kind);
    if (!ballKnown)
      NoteText(ball.Text(), ShownText(c.Ball),
               "is not a colour (" + AllColours() + ") nor \"" + std::string(kColorBombTag) + "\"; " + never);
    if (!cellKnown) NoteText(cell.Text(), ShownText(c.Cell), "is " + OverlayNames() + "; " + never);
    if (ballKnown && cellKnown && c.Ball.empty() == c.Cell.empty())
      NoteText(Place{"WinConditions", k}.Text(), std::nullopt,
               std::string(c.Ball.empty() ? "names neither a colour (Ball) nor an overlay (Cell)"
                                          : "names both a colour (Ball) and an overlay (Cell)") +
                   "; " + never);
    const std::string_view leftOut = "the condition is left out (as a Need of 0)";
    const Place need{"WinConditions", k, "Need"};
    if (const JsonValue n = Field(v, "Need", need, leftOut)) {
      int value = 0;
      if (!Int(n, need, leftOut, value)) {
        c.Need = value;
        if (value < 1) Note(need, n, "is not positive; the condition is not shown and never blocks a win");
      }
    }
    if (const JsonValue done = v.Find("Done")) {
      int ignored = 0;
      Int(done, {"WinConditions", k, "Done"}, "the game counts from 0 anyway", ignored);
    }
    return c;
  }

  /// A colour condition needs its colour on the board: among the level's colours or preset.
  void CheckConditionColours(const Level& level) {
    ColourSet colours = presetColours_;
    for (const std::string& colour : level.Colors) colours |= ColourBit(colour);
    for (size_t k = 0; k < level.WinConditions.size(); ++k) {
      const WinCondition& c = level.WinConditions[k];
      const ColourSet bit = ColourBit(c.Ball);
      if (bit == 0 || (colours & bit) != 0) continue;
      NoteText(Place{"WinConditions", k, "Ball"}.Text(), ShownText(c.Ball),
               "can never appear: it is not in Colors and no ball is preset with it");
    }
    presetColours_ = 0;
    cells_.clear();
  }

  BoardShape shape_;
  std::vector<LevelProblem>& problems_;
  int index_ = -1;
  std::optional<int> number_;
  ColourSet presetColours_ = 0;  ///< colours of the balls placed in the level last read
  std::map<std::pair<int, int>, size_t> cells_;
};

/// A level's start boards dealt as the game deals them, by the rules themselves, on a match of
/// the reading's own (its own draws, no log, no events): the columns and their colours, the
/// presets, a second later the start grid's fixer, then the columns' landing.
class StartBoardTrial {
 public:
  /// Levels of a file whose start boards are dealt: a file of many more (which a level file's
  /// size allows) would take long to read. Levels alike are dealt once.
  static constexpr size_t kMostLevels = 1000;

  explicit StartBoardTrial(BoardShape shape) : match_(shape.towers, shape.rows, random_) {
    match_.recorded = 0;
  }

  /// What the deals of a level gave.
  struct Tried {
    int dealt = 0;
    int lineFree = 0;             ///< deals the fixer left without a line
    bool plays = false;           ///< one of those, or a shuffle of one, has a swap that clears
    std::vector<int> recoloured;  ///< by ball: deals in which the fixer changed its colour
  };

  /// The deals of `level` (see StartDeals), each from a seed of its own; none past kMostLevels.
  const Tried* Try(const Level& level, StartDeals deals) {
    std::string key = deals == StartDeals::All ? "all|" : "one|";
    for (const std::string& colour : level.Colors) key += colour + ",";
    for (const Ball& b : level.Balls) (((((key += '|') += b.Coordinates) += ',') += b.Type) += ',') += b.Cell;
    if (const auto it = tried_.find(key); it != tried_.end()) return &it->second;
    if (tried_.size() >= kMostLevels) return nullptr;
    Tried t;
    t.recoloured.assign(level.Balls.size(), 0);
    // The faults are the first kStartDeals deals' in either way, so the game and the checker agree.
    auto more = [&] {
      if (t.dealt < kStartDeals) return !(t.plays && deals == StartDeals::UntilOnePlays);
      return deals == StartDeals::All && t.lineFree > 0 && t.dealt < kWarningDeals;
    };
    while (more()) {
      Deal(level, static_cast<uint64_t>(++t.dealt));
      const bool lineFree = !match_.HasLine();
      const bool decides = t.dealt <= kStartDeals;
      if (decides) t.lineFree += lineFree ? 1 : 0;
      if (decides) t.plays = t.plays || (lineFree && finder_.HasMove(match_));
      for (const Preset& p : presets_)
        if (const rules::Sphere* s = match_.board.Get(p.sphere); s && s->tag != p.tag) ++t.recoloured[p.ball];
      // As the game does with a board at rest that has no move.
      if (t.dealt == kStartDeals && t.lineFree > 0 && !t.plays) {
        if (!reshuffle_) reshuffle_ = std::make_unique<rules::Reshuffle>();
        t.plays = reshuffle_->Shuffle(match_, finder_, random_);
      }
    }
    return &tried_.emplace(std::move(key), std::move(t)).first->second;
  }

 private:
  void Deal(const Level& level, uint64_t seed) {
    random_.Seed(seed);
    match_.Reset();
    match_.levels.assign(1, level);
    match_.levelIndex = 0;
    match_.agenda.clock = {};
    // A second a frame: each wait of the deal is over by the next frame.
    auto frame = [this] {
      match_.agenda.clock.Advance(1.0f);
      match_.Tick();
    };
    match_.StartNewBoard();
    frame();  // the board is built, its presets on it
    presets_.clear();
    const rules::Board& board = match_.board;
    for (size_t b = 0; b < level.Balls.size(); ++b) {
      const std::optional<std::pair<int, int>> cell = ParseCoordinates(level.Balls[b].Coordinates);
      // Only a colour is recoloured by the fixer; a preset of another tag is a problem of its own.
      if (!IsColour(level.Balls[b].Type) || !cell || cell->second < 0 || cell->second >= board.towers())
        continue;
      if (const rules::Sphere* s = board.FiledInTower(cell->second, cell->first))
        presets_.push_back({b, s->id, s->tag});
    }
    frame();  // the fixer
    frame();  // the columns land
  }

  struct Preset {
    size_t ball;
    rules::SphereId sphere;
    rules::TagId tag;
  };
  Random random_;
  rules::Match match_;
  rules::MoveFinder finder_;
  std::unique_ptr<rules::Reshuffle> reshuffle_;
  std::vector<Preset> presets_;
  std::map<std::string, Tried> tried_;
};

/// Notes what no deal of the level's start board gave (a board without lines, a swap) and, with
/// every deal, the presets the fixer recoloured.
void NoteStartBoards(const Level& level, const StartBoardTrial::Tried& t, StartDeals deals,
                     LevelReader& reader) {
  const std::string tried = " (" + std::to_string(std::min(t.dealt, kStartDeals)) + " deals tried)";
  if (t.lineFree == 0)
    reader.NoteText(
        "", std::nullopt,
        "no start board without lines can be dealt" + tried + "; the board starts with its lines");
  else if (!t.plays)
    reader.NoteText(
        "", std::nullopt,
        "no swap can ever be made: no start board dealt, nor a shuffle of one, has a swap that clears" +
            tried + "; the level cannot be played");
  if (deals != StartDeals::All) return;
  // The deal does not know the presets, so any of them may land beside two dealt spheres of its
  // colour: the ones seen recoloured are named, in one line for the level.
  std::string seen;
  for (size_t b = 0; b < t.recoloured.size(); ++b)
    if (t.recoloured[b] > 0)
      seen += (seen.empty() ? "" : ", ") + std::to_string(b) + " (" + ShownText(level.Balls[b].Coordinates) +
              " " + level.Balls[b].Type + ", in " + std::to_string(t.recoloured[b]) + " of " +
              std::to_string(t.dealt) + " deals)";
  if (!seen.empty())
    reader.NoteText("Balls", seen,
                    "can stand in a line with the spheres dealt round them, which the start grid's fixer "
                    "recolours: those presets then start in another colour",
                    true);
}

}  // namespace

bool LevelFileReading::sound() const {
  return std::none_of(problems.begin(), problems.end(), [](const LevelProblem& p) { return !p.warning; });
}

std::string LevelProblem::Text() const {
  std::string out = warning ? "warning: " : "";
  if (level >= 0) {
    out += "level index " + std::to_string(level) +
           (levelNumber ? " (LevelNumber " + std::to_string(*levelNumber) + ")" : " (no LevelNumber)") + ": ";
  }
  out += field;
  if (value) out += (field.empty() ? "" : " ") + *value;
  if (!field.empty() || value) out += " ";
  return out + why;
}

LevelFileReading ReadLevelFile(std::string_view text, BoardShape shape, StartDeals deals) {
  LevelFileReading reading;
  std::string error;
  const std::optional<JsonTree> doc = ParseJsonTree(text, error);
  if (!doc) {
    reading.problems.push_back({-1, std::nullopt, "", std::nullopt, "could not be read: " + error});
    return reading;
  }
  const JsonValue root = doc->Root();
  if (!root.IsArray()) {
    reading.problems.push_back({-1, std::nullopt, "", std::nullopt,
                                "could not be read: it holds " + Shown(root) + ", not a list of levels"});
    return reading;
  }
  reading.levels.emplace();
  reading.levels->reserve(root.Size());
  if (root.Size() == 0) reading.problems.push_back({-1, std::nullopt, "", std::nullopt, "holds no levels"});
  LevelReader reader(shape, reading.problems);
  std::optional<StartBoardTrial> trial;
  if (shape.known() && deals != StartDeals::None) trial.emplace(shape);
  bool untried = false;
  std::map<int, int> firstWithNumber;
  int i = 0;
  for (const JsonValue level : root) {
    reading.levels->push_back(reader.Read(level, i));
    if (trial) {
      if (const StartBoardTrial::Tried* t = trial->Try(reading.levels->back(), deals))
        NoteStartBoards(reading.levels->back(), *t, deals, reader);
      else
        untried = true;
    }
    if (const std::optional<int> n = reader.number()) {
      const auto [it, fresh] = firstWithNumber.emplace(*n, i);
      if (!fresh)
        reader.NoteText("LevelNumber", std::to_string(*n),
                        "is also the LevelNumber of level index " + std::to_string(it->second));
    }
    ++i;
  }
  if (untried)
    reading.problems.push_back({-1, std::nullopt, "", std::nullopt,
                                "holds more than " + std::to_string(StartBoardTrial::kMostLevels) +
                                    " different levels: the start boards of the others are not dealt",
                                true});
  return reading;
}

}  // namespace spindle
