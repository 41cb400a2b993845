#include "hosts/common/settings_text.h"

#include <climits>
#include <new>
#include <nlohmann/json.hpp>

#include "platform/json.h"

namespace spindle {

namespace {

using nlohmann::json;

// Only integers that fit an int count; 1.5, true, "3" or 2^40 make the text damaged.
bool ReadInt(const json& v, int& out) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<unsigned long long>();
    if (u > static_cast<unsigned long long>(INT_MAX)) return false;
    out = static_cast<int>(u);
    return true;
  }
  if (v.is_number_integer()) {
    const auto i = v.get<long long>();
    if (i < INT_MIN || i > INT_MAX) return false;
    out = static_cast<int>(i);
    return true;
  }
  return false;
}

std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

std::optional<std::map<std::string, int>> ParseBoundedText(const std::string& text, std::string& why) {
  json doc;
  try {
    doc = ParseJsonOrThrow(text);
  } catch (const json::exception& e) {
    why = std::string("cannot be parsed: ") + e.what();
    return std::nullopt;
  }
  if (!doc.is_object()) {
    why = "is not a JSON object";
    return std::nullopt;
  }
  std::map<std::string, int> values;
  for (const auto& [key, value] : doc.items()) {
    int v = 0;
    if (!ReadInt(value, v)) {
      why = "holds a value that is not a 32-bit integer at key " + Dump(key) + ": " + Dump(value);
      return std::nullopt;
    }
    values[key] = v;
  }
  return values;
}

}  // namespace

std::optional<std::map<std::string, int>> ParseSettingsText(const std::string& text, std::string& why) {
  if (NestsDeeperThan(text, kRecordMaxDepth)) {
    why = std::string("is ") + kTooDeepText;
    return std::nullopt;
  }
  if (text.size() > kSettingsMaxBytes) {
    why = "is larger than " + std::to_string(kSettingsMaxBytes / 1024) + " KiB";
    return std::nullopt;
  }
  try {
    return ParseBoundedText(text, why);
  } catch (const std::bad_alloc&) {
    why = "cannot be read whole (out of memory)";
    return std::nullopt;
  }
}

std::string SettingsText(const std::map<std::string, int>& values, int indent) {
  json doc = json::object();
  for (const auto& [key, value] : values) doc[key] = value;
  return doc.dump(indent, ' ', false, json::error_handler_t::replace);
}

std::optional<std::string> CorruptCopyName(const std::string& name,
                                           const std::function<bool(const std::string&)>& taken, int limit) {
  for (int i = 0; i < limit; ++i) {
    std::string candidate = name + ".corrupt";
    if (i > 0) candidate += '.' + std::to_string(i);
    if (!taken(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace spindle
