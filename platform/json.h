#pragma once
// JSON records filled by field name. A field the text leaves out keeps its default.
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json_tree.h"

namespace spindle {

/// The deepest nesting of arrays and objects in a record that is read whole and then handed on
/// (a settings text, a driver command): the library copies and writes values recursively, so
/// text nested deeper is refused before it is read and cannot exhaust the stack. A settings
/// text nests 1 deep, a driver command 3.
inline constexpr int kRecordMaxDepth = 64;

/// True when arrays and objects in `text` nest deeper than `limit` (brackets inside strings do
/// not count). Malformed text is left for the reader to describe.
bool NestsDeeperThan(std::string_view text, int limit);

/// What is wrong with a text refused by NestsDeeperThan(text, kRecordMaxDepth), to follow "is".
inline constexpr const char* kTooDeepText = "nested more than 64 levels deep";

/// What went wrong when reading a text ran out of memory (std::bad_alloc).
inline constexpr const char* kOutOfMemoryText = "there is not enough memory";

/// Parses `text`; on any failure of the reader (bad syntax, a number too large for a double,
/// text after the value, ...) returns nullopt and sets `error` to what went wrong and where,
/// as "line L, column C: message", or kOutOfMemoryText. Never throws a reader's error.
std::optional<nlohmann::json> ParseJson(const std::string& text, std::string& error);

/// Parses `text` as nlohmann::json::parse(text) does, throwing the reader's own error (with
/// its own message) on failure. The one reader of the code: every JSON text the game, the
/// settings and the driver read goes through this reader, ParseJson or ParseJsonTree.
nlohmann::json ParseJsonOrThrow(const std::string& text);

/// A tree's primitive as nlohmann::json holds it (null for an array or an object).
nlohmann::json JsonScalar(JsonValue v);

/// Fills a record from JSON text through its from_json; nullopt and `error` on failure.
template <class T>
std::optional<T> FromJson(const std::string& text, std::string& error) {
  auto j = ParseJson(text, error);
  if (!j) return std::nullopt;
  try {
    return j->get<T>();
  } catch (const std::exception& e) {
    error = e.what();
    return std::nullopt;
  }
}

}  // namespace spindle
