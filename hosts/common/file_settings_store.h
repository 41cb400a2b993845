#pragma once
#include <string>

#include "platform/log.h"
#include "platform/services.h"

namespace spindle {

// The settings store of hosts that have a file system: one JSON object of string -> int.
// Progress and records live here, so nothing the store finds is ever deleted or saved over
// unless it was read whole, and every save replaces the file atomically. Two launches may share
// the file: each save merges with what the file holds by then (play::MergeSaved).
class FileSettingsStore : public MemorySettingsStore {
 public:
  // Loads `path` at once. A missing file gives an empty store. A damaged one (not a settings
  // document, or larger than kSettingsMaxBytes) is logged and renamed to the first free one of
  // `<path>.corrupt`,
  // `<path>.corrupt.1`, ...; the store starts empty. A file that cannot be read, a directory or
  // anything else that is not a regular file is logged and left alone, and the store never saves
  // over it. A symbolic link is followed: the file it leads to is read, kept aside and saved.
  FileSettingsStore(std::string path, Log& log);

  // Writes the whole store, holding a lock on the settings file's directory meanwhile: reads
  // the file and merges it into the store, writes a temp file of this save's own beside it
  // (created anew, never through a link), fsync, rename over the settings file, fsync the
  // directory, and removes the temp files of saves that were cut short. Failures are logged;
  // the previous file is then left as it was.
  void Save() override;

  const std::string& path() const { return path_; }

  // The steps of a save, each reached once the one before it is done: the temp file created,
  // the settings written into it and synced, the temp file renamed over the settings file.
  enum class SaveStep { TempCreated, TempWritten, Replaced };

 protected:
  // Called at each step of a save: a seam for tests that stop a save there.
  virtual void Reached(SaveStep) {}

 private:
  void Load();
  void SaveLocked(int dirFd, bool locked);
  // `then` says what follows for the store ("starting with empty settings").
  void MoveAside(const std::string& why, const std::string& then);
  // Settings will not be saved over what is at the path; says so once now, and at every save.
  void Refuse(const std::string& why);

  std::string path_;
  // The file the path leads to once symbolic links are followed; where reads and saves go.
  std::string file_;
  Log& log_;
  // Set when saving would destroy something that could not be read or moved aside.
  bool blocked_ = false;
  std::string blockedWhy_;
};

// Where the headless host keeps its settings: $XDG_DATA_HOME/spindle/settings.json,
// else $HOME/.local/share/spindle/settings.json.
std::string DefaultSettingsPath();

}  // namespace spindle
