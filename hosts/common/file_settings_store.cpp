/*
 * Keeps a map of settings in memory and mirrors it in one JSON file. The constructor resolves
 * links once and loads the file; Save writes the whole map to a temp file and renames it over the
 * old one. Load ends in one of three ways: values filled, empty and free to save (nothing was
 * there, or the damaged file was renamed away), or empty with blocked_ set. Nothing clears
 * blocked_ again, so from then on each Save logs the reason and stops before it touches the disk.
 */
#include "hosts/common/file_settings_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "hosts/common/settings_text.h"

namespace spindle {

namespace fs = std::filesystem;

namespace {

std::string ErrnoText(int err = errno) { return std::strerror(err); }

// Symbolic links followed to the file they lead to (which need not exist yet); a link that
// goes on too long, in a loop say, is left as it is and fails where it is used.
fs::path FollowLinks(fs::path p) {
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec))) return p;
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) return p;
    // A relative target counts from the link's own directory: /a/s.json leading to data/s.json
    // becomes /a/data/s.json.
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  return p;
}

}  // namespace

FileSettingsStore::FileSettingsStore(std::string path, Log& log)
    : path_(std::move(path)), file_(FollowLinks(path_).string()), log_(log) {
  Load();
}

void FileSettingsStore::Load() {
  std::error_code ec;
  const auto status = fs::status(file_, ec);
  // Tested before ec, because status() may set ec for a missing file too, and a first start would
  // then block saving.
  if (status.type() == fs::file_type::not_found) return;
  if (ec) return Refuse("cannot be looked at (" + ec.message() + ")");
  if (fs::is_directory(status)) return Refuse("is a directory, not a settings file");
  if (!fs::is_regular_file(status)) return Refuse("is not a regular file");

  // A file that is there but cannot be read may hold good progress: report it, never replace it.
  std::ifstream in(file_, std::ios::binary);
  if (!in) return Refuse("cannot be read (" + ErrnoText() + ")");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return Refuse("cannot be read (" + ErrnoText() + ")");

  std::string why;
  std::optional<std::map<std::string, int>> loaded = ParseSettingsText(text.str(), why);
  if (!loaded) return MoveAside(why);
  values_ = std::move(*loaded);
}

void FileSettingsStore::Refuse(const std::string& why) {
  blocked_ = true;
  blockedWhy_ = why;
  log_.Error("Settings file " + path_ + " " + why +
             "; starting with empty settings, which will not be saved over it");
}

void FileSettingsStore::MoveAside(const std::string& why) {
  // symlink_status looks at the name itself, so a dangling link counts as taken, and so does a
  // name whose check fails.
  const std::optional<std::string> aside = CorruptCopyName(file_, [](const std::string& name) {
    std::error_code ec;
    return fs::symlink_status(name, ec).type() != fs::file_type::not_found;
  });
  std::error_code ec;
  if (aside) fs::rename(file_, *aside, ec);
  // Without a free name no rename was tried and ec is still clear, so both are tested. Either way
  // the damaged file is still in place, and a save would destroy it.
  if (!aside || ec) {
    blocked_ = true;
    blockedWhy_ = "holds a damaged file that could not be moved aside";
    log_.Error("Settings file " + path_ + " " + why + "; it could not be moved aside" +
               (aside ? " to " + *aside + " (" + ec.message() + ")" : " (every .corrupt name is taken)") +
               ", so settings will not be saved over it");
    return;
  }
  log_.Error("Settings file " + path_ + " " + why + "; kept as " + *aside + ", starting with empty settings");
}

void FileSettingsStore::Save() {
  MemorySettingsStore::Save();
  if (blocked_) {
    log_.Error("Settings not saved: " + path_ + " " + blockedWhy_);
    return;
  }

  const std::string text = SettingsText(values_, 2) + "\n";

  const fs::path target(file_);
  // A bare file name has no parent path; the current directory is then the one created and synced.
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    log_.Error("Settings not saved: cannot create directory " + dir.string() + " (" + ec.message() + ")");
    return;
  }

  // Beside the target, so the rename stays on one file system, where it replaces the file in one
  // step.
  const std::string tmp = file_ + ".tmp";
  auto fail = [&](const std::string& what) {
    log_.Error("Settings not saved to " + path_ + ": " + what);
    std::remove(tmp.c_str());
  };

  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    log_.Error("Settings not saved to " + path_ + ": cannot open " + tmp + " (" + ErrnoText() + ")");
    return;  // nothing of ours to clean up
  }
  // Each step runs only if the one before worked. fflush hands the buffer to the system and fsync
  // forces it to disk; renaming earlier could leave a partial file after a power loss.
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = ok && std::fflush(f) == 0;
  ok = ok && ::fsync(fileno(f)) == 0;
  // Saved now because fclose, which must run even after a failure, may change errno.
  int err = ok ? 0 : errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    fail("cannot write " + tmp + " (" + ErrnoText(err) + ")");
    return;
  }
  if (std::rename(tmp.c_str(), file_.c_str()) != 0) {
    fail("cannot rename " + tmp + " (" + ErrnoText() + ")");
    return;
  }
  // The rename itself is only durable once the directory entry is on disk.
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new file is already in place here, so a failure is logged without undoing the save.
  if (dirFd < 0 || ::fsync(dirFd) != 0) {
    log_.Error("Settings saved to " + path_ + " but its directory could not be synced (" + ErrnoText() + ")");
  }
  if (dirFd >= 0) ::close(dirFd);
}

std::string DefaultSettingsPath() {
  // Relative XDG paths are invalid by the base-directory rules and are ignored.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return (fs::path(xdg) / "spindle" / "settings.json").string();
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0')
    return (fs::path(home) / ".local" / "share" / "spindle" / "settings.json").string();
  return (fs::path("spindle") / "settings.json").string();
}

}  // namespace spindle
