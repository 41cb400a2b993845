// Reading the level file field by field, so that a fault in one field is named and given a
// sound value instead of failing the whole file or reaching the game as an undefined number.
#include "game/levels/level_check.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <map>
#include <set>

#include "game/board/board_layout.h"
#include "platform/json.h"

namespace spindle {

namespace {

using nlohmann::json;

constexpr size_t kLongestShownText = 60;

std::string AllColours() {
  std::string out;
  for (const char* tag : kColorTags) out += (out.empty() ? "" : ", ") + std::string(tag);
  return out;
}

bool IsColour(const std::string& tag) { return ColorIndexOf(tag) >= 0; }

/// A value as a designer would look for it in the file: scalars as written (long texts cut),
/// lists of scalars when short, anything else by its kind. Never walks deeper than one level.
std::string Shown(const json& v) {
  if (v.is_object()) return "an object";
  if (v.is_array()) {
    bool flat = v.size() <= 8;
    for (const json& item : v) flat = flat && item.is_primitive();
    if (flat) {
      std::string text = v.dump(-1, ' ', false, json::error_handler_t::replace);
      if (text.size() <= kLongestShownText) return text;
    }
    return "a list of " + std::to_string(v.size()) + (v.size() == 1 ? " item" : " items");
  }
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    if (s.size() > kLongestShownText) {
      size_t cut = kLongestShownText;
      while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;  // whole characters
      s = s.substr(0, cut) + "...";
    }
    return json(s).dump(-1, ' ', false, json::error_handler_t::replace);
  }
  return v.dump();
}

/// Why `v` is no 32-bit whole number, or nothing when it is one (then `out` holds it).
std::optional<std::string> NotAnInt(const json& v, int& out) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<json::number_unsigned_t>();
    if (u > static_cast<json::number_unsigned_t>(INT_MAX)) return "is too large (at most 2147483647)";
    out = static_cast<int>(u);
    return std::nullopt;
  }
  if (v.is_number_integer()) {
    const auto i = v.get<json::number_integer_t>();
    if (i > INT_MAX) return "is too large (at most 2147483647)";
    if (i < INT_MIN) return "is too small (at least -2147483648)";
    out = static_cast<int>(i);
    return std::nullopt;
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (d != std::floor(d)) return "is not a whole number";
    if (d > static_cast<double>(INT_MAX)) return "is too large (at most 2147483647)";
    if (d < static_cast<double>(INT_MIN)) return "is too small (at least -2147483648)";
    out = static_cast<int>(d);
    return std::nullopt;
  }
  return "is not a number";
}

/// Reads one level object into a record, noting every problem on the way.
class LevelReader {
 public:
  LevelReader(BoardShape shape, std::vector<LevelProblem>& problems) : shape_(shape), problems_(problems) {}

  Level Read(const json& v, int index) {
    index_ = index;
    number_.reset();
    Level level;
    if (!v.is_object()) {
      Note("", v,
           "is not a level object; the level plays with every default (all six colours, " +
               std::to_string(kDefaultMaxMoves) + " moves, no balls, no win conditions)");
      level.Colors = ColorTagList();
      level.MaxMoves = kDefaultMaxMoves;
      return level;
    }
    // The number first, so every later line of this level can name it.
    if (const json* n = Field(v, "LevelNumber", "LevelNumber", "it reads as 0"))
      if (!Int(*n, "LevelNumber", "it reads as 0", level.LevelNumber)) number_ = level.LevelNumber;
    ReadColors(v, level);
    const std::string movesDefault = "the level allows " + std::to_string(kDefaultMaxMoves) + " moves";
    level.MaxMoves = kDefaultMaxMoves;
    if (const json* m = Field(v, "MaxMoves", "MaxMoves", movesDefault)) {
      int moves = 0;
      if (!Int(*m, "MaxMoves", movesDefault, moves)) {
        if (moves >= 1)
          level.MaxMoves = moves;
        else
          Note("MaxMoves", *m, "is not positive; " + movesDefault);
      }
    }
    if (const json* balls = List(v, "Balls", "the level has no preset balls"))
      for (size_t b = 0; b < balls->size(); ++b) level.Balls.push_back(ReadBall((*balls)[b], b));
    if (const json* conditions = List(v, "WinConditions", "the level has no win conditions"))
      for (size_t k = 0; k < conditions->size(); ++k)
        level.WinConditions.push_back(ReadCondition((*conditions)[k], k));
    ReadStars(v, level);
    CheckConditionColours(level);
    return level;
  }

  /// The level number of the level last read, when it read as one.
  std::optional<int> number() const { return number_; }

  /// A problem of the level last read; `value` as shown, none for a missing field.
  void NoteText(const std::string& field, std::optional<std::string> value, std::string why) {
    problems_.push_back({index_, number_, field, std::move(value), std::move(why)});
  }
  void Note(const std::string& field, const json& value, std::string why) {
    NoteText(field, Shown(value), std::move(why));
  }

 private:
  /// The value under `key`, or null with a problem when it is missing.
  const json* Field(const json& object, const char* key, const std::string& field,
                    const std::string& fallback) {
    const auto it = object.find(key);
    if (it == object.end()) {
      NoteText(field, std::nullopt, "is missing; " + fallback);
      return nullptr;
    }
    return &*it;
  }
  /// The list under `key`, or null with a problem when it is missing or no list.
  const json* List(const json& object, const char* key, const std::string& fallback) {
    const json* v = Field(object, key, key, fallback);
    if (v && !v->is_array()) {
      Note(key, *v, "is not a list; " + fallback);
      return nullptr;
    }
    return v;
  }
  /// True (with a problem) when `v` is no 32-bit whole number; otherwise `out` holds it.
  bool Int(const json& v, const std::string& field, const std::string& fallback, int& out) {
    int value = 0;
    if (const std::optional<std::string> why = NotAnInt(v, value)) {
      Note(field, v, *why + "; " + fallback);
      return true;
    }
    out = value;
    return false;
  }
  /// A text field; `fallback` says what a missing or mistyped one means. Missing is a
  /// problem only where the field is `required`.
  std::string Text(const json& object, const char* key, const std::string& field, bool required,
                   const std::string& fallback) {
    const auto it = object.find(key);
    if (it == object.end()) {
      if (required) NoteText(field, std::nullopt, "is missing; " + fallback);
      return {};
    }
    if (!it->is_string()) {
      Note(field, *it, "is not a text; " + fallback);
      return {};
    }
    return it->get<std::string>();
  }
  /// A true/false field, false when missing (no problem unless `required`) or mistyped.
  bool Flag(const json& object, const char* key, const std::string& field, bool required,
            const std::string& fallback) {
    const auto it = object.find(key);
    if (it == object.end()) {
      if (required) NoteText(field, std::nullopt, "is missing; " + fallback);
      return false;
    }
    if (!it->is_boolean()) {
      Note(field, *it, "is not true or false; " + fallback);
      return false;
    }
    return it->get<bool>();
  }

  void ReadColors(const json& v, Level& level) {
    const std::string palette = "the level plays with all six colours (" + AllColours() + ")";
    const json* colours = List(v, "Colors", palette);
    std::set<std::string> distinct;
    if (colours) {
      for (size_t k = 0; k < colours->size(); ++k) {
        const json& c = (*colours)[k];
        const std::string field = "Colors[" + std::to_string(k) + "]";
        if (!c.is_string()) {
          Note(field, c, "is not a colour name; it is left out");
        } else if (!IsColour(c.get<std::string>())) {
          Note(field, c, "is not a colour (" + AllColours() + "); it is left out");
        } else {
          level.Colors.push_back(c.get<std::string>());
          distinct.insert(level.Colors.back());
        }
      }
      // One colour makes a line of every refill: the cascade would never end.
      if (distinct.size() < 2) Note("Colors", *colours, "holds fewer than two distinct colours; " + palette);
    }
    if (distinct.size() < 2) level.Colors = ColorTagList();
  }

  /// The optional star thresholds: three whole numbers, none negative, each above the one
  /// before. Any fault leaves the level without stars, as a file without the key.
  void ReadStars(const json& v, Level& level) {
    const auto it = v.find("Stars");
    if (it == v.end()) return;
    const std::string none = "the level shows no stars";
    if (!it->is_array()) {
      Note("Stars", *it, "is not a list; " + none);
      return;
    }
    if (it->size() != 3) {
      Note("Stars", *it, "does not hold three thresholds (one, two and three stars); " + none);
      return;
    }
    std::vector<int> stars;
    for (size_t k = 0; k < 3; ++k) {
      const std::string field = "Stars[" + std::to_string(k) + "]";
      int value = 0;
      if (Int((*it)[k], field, none, value)) return;
      if (value < 0) {
        Note(field, (*it)[k], "is negative; " + none);
        return;
      }
      if (!stars.empty() && value <= stars.back()) {
        Note("Stars", *it, "is not ascending (each threshold above the one before); " + none);
        return;
      }
      stars.push_back(value);
    }
    level.Stars = std::move(stars);
  }

  Ball ReadBall(const json& v, size_t b) {
    const std::string at = "Balls[" + std::to_string(b) + "]";
    Ball ball;
    if (!v.is_object()) {
      Note(at, v, "is not a ball object; it is left out");
      return ball;
    }
    const std::string left = "the ball is left out";
    bool placed = false;
    if (const json* c = Field(v, "Coordinates", at + ".Coordinates", left)) {
      if (!c->is_string()) {
        Note(at + ".Coordinates", *c, "is not a text \"row,col\"; " + left);
      } else {
        ball.Coordinates = c->get<std::string>();
        placed = CheckCell(ball.Coordinates, *c, b, at + ".Coordinates");
      }
    }
    ball.Type = Text(v, "Type", at + ".Type", true, "the sphere keeps its own colour");
    if (!ball.Type.empty() && !IsColour(ball.Type))
      Note(at + ".Type", json(ball.Type),
           "is not a colour (" + AllColours() + "); the sphere takes it as its tag, with no colour look");
    ball.isEnhanced = Flag(v, "isEnhanced", at + ".isEnhanced", false, "the ball takes the plain look");
    if (ball.isEnhanced) {
      const std::string vertical = "the ball takes the vertical look";
      if (const json* e = Field(v, "Enhanced", at + ".Enhanced", vertical)) {
        if (!e->is_object())
          Note(at + ".Enhanced", *e, "is not an object; " + vertical);
        else
          ball.Enhanced.isHorizontal =
              Flag(*e, "isHorizontal", at + ".Enhanced.isHorizontal", true, vertical);
      }
    }
    ball.Cell = Text(v, "Cell", at + ".Cell", false, "no overlay is placed");
    if (!ball.Cell.empty() && ball.Cell != "Glass" && ball.Cell != "Trap")
      Note(at + ".Cell", json(ball.Cell), "is neither \"Glass\" nor \"Trap\"; no overlay is placed");
    if (placed && !ball.Type.empty()) presetTypes_.insert(ball.Type);
    return ball;
  }

  /// True when the ball's cell is on the board (so the ball is placed).
  bool CheckCell(const std::string& text, const json& v, size_t b, const std::string& field) {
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

  WinCondition ReadCondition(const json& v, size_t k) {
    const std::string at = "WinConditions[" + std::to_string(k) + "]";
    WinCondition c;
    if (!v.is_object()) {
      Note(at, v, "is not a win condition object; it is left out");
      return c;
    }
    const std::string never = "the condition can never be met";
    c.Ball = Text(v, "Ball", at + ".Ball", true, "it reads as \"\"");
    c.Cell = Text(v, "Cell", at + ".Cell", true, "it reads as \"\"");
    // A colour bomb is cleared, and counted, like a sphere: by its tag.
    const bool ballKnown = c.Ball.empty() || IsColour(c.Ball) || c.Ball == kColorBombTag;
    const bool cellKnown = c.Cell.empty() || c.Cell == "Glass" || c.Cell == "Trap";
    if (!ballKnown)
      Note(at + ".Ball", json(c.Ball),
           "is not a colour (" + AllColours() + ") nor \"" + std::string(kColorBombTag) + "\"; " + never);
    if (!cellKnown) Note(at + ".Cell", json(c.Cell), "is neither \"Glass\" nor \"Trap\"; " + never);
    if (ballKnown && cellKnown && c.Ball.empty() == c.Cell.empty())
      NoteText(at, std::nullopt,
               std::string(c.Ball.empty() ? "names neither a colour (Ball) nor an overlay (Cell)"
                                          : "names both a colour (Ball) and an overlay (Cell)") +
                   "; " + never);
    const std::string leftOut = "the condition is left out (as a Need of 0)";
    if (const json* need = Field(v, "Need", at + ".Need", leftOut)) {
      int value = 0;
      if (!Int(*need, at + ".Need", leftOut, value)) {
        c.Need = value;
        if (value < 1)
          Note(at + ".Need", *need, "is not positive; the condition is not shown and never blocks a win");
      }
    }
    if (const auto done = v.find("Done"); done != v.end()) {
      int ignored = 0;
      Int(*done, at + ".Done", "the game counts from 0 anyway", ignored);
    }
    return c;
  }

  /// A colour condition needs its colour on the board: among the level's colours or preset.
  void CheckConditionColours(const Level& level) {
    const std::set<std::string> colours(level.Colors.begin(), level.Colors.end());
    for (size_t k = 0; k < level.WinConditions.size(); ++k) {
      const WinCondition& c = level.WinConditions[k];
      if (!IsColour(c.Ball) || colours.count(c.Ball) || presetTypes_.count(c.Ball)) continue;
      Note("WinConditions[" + std::to_string(k) + "].Ball", json(c.Ball),
           "can never appear: it is not in Colors and no ball is preset with it");
    }
    presetTypes_.clear();
    cells_.clear();
  }

  BoardShape shape_;
  std::vector<LevelProblem>& problems_;
  int index_ = -1;
  std::optional<int> number_;
  std::set<std::string> presetTypes_;
  std::map<std::pair<int, int>, size_t> cells_;
};

std::optional<int> ParseInt(std::string_view piece) {
  while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
  while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  int value = 0;
  const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string LevelProblem::Text() const {
  std::string out;
  if (level >= 0) {
    out = "level index " + std::to_string(level) +
          (levelNumber ? " (LevelNumber " + std::to_string(*levelNumber) + ")" : " (no LevelNumber)") + ": ";
  }
  out += field;
  if (value) out += (field.empty() ? "" : " ") + *value;
  if (!field.empty() || value) out += " ";
  return out + why;
}

std::optional<std::pair<int, int>> ParseCoordinates(std::string_view text) {
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const size_t next = text.find(',', comma + 1);
  const std::optional<int> row = ParseInt(text.substr(0, comma));
  const std::optional<int> col = ParseInt(
      text.substr(comma + 1, next == std::string_view::npos ? std::string_view::npos : next - comma - 1));
  if (!row || !col) return std::nullopt;
  return std::pair{*row, *col};
}

LevelFileReading ReadLevelFile(std::string_view text, BoardShape shape) {
  LevelFileReading reading;
  std::string error;
  const std::optional<json> doc = ParseJson(std::string(text), error);
  if (!doc) {
    reading.problems.push_back({-1, std::nullopt, "", std::nullopt, "could not be read: " + error});
    return reading;
  }
  if (!doc->is_array()) {
    reading.problems.push_back({-1, std::nullopt, "", std::nullopt,
                                "could not be read: it holds " + Shown(*doc) + ", not a list of levels"});
    return reading;
  }
  reading.levels.emplace();
  if (doc->empty()) reading.problems.push_back({-1, std::nullopt, "", std::nullopt, "holds no levels"});
  LevelReader reader(shape, reading.problems);
  std::map<int, int> firstWithNumber;
  for (size_t i = 0; i < doc->size(); ++i) {
    reading.levels->push_back(reader.Read((*doc)[i], static_cast<int>(i)));
    if (const std::optional<int> n = reader.number()) {
      const auto [it, fresh] = firstWithNumber.emplace(*n, static_cast<int>(i));
      if (!fresh)
        reader.NoteText("LevelNumber", std::to_string(*n),
                        "is also the LevelNumber of level index " + std::to_string(it->second));
    }
  }
  return reading;
}

}  // namespace spindle
