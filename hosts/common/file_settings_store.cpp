#include "hosts/common/file_settings_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "game/play/progress.h"
#include "hosts/common/file_text.h"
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

fs::path DirectoryOf(const fs::path& file) {
  return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// What is at the settings file's place.
struct FileText {
  enum class Kind { Missing, Read, Damaged, Refused } kind = Kind::Missing;
  std::string text;  // Read: the file
  std::string why;   // Damaged, Refused: why it is not read, to follow the file's name
  mode_t mode = 0;   // Read: its permissions
};

FileText ReadSettingsFile(const std::string& file) {
  FileText out;
  FileRefusal refusal{};
  unsigned mode = 0;
  if (std::optional<std::string> text = ReadRegularFile(file, kSettingsMaxBytes, refusal, &mode)) {
    out.kind = FileText::Kind::Read;
    out.text = std::move(*text);
    out.mode = static_cast<mode_t>(mode);
    return out;
  }
  const int err = errno;
  out.kind = FileText::Kind::Refused;
  switch (refusal) {
    case FileRefusal::CannotOpen:
      if (err == ENOENT || err == ENOTDIR) out.kind = FileText::Kind::Missing;
      out.why = "cannot be read (" + ErrnoText(err) + ")";
      break;
    case FileRefusal::CannotRead:
      out.why = "cannot be read (" + ErrnoText(err) + ")";
      break;
    case FileRefusal::Directory:
      out.why = "is a directory, not a settings file";
      break;
    case FileRefusal::NotRegular:
      out.why = "is not a regular file";
      break;
    case FileRefusal::TooLarge:
      // Damaged, as a text of that size would be: kept aside unread.
      out.kind = FileText::Kind::Damaged;
      out.why = "is larger than " + std::to_string(kSettingsMaxBytes / 1024) + " KiB";
      break;
  }
  return out;
}

// An exclusive lock on a directory for as long as it lives, so that the saves of two launches
// sharing a settings file run one after the other.
class DirectoryLock {
 public:
  explicit DirectoryLock(const fs::path& dir) : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    // A launch holds the lock for the length of one save. One that holds it for seconds is
    // stuck (stopped in a debugger, say), and this one goes on without it rather than hang.
    for (int tries = 0; tries < 300; ++tries) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) return;  // no locks on this file system
      busy_ = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~DirectoryLock() {
    if (fd_ >= 0) ::close(fd_);  // which lets the lock go
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  int fd() const { return fd_; }
  bool held() const { return held_; }
  // Another launch kept the lock for too long.
  bool timedOut() const { return busy_ && !held_; }

 private:
  int fd_;
  bool held_ = false, busy_ = false;
};

// Removes what saves that were cut short left beside the settings file: temp files of this
// game's saves ("settings.json.tmp-XXXXXX") and the fixed name of older games'
// ("settings.json.tmp"). Only run under the directory's lock, when no other save is under way.
// A link is removed itself, never what it leads to; anything else at those names stays.
void RemoveCutShortSaves(const fs::path& dir, const std::string& name) {
  const std::string prefix = name + ".tmp";
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (entry.rfind(prefix, 0) != 0) continue;
    const std::string rest = entry.substr(prefix.size());
    if (!rest.empty() && !(rest.size() == 7 && rest[0] == '-')) continue;
    std::error_code typeEc;
    const fs::file_type type = it->symlink_status(typeEc).type();
    if (type == fs::file_type::regular || type == fs::file_type::symlink) fs::remove(it->path(), typeEc);
  }
}

}  // namespace

FileSettingsStore::FileSettingsStore(std::string path, Log& log)
    : path_(std::move(path)), file_(FollowLinks(path_).string()), log_(log) {
  try {
    // A launch that finds a damaged file moves it aside while no other is saving there.
    DirectoryLock lock(DirectoryOf(file_));
    Load();
  } catch (const std::bad_alloc&) {
    Refuse("cannot be read (out of memory)");
  }
}

void FileSettingsStore::Load() {
  // A file that is there but cannot be read may hold good progress: report it, never replace it.
  const FileText found = ReadSettingsFile(file_);
  if (found.kind == FileText::Kind::Missing) return;
  if (found.kind == FileText::Kind::Refused) return Refuse(found.why);
  std::string why = found.why;
  std::optional<std::map<std::string, int>> loaded =
      found.kind == FileText::Kind::Read ? ParseSettingsText(found.text, why) : std::nullopt;
  if (!loaded) return MoveAside(why, ", starting with empty settings");
  values_ = std::move(*loaded);
}

void FileSettingsStore::Refuse(const std::string& why) {
  blocked_ = true;
  blockedWhy_ = why;
  log_.Error("Settings file " + path_ + " " + why +
             "; starting with empty settings, which will not be saved over it");
}

void FileSettingsStore::MoveAside(const std::string& why, const std::string& then) {
  const std::optional<std::string> aside = CorruptCopyName(file_, [](const std::string& name) {
    std::error_code ec;
    return fs::symlink_status(name, ec).type() != fs::file_type::not_found;
  });
  std::error_code ec;
  if (aside) fs::rename(file_, *aside, ec);
  if (!aside || ec) {
    blocked_ = true;
    blockedWhy_ = "holds a damaged file that could not be moved aside";
    log_.Error("Settings file " + path_ + " " + why + "; it could not be moved aside" +
               (aside ? " to " + *aside + " (" + ec.message() + ")" : " (every .corrupt name is taken)") +
               ", so settings will not be saved over it");
    return;
  }
  log_.Error("Settings file " + path_ + " " + why + "; kept as " + *aside + then);
}

void FileSettingsStore::Save() {
  MemorySettingsStore::Save();
  if (blocked_) {
    log_.Error("Settings not saved: " + path_ + " " + blockedWhy_);
    return;
  }
  const fs::path dir = DirectoryOf(file_);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    log_.Error("Settings not saved: cannot create directory " + dir.string() + " (" + ec.message() + ")");
    return;
  }
  try {
    DirectoryLock lock(dir);
    if (lock.timedOut())
      log_.Error("Settings of " + path_ +
                 ": another launch kept its directory locked; saving without waiting");
    SaveLocked(lock.fd(), lock.held());
  } catch (const std::bad_alloc&) {
    log_.Error("Settings not saved to " + path_ + ": out of memory");
  }
}

void FileSettingsStore::SaveLocked(int dirFd, bool locked) {
  // Another launch may have saved since this one read the file: what it saved is merged in.
  const FileText found = ReadSettingsFile(file_);
  if (found.kind == FileText::Kind::Refused) {
    log_.Error("Settings not saved: " + path_ + " " + found.why);
    return;
  }
  if (found.kind != FileText::Kind::Missing) {
    std::string why = found.why;
    if (std::optional<std::map<std::string, int>> stored =
            found.kind == FileText::Kind::Read ? ParseSettingsText(found.text, why) : std::nullopt) {
      values_ = play::MergeSaved(*stored, values_);
    } else {
      MoveAside(why, ", saving this game's settings in its place");
      if (blocked_) return;
    }
  }
  const std::string text = SettingsText(values_, 2) + "\n";

  const fs::path target(file_);
  const fs::path dir = DirectoryOf(target);
  // A name of this save's own, created anew (O_EXCL): whatever is at any other name, a link
  // planted there included, is neither written through nor renamed into place.
  std::string tmp = (dir / (target.filename().string() + ".tmp-XXXXXX")).string();
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) {
    log_.Error("Settings not saved to " + path_ + ": cannot create a temp file in " + dir.string() + " (" +
               ErrnoText() + ")");
    return;
  }
  Reached(SaveStep::TempCreated);
  auto fail = [&](const std::string& what, int err) {
    log_.Error("Settings not saved to " + path_ + ": cannot " + what + " " + tmp + " (" + ErrnoText(err) +
               ")");
    ::unlink(tmp.c_str());
  };
  bool ok = found.kind != FileText::Kind::Read || ::fchmod(fd, found.mode) == 0;
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  int err = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) return fail("write", err);
  Reached(SaveStep::TempWritten);
  if (std::rename(tmp.c_str(), file_.c_str()) != 0) return fail("rename", errno);
  Reached(SaveStep::Replaced);
  // The rename itself is only durable once the directory entry is on disk.
  if (dirFd < 0 || ::fsync(dirFd) != 0)
    log_.Error("Settings saved to " + path_ + " but its directory could not be synced (" + ErrnoText() + ")");
  if (locked) RemoveCutShortSaves(dir, target.filename().string());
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
