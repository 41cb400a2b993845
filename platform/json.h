#pragma once
// JSON records filled by field name. A field the text leaves out keeps its default.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace spindle {

/// Parses `text`; on failure returns nullopt and sets `error` to what went wrong and
/// where, as "line L, column C: message".
std::optional<nlohmann::json> ParseJson(const std::string& text, std::string& error);

/// Fills a record from JSON text through its from_json; nullopt and `error` on failure.
template <class T>
std::optional<T> FromJson(const std::string& text, std::string& error) {
  auto j = ParseJson(text, error);
  if (!j) return std::nullopt;
  try {
    return j->get<T>();
  } catch (const nlohmann::json::exception& e) {
    error = e.what();
    return std::nullopt;
  }
}

}  // namespace spindle
