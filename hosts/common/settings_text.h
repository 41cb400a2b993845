#pragma once
// The settings store's text, the same in the settings file and in the browser's localStorage:
// one JSON object of string -> 32-bit integer.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace spindle {

/// Longest settings text that is read at all. A good one holds a few kilobytes (two keys a level
/// and thirty records); refusing longer text before parsing keeps a huge file from exhausting
/// memory, and the file reader reads no more than one byte past it.
inline constexpr size_t kSettingsMaxBytes = 256 * 1024;

/// The values of `text`, or nullopt with `why` saying what is wrong with it ("cannot be parsed:
/// ...", "is not a JSON object", ...), to follow the name of where the text came from.
std::optional<std::map<std::string, int>> ParseSettingsText(const std::string& text, std::string& why);

/// The text of these values; `indent` as nlohmann::json::dump takes it (-1: one line).
std::string SettingsText(const std::map<std::string, int>& values, int indent);

/// Where a damaged copy of `name` is kept: the first of `name`.corrupt, `name`.corrupt.1,
/// `name`.corrupt.2, ... for which `taken` is false, so no older copy is ever replaced; nullopt
/// when the first `limit` names are all taken.
std::optional<std::string> CorruptCopyName(const std::string& name,
                                           const std::function<bool(const std::string&)>& taken,
                                           int limit = 1000);

}  // namespace spindle
