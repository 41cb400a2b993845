#include "hosts/common/file_settings_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <utility>

namespace spindle {

namespace fs = std::filesystem;

namespace {

std::string ErrnoText(int err = errno) { return std::strerror(err); }

// Only integers that fit an int count; 1.5, true, "3" or 2^40 make the file corrupt.
bool ReadInt(const nlohmann::json& v, int& out) {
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

}  // namespace

FileSettingsStore::FileSettingsStore(std::string path, Log& log) : path_(std::move(path)), log_(log) {
  Load();
}

void FileSettingsStore::Load() {
  std::error_code ec;
  const auto status = fs::status(path_, ec);
  if (status.type() == fs::file_type::not_found) return;
  if (ec) {
    MoveAside("cannot be read: " + ec.message());
    return;
  }
  if (!fs::is_regular_file(status)) {
    MoveAside("cannot be read: not a regular file");
    return;
  }

  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    MoveAside("cannot be read: " + ErrnoText());
    return;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    MoveAside("cannot be read: " + ErrnoText());
    return;
  }

  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text.str());
  } catch (const nlohmann::json::exception& e) {  // a syntax error, or a number like 1e400
    MoveAside(std::string("cannot be parsed: ") + e.what());
    return;
  }
  if (!doc.is_object()) {
    MoveAside("is not a JSON object");
    return;
  }
  std::map<std::string, int> loaded;
  for (const auto& [key, value] : doc.items()) {
    int v = 0;
    if (!ReadInt(value, v)) {
      MoveAside("holds a value that is not a 32-bit integer at key \"" + key + "\": " + value.dump());
      return;
    }
    loaded[key] = v;
  }
  values_ = std::move(loaded);
}

void FileSettingsStore::MoveAside(const std::string& why) {
  const std::string aside = path_ + ".corrupt";
  std::error_code ec;
  fs::rename(path_, aside, ec);
  if (ec) {
    // An older copy that rename cannot replace (a directory, say) gives way to the newer one.
    std::error_code ignored;
    fs::remove_all(aside, ignored);
    ec.clear();
    fs::rename(path_, aside, ec);
  }
  if (ec) {
    blocked_ = true;
    log_.Error("Settings file " + path_ + " " + why + "; it could not be moved aside to " + aside + " (" +
               ec.message() + "), so settings will not be saved over it");
    return;
  }
  log_.Error("Settings file " + path_ + " " + why + "; kept as " + aside + ", starting with empty settings");
}

void FileSettingsStore::Save() {
  MemorySettingsStore::Save();
  if (blocked_) {
    log_.Error("Settings not saved: " + path_ + " holds a damaged file that could not be moved aside");
    return;
  }

  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : values_) doc[key] = value;
  const std::string text = doc.dump(2) + "\n";

  const fs::path target(path_);
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    log_.Error("Settings not saved: cannot create directory " + dir.string() + " (" + ec.message() + ")");
    return;
  }

  const std::string tmp = path_ + ".tmp";
  auto fail = [&](const std::string& what) {
    log_.Error("Settings not saved to " + path_ + ": " + what);
    std::remove(tmp.c_str());
  };

  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    log_.Error("Settings not saved to " + path_ + ": cannot open " + tmp + " (" + ErrnoText() + ")");
    return;  // nothing of ours to clean up
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = ok && std::fflush(f) == 0;
  ok = ok && ::fsync(fileno(f)) == 0;
  int err = ok ? 0 : errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    fail("cannot write " + tmp + " (" + ErrnoText(err) + ")");
    return;
  }
  if (std::rename(tmp.c_str(), path_.c_str()) != 0) {
    fail("cannot rename " + tmp + " (" + ErrnoText() + ")");
    return;
  }
  // The rename itself is only durable once the directory entry is on disk.
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
