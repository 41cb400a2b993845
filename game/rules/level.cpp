#include "game/rules/level.h"

#include <charconv>

namespace spindle {

namespace {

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

}  // namespace spindle
