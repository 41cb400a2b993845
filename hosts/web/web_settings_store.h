#pragma once
// The settings store of the browser build: the whole store is one JSON object under one
// localStorage key, read at launch and written whole by each Save. As with the settings file
// on desktop, a stored value that cannot be read is never silently overwritten: it is copied
// aside under the first free one of "<key>.corrupt", "<key>.corrupt.1", ... and the store starts
// empty. Two pages of the game open at once share the key: each save merges with what the key
// holds by then (play::MergeSaved), as the settings file does.
//
// The storage itself sits behind a small interface so the logic runs (and is tested) anywhere.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/play/progress.h"
#include "hosts/common/settings_text.h"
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
    // Another page may have saved since this one read the key: what it saved is merged in.
    if (std::optional<std::map<std::string, int>> stored =
            ReadKey(", saving this game's settings in its place"))
      values_ = play::MergeSaved(*stored, values_);
    if (blocked_) return;
    if (!storage_.Write(key_, SettingsText(values_, -1)))
      Error("Settings not saved to localStorage \"" + key_ + "\": the write failed");
  }

  const std::string& key() const { return key_; }

 private:
  void Load() {
    if (!storage_.Available()) {
      Error("localStorage is not available in this browser: progress will not be kept");
      return;
    }
    if (std::optional<std::map<std::string, int>> loaded = ReadKey(", starting with empty settings"))
      values_ = std::move(*loaded);
  }

  // The values the key holds, or nullopt when it holds none that can be read: a damaged value
  // is copied aside then (once), and `then` says what follows for the store.
  std::optional<std::map<std::string, int>> ReadKey(const std::string& then) {
    const std::optional<std::string> text = storage_.Read(key_);
    if (!text) return std::nullopt;
    std::string why;
    std::optional<std::map<std::string, int>> values = ParseSettingsText(*text, why);
    if (!values && text != keptAside_) MoveAside(why, then);
    return values;
  }

  // `then` says what follows for the store ("starting with empty settings").
  void MoveAside(const std::string& why, const std::string& then) {
    const std::optional<std::string> aside =
        CorruptCopyName(key_, [this](const std::string& name) { return storage_.Read(name).has_value(); });
    const std::optional<std::string> text = storage_.Read(key_);
    if (!aside || !text || !storage_.Write(*aside, *text)) {
      blocked_ = true;
      Error("Settings in localStorage \"" + key_ + "\" " + why + "; they could not be copied aside" +
            (aside ? " to \"" + *aside + "\"" : " (every .corrupt key is taken)") +
            ", so settings will not be saved over them");
      return;
    }
    keptAside_ = *text;
    Error("Settings in localStorage \"" + key_ + "\" " + why + "; kept as \"" + *aside + "\"" + then);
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
  // The damaged text last copied aside, which the key may still hold: it is kept once.
  std::optional<std::string> keptAside_;
};

}  // namespace spindle::web
