#pragma once
#include <string>

#include "platform/log.h"
#include "platform/services.h"

namespace spindle {

// The settings store of hosts that have a file system: one JSON object of string -> int.
// Progress and records live here, so a damaged file is moved aside (never overwritten)
// and every save replaces the file atomically.
class FileSettingsStore : public MemorySettingsStore {
 public:
  // Loads `path` at once. A missing file gives an empty store; an unreadable or malformed
  // one is logged, renamed to `<path>.corrupt` and the store starts empty.
  FileSettingsStore(std::string path, Log& log);

  // Writes the whole store: `<path>.tmp`, fsync, rename over `path`, fsync the directory.
  // Failures are logged; the previous file is then left as it was.
  void Save() override;

  const std::string& path() const { return path_; }

 private:
  void Load();
  void MoveAside(const std::string& why);

  std::string path_;
  Log& log_;
  // Set when a damaged file could not be moved aside: saving would destroy it.
  bool blocked_ = false;
};

// Where the headless host keeps its settings: $XDG_DATA_HOME/spindle/settings.json,
// else $HOME/.local/share/spindle/settings.json.
std::string DefaultSettingsPath();

}  // namespace spindle
