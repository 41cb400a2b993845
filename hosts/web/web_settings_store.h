#pragma once
// The settings store of the browser build: the whole store is one JSON object under one
// localStorage key, read at launch and written whole by each Save. As with the settings file
// on desktop, a stored value that cannot be read is never silently overwritten: it is copied
// aside under "<key>.corrupt" and the store starts empty.
//
// The storage itself sits behind a small interface so the logic runs (and is tested) anywhere.
#include <climits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/log.h"
#include "platform/services.h"

namespace spindle::web {

/// A string key-value storage such as the browser's localStorage.
class KeyValueStorage {
 public:
  virtual ~KeyValueStorage() = default;
  /// False when the storage cannot be used at all (blocked, private mode on some browsers).
  virtual bool Available() const = 0;
  /// The value, or nullopt when the key is absent.
  virtual std::optional<std::string> Read(const std::string& key) const = 0;
  /// False when the write failed (quota exceeded, storage blocked).
  virtual bool Write(const std::string& key, const std::string& value) = 0;
};

class WebSettingsStore : public MemorySettingsStore {
 public:
  static constexpr const char* kDefaultKey = "spindle.settings";

  /// Loads the store at once. Problems are logged once a log is attached.
  explicit WebSettingsStore(KeyValueStorage& storage, std::string key = kDefaultKey)
      : storage_(storage), key_(std::move(key)) {
    Load();
  }

  /// Where problems are written from now on; lines found before it are written to it now.
  void AttachLog(Log* log) {
    log_ = log;
    if (!log_) return;
    for (std::string& line : pending_) log_->Error(std::move(line));
    pending_.clear();
  }

  void Save() override {
    MemorySettingsStore::Save();
    if (blocked_) {
      Error("Settings not saved: localStorage \"" + key_ +
            "\" holds damaged settings that could not be copied aside");
      return;
    }
    if (!storage_.Available()) {
      Error("Settings not saved: localStorage is not available in this browser");
      return;
    }
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [k, v] : values_) doc[k] = v;
    if (!storage_.Write(key_, doc.dump()))
      Error("Settings not saved to localStorage \"" + key_ + "\": the write failed");
  }

  const std::string& key() const { return key_; }

 private:
  void Load() {
    if (!storage_.Available()) {
      Error("localStorage is not available in this browser: progress will not be kept");
      return;
    }
    const std::optional<std::string> text = storage_.Read(key_);
    if (!text) return;
    const nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    if (doc.is_discarded()) return MoveAside("cannot be parsed");
    if (!doc.is_object()) return MoveAside("is not a JSON object");
    std::map<std::string, int> loaded;
    for (const auto& [k, v] : doc.items()) {
      const bool fits =
          (v.is_number_unsigned() && v.get<unsigned long long>() <= INT_MAX) ||
          (v.is_number_integer() && v.get<long long>() >= INT_MIN && v.get<long long>() <= INT_MAX);
      if (!fits)
        return MoveAside("holds a value that is not a 32-bit integer at key \"" + k + "\": " + v.dump());
      loaded[k] = v.get<int>();
    }
    values_ = std::move(loaded);
  }

  void MoveAside(const std::string& why) {
    const std::string aside = key_ + ".corrupt";
    const std::optional<std::string> text = storage_.Read(key_);
    if (!text || !storage_.Write(aside, *text)) {
      blocked_ = true;
      Error("Settings in localStorage \"" + key_ + "\" " + why + "; they could not be copied aside to \"" +
            aside + "\", so settings will not be saved over them");
      return;
    }
    Error("Settings in localStorage \"" + key_ + "\" " + why + "; kept as \"" + aside +
          "\", starting with empty settings");
  }

  void Error(std::string line) {
    if (log_)
      log_->Error(std::move(line));
    else
      pending_.push_back(std::move(line));
  }

  KeyValueStorage& storage_;
  std::string key_;
  Log* log_ = nullptr;
  std::vector<std::string> pending_;
  // Set when damaged settings could not be copied aside: saving would destroy them.
  bool blocked_ = false;
};

}  // namespace spindle::web
