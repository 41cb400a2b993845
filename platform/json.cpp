#include "platform/json.h"

#include <algorithm>

namespace spindle {

std::optional<nlohmann::json> ParseJson(const std::string& text, std::string& error) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    // The reader reports a byte offset; people want a line and a column.
    size_t line = 1, col = 1;
    const size_t end = std::min(text.size(), e.byte > 0 ? e.byte - 1 : 0);
    for (size_t i = 0; i < end; ++i) {
      if (text[i] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    std::string what = e.what();
    // Keep the reader's message without its own "[json.exception...] parse error at line..." prefix.
    const auto colon = what.find(": ", what.find("parse error"));
    if (colon != std::string::npos) what = what.substr(colon + 2);
    error = "line " + std::to_string(line) + ", column " + std::to_string(col) + ": " + what;
    return std::nullopt;
  } catch (const nlohmann::json::exception& e) {
    // Well-formed text the reader still cannot hold, such as a number beyond a double's range.
    error = e.what();
    return std::nullopt;
  }
}

}  // namespace spindle
