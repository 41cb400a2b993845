// The host's files on disk: the settings file (progress and records must survive crashes and
// damaged files) and the packaged text resources, including the level file we ship.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/play/progress.h"
#include "game/view/sound_settings.h"
#include "hosts/common/file_resources.h"
#include "hosts/common/file_settings_store.h"
#include "hosts/common/settings_text.h"

namespace spindle {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
  ASSERT_TRUE(out.good()) << p;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Errors(const Log& log) {
  std::vector<std::string> out;
  for (const auto& line : log.Pending())
    if (line.level == LogLine::Level::Error) out.push_back(line.text);
  return out;
}

bool Mentions(const std::string& line, const std::string& text) {
  return line.find(text) != std::string::npos;
}

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "spindle-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

class FileSettingsStoreTest : public TempDirTest {
 protected:
  std::string Path() const { return (dir_ / "settings.json").string(); }
  std::string Tmp() const { return Path() + ".tmp"; }
  std::string Corrupt() const { return Path() + ".corrupt"; }

  // A first game that saved its progress normally.
  std::map<std::string, int> SavePrevious() {
    Log log;
    FileSettingsStore store(Path(), log);
    store.SetInt("LevelState_0", 2);
    store.SetInt("LevelState_1", 1);
    store.SetInt("HighScore1", 4200);
    store.Save();
    EXPECT_TRUE(Errors(log).empty());
    return store.All();
  }
};

TEST_F(FileSettingsStoreTest, ValuesSurviveIntoTheNextInstanceAndLaterSavesReplaceThem) {
  const std::map<std::string, int> values = {
      {"LevelState_0", 2}, {"HighScore1", 123456},       {"HighMove1", 0}, {"negative", -7}, {"max", INT_MAX},
      {"min", INT_MIN},    {"quote \" and \xc3\xbc", 5},
  };
  Log log;
  {
    FileSettingsStore first(Path(), log);
    for (const auto& [k, v] : values) first.SetInt(k, v);
    first.Save();
    EXPECT_EQ(first.saves, 1);
  }
  {
    FileSettingsStore second(Path(), log);
    EXPECT_EQ(second.All(), values);
    second.SetInt("LevelState_0", 3);
    second.SetInt("HighScore2", 99);
    second.Save();
  }
  FileSettingsStore third(Path(), log);
  auto expected = values;
  expected["LevelState_0"] = 3;
  expected["HighScore2"] = 99;
  EXPECT_EQ(third.All(), expected);
  EXPECT_TRUE(log.Pending().empty());
  EXPECT_FALSE(fs::exists(Tmp()));
}

TEST_F(FileSettingsStoreTest, MissingFileStartsEmptyQuietlyAndSaveCreatesItsDirectories) {
  const std::string nested = (dir_ / "a" / "b" / "settings.json").string();
  Log log;
  FileSettingsStore store(nested, log);
  EXPECT_TRUE(store.All().empty());
  store.SetInt("LevelState_0", 1);
  store.Save();
  EXPECT_TRUE(log.Pending().empty());
  FileSettingsStore again(nested, log);
  EXPECT_EQ(again.GetInt("LevelState_0", -1), 1);
  EXPECT_FALSE(fs::exists(dir_ / "a" / "b" / "settings.json.corrupt"));
}

// A save cut short by a crash leaves a temp file beside the real one; the real one must win.
TEST_F(FileSettingsStoreTest, InterruptedSaveLeavesThePreviousContentWhole) {
  const struct {
    const char* name;
    std::string leftover;
  } cases[] = {
      {"garbage", "\x01\x02not json at all"},
      {"half-written", "{\"LevelState_0\": 2, \"High"},
      {"written but never renamed", "{\"LevelState_0\": 9, \"HighScore1\": 1}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Path());
    const auto previous = SavePrevious();
    const std::string before = ReadFile(Path());
    WriteFile(Tmp(), c.leftover);

    Log log;
    FileSettingsStore store(Path(), log);
    EXPECT_EQ(store.All(), previous);
    EXPECT_TRUE(log.Pending().empty());
    EXPECT_EQ(ReadFile(Path()), before);

    store.SetInt("HighScore1", 5000);
    store.Save();
    EXPECT_TRUE(Errors(log).empty());
    EXPECT_FALSE(fs::exists(Tmp()));
    FileSettingsStore after(Path(), log);
    EXPECT_EQ(after.GetInt("HighScore1", -1), 5000);
    EXPECT_EQ(after.GetInt("LevelState_1", -1), 1);
  }
}

// The names in the test's directory, the settings file's neighbours included.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& entry : fs::directory_iterator(dir)) out.insert(entry.path().filename().string());
  return out;
}

// Runs `body` in a child process and answers its exit status (-1 when it did not exit).
int InChild(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A write the file system refuses (here: a file-size limit, which binds root too) fails the save.
TEST_F(FileSettingsStoreTest, SaveThatCannotWriteLogsAndKeepsThePreviousFile) {
  const auto previous = SavePrevious();
  const std::string before = ReadFile(Path());

  const int result = InChild([&] {
    const rlimit tiny{16, 16};
    if (signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &tiny) != 0) return 99;
    Log log;
    FileSettingsStore store(Path(), log);
    store.SetInt("HighScore1", 1);
    store.Save();
    const auto errors = Errors(log);
    if (errors.size() != 1) return 10 + static_cast<int>(errors.size());
    return Mentions(errors[0], Path()) && Mentions(errors[0], "cannot write") ? 0 : 2;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadFile(Path()), before);
  EXPECT_EQ(Names(dir_), std::set<std::string>{"settings.json"}) << "the failed save's temp file is gone";
  Log log;
  EXPECT_EQ(FileSettingsStore(Path(), log).All(), previous);
}

// Whatever is already at a temp file's name (a save of an older game cut short, or a link
// planted to have the settings written elsewhere) is never written through, renamed into place
// or mistaken for this save's own.
TEST_F(FileSettingsStoreTest, WhatIsAtTheTempNameIsNeverFollowedOrReused) {
  const struct {
    const char* name;
    std::function<void(const std::string& tmp, const fs::path& dir)> plant;
    bool removed;  // a leftover or a link, which the save clears away
  } cases[] = {
      {"a link to another file of the player's",
       [](const std::string& tmp, const fs::path& dir) { fs::create_symlink(dir / "victim.txt", tmp); },
       true},
      {"a link to a file that does not exist yet",
       [](const std::string& tmp, const fs::path& dir) { fs::create_symlink(dir / "created.json", tmp); },
       true},
      {"a directory", [](const std::string& tmp, const fs::path&) { fs::create_directory(tmp); }, false},
      {"an older game's cut-short save",
       [](const std::string& tmp, const fs::path&) { WriteFile(tmp, "{\"LevelState_0\": 9}"); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    WriteFile(dir_ / "victim.txt", "the player's own file");
    c.plant(Tmp(), dir_);

    Log log;
    for (int i = 1; i <= 2; ++i) {
      FileSettingsStore store(Path(), log);
      store.SetInt("LevelState_" + std::to_string(i), 1);
      store.Save();
    }
    EXPECT_TRUE(Errors(log).empty()) << Errors(log).front();
    EXPECT_EQ(fs::symlink_status(Path()).type(), fs::file_type::regular);
    EXPECT_EQ(nlohmann::json::parse(ReadFile(Path())),
              nlohmann::json({{"LevelState_1", 1}, {"LevelState_2", 1}}));
    EXPECT_EQ(ReadFile(dir_ / "victim.txt"), "the player's own file");
    EXPECT_FALSE(fs::exists(dir_ / "created.json"));
    std::set<std::string> expected = {"settings.json", "victim.txt"};
    if (!c.removed) expected.insert("settings.json.tmp");
    EXPECT_EQ(Names(dir_), expected);
  }
}

TEST_F(FileSettingsStoreTest, SaveUnderAFileInsteadOfADirectoryLogsWithoutThrowing) {
  WriteFile(dir_ / "blocker", "keep me");
  const std::string path = (dir_ / "blocker" / "settings.json").string();
  Log log;
  FileSettingsStore store(path, log);
  store.SetInt("LevelState_0", 1);
  EXPECT_NO_THROW(store.Save());
  EXPECT_EQ(Errors(log).size(), 1u);
  EXPECT_EQ(ReadFile(dir_ / "blocker"), "keep me");
}

// Text nested this deep once overflowed the stack while the error was written, at every launch,
// before the file could be moved aside.
std::string Nested(int depth, const std::string& open, const std::string& close) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

TEST_F(FileSettingsStoreTest, DamagedFileIsKeptAsCorruptLoggedAndNeverOverwritten) {
  const struct {
    const char* name;
    std::string text;
    bool parseError;
    std::string why = "";
  } cases[] = {
      {"100,000 arrays in a value", "{\"HighScore1\": " + Nested(100000, "[", "]") + "}", false,
       "nested more than 64 levels deep"},
      {"20,000 objects (under the size limit)", Nested(20000, "{\"a\":", "}"), false,
       "nested more than 64 levels deep"},
      {"100,000 unclosed arrays", "{\"a\": " + std::string(100000, '['), false,
       "nested more than 64 levels deep"},
      {"65 deep", Nested(65, "{\"a\":", "}").insert(5 * 65, "1"), false, "nested more than 64 levels deep"},
      {"64 deep is still read", Nested(64, "{\"a\":", "}").insert(5 * 64, "1"), false,
       "not a 32-bit integer"},
      {"truncated object", "{\"LevelState_0\": 2,", true},
      {"empty file", "", true},
      {"binary noise", std::string("\x00\xff\x10", 3), true},
      {"array instead of object", "[1, 2, 3]", false},
      {"bare number", "42", false},
      {"fraction", "{\"HighScore1\": 1.5}", false},
      {"string value", "{\"HighScore1\": \"3\"}", false},
      {"boolean value", "{\"HighScore1\": true}", false},
      {"null value", "{\"HighScore1\": null}", false},
      {"nested object", "{\"HighScore1\": {\"a\": 1}}", false},
      {"above int range", "{\"HighScore1\": 2147483648}", false},
      {"below int range", "{\"HighScore1\": -2147483649}", false},
      {"one bad value among good ones", "{\"LevelState_0\": 2, \"LevelState_1\": 0.5}", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Corrupt());
    WriteFile(Path(), c.text);

    Log log;
    FileSettingsStore store(Path(), log);
    EXPECT_TRUE(store.All().empty());
    const auto errors = Errors(log);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(Mentions(errors[0], Path())) << errors[0].substr(0, 300);
    EXPECT_TRUE(Mentions(errors[0], Corrupt())) << errors[0].substr(0, 300);
    EXPECT_TRUE(Mentions(errors[0], c.why)) << errors[0].substr(0, 300);
    EXPECT_LT(errors[0].size(), 2000u);
    if (c.parseError) {
      std::string parserMessage;
      try {
        const auto parsed = nlohmann::json::parse(c.text);
        ADD_FAILURE() << "case parses: " << parsed.dump();
      } catch (const nlohmann::json::parse_error& e) {
        parserMessage = e.what();
      }
      ASSERT_FALSE(parserMessage.empty());
      EXPECT_TRUE(Mentions(errors[0], parserMessage)) << errors[0];
    }
    EXPECT_FALSE(fs::exists(Path()));
    EXPECT_EQ(ReadFile(Corrupt()), c.text);

    store.SetInt("LevelState_0", 1);
    store.Save();
    EXPECT_EQ(Errors(log).size(), 1u);
    EXPECT_EQ(ReadFile(Corrupt()), c.text);
    EXPECT_EQ(FileSettingsStore(Path(), log).All(), (std::map<std::string, int>{{"LevelState_0", 1}}));
  }
}

// Copies kept aside are numbered: an older one, whatever it is, is never replaced or deleted.
TEST_F(FileSettingsStoreTest, DamagedFileIsKeptUnderTheFirstFreeNumberedName) {
  const struct {
    const char* name;
    std::vector<std::string> older;  // suffixes of copies already there, each a file holding its suffix
    bool olderCorruptIsDirectory;
    std::string expected;
  } cases[] = {
      {"no older copy", {}, false, ".corrupt"},
      {"one older copy", {".corrupt"}, false, ".corrupt.1"},
      {"two older copies", {".corrupt", ".corrupt.1"}, false, ".corrupt.2"},
      {"a gap in the numbers is filled", {".corrupt", ".corrupt.2"}, false, ".corrupt.1"},
      {"an older copy that is a directory", {}, true, ".corrupt.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    for (const auto& suffix : c.older) WriteFile(Path() + suffix, suffix);
    if (c.olderCorruptIsDirectory) {
      fs::create_directory(Corrupt());
      WriteFile(fs::path(Corrupt()) / "inside", "keep me");
    }
    WriteFile(Path(), "newer damage");

    Log log;
    FileSettingsStore store(Path(), log);
    const auto errors = Errors(log);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(Mentions(errors[0], "kept as " + Path() + c.expected + ",")) << errors[0];
    EXPECT_EQ(ReadFile(Path() + c.expected), "newer damage");
    for (const auto& suffix : c.older) EXPECT_EQ(ReadFile(Path() + suffix), suffix) << suffix;
    if (c.olderCorruptIsDirectory) {
      EXPECT_EQ(ReadFile(fs::path(Corrupt()) / "inside"), "keep me");
    }
    store.SetInt("LevelState_0", 1);
    store.Save();
    EXPECT_EQ(FileSettingsStore(Path(), log).GetInt("LevelState_0", -1), 1);
  }
}

TEST_F(FileSettingsStoreTest, EachDamagedLaunchKeepsItsOwnCopy) {
  for (const std::string damage : {"first damage", "second damage", "third damage"}) {
    WriteFile(Path(), damage);
    Log log;
    FileSettingsStore store(Path(), log);
    EXPECT_EQ(Errors(log).size(), 1u);
  }
  EXPECT_EQ(ReadFile(Corrupt()), "first damage");
  EXPECT_EQ(ReadFile(Corrupt() + ".1"), "second damage");
  EXPECT_EQ(ReadFile(Corrupt() + ".2"), "third damage");
}

// What is at the path is not a settings file, or cannot be read: it may be the player's data,
// so it is reported and left exactly as it was, and no save goes over it.
TEST_F(FileSettingsStoreTest, PathThatIsNotAFileIsRefusedAndLeftAlone) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
    std::string why;
  } cases[] = {
      {"a directory",
       [](const std::string& p) {
         fs::create_directory(p);
         WriteFile(fs::path(p) / "inside", "x");
       },
       "is a directory"},
      {"a named pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    c.make(Path());
    const auto typeBefore = fs::symlink_status(Path()).type();

    Log log;
    FileSettingsStore store(Path(), log);
    EXPECT_TRUE(store.All().empty());
    store.SetInt("HighTime1", 300);
    store.Save();
    const auto errors = Errors(log);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_TRUE(Mentions(errors[0], Path() + " " + c.why)) << errors[0];
    EXPECT_TRUE(Mentions(errors[1], "Settings not saved")) << errors[1];
    EXPECT_EQ(fs::symlink_status(Path()).type(), typeBefore);
    if (c.why == "is a directory") {
      EXPECT_EQ(ReadFile(fs::path(Path()) / "inside"), "x");
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(Corrupt())));
    EXPECT_FALSE(fs::exists(Tmp()));
  }
}

// A good file that cannot be read right now (permission denied) must survive the launch whole.
// Root reads every file, so as root the store runs in a child that has given up root.
TEST_F(FileSettingsStoreTest, UnreadableFileIsReportedAndNeverSavedOver) {
  SavePrevious();
  const std::string before = ReadFile(Path());
  ASSERT_EQ(chmod(Path().c_str(), 0), 0);
  ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);  // the child may write here, so only the mend keeps the file

  auto launch = [&]() -> int {
    Log log;
    FileSettingsStore store(Path(), log);
    store.SetInt("LevelState_0", 1);
    store.Save();
    const auto errors = Errors(log);
    if (errors.size() != 2) return 10 + static_cast<int>(errors.size());
    if (!Mentions(errors[0], Path() + " cannot be read (Permission denied)")) return 2;
    if (!Mentions(errors[1], "Settings not saved")) return 3;
    return store.GetInt("LevelState_0", -1) == 1 ? 0 : 4;  // play goes on in memory
  };
  int result = -1;
  if (geteuid() != 0) {
    result = launch();
  } else {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
      _exit(launch());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    result = WEXITSTATUS(status);
  }
  ASSERT_EQ(chmod(Path().c_str(), 0600), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadFile(Path()), before);
  EXPECT_FALSE(fs::exists(Corrupt()));
}

// A settings path that is a symbolic link (to a synced folder, say) stays one: the file it
// leads to is read, saved and, when damaged, kept aside beside itself.
TEST_F(FileSettingsStoreTest, SymbolicLinkIsFollowedForReadsSavesAndDamage) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link -> what it points at, in order
  } cases[] = {
      {"absolute link", {{"settings.json", "ABS:real/target.json"}}},
      {"relative link", {{"settings.json", "real/target.json"}}},
      {"a link to a link", {{"middle.json", "real/target.json"}, {"settings.json", "middle.json"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    fs::create_directory(dir_ / "real");
    const fs::path target = dir_ / "real" / "target.json";
    for (const auto& [link, to] : c.links)
      fs::create_symlink(to.rfind("ABS:", 0) == 0 ? dir_ / to.substr(4) : fs::path(to), dir_ / link);

    Log log;
    {  // no file yet behind the link: the first save creates it there
      FileSettingsStore store(Path(), log);
      store.SetInt("LevelState_0", 2);
      store.Save();
    }
    EXPECT_TRUE(fs::is_symlink(Path()));
    EXPECT_EQ(nlohmann::json::parse(ReadFile(target)), nlohmann::json({{"LevelState_0", 2}}));
    {
      FileSettingsStore store(Path(), log);
      EXPECT_EQ(store.GetInt("LevelState_0", -1), 2);
      store.SetInt("HighScore1", 70);
      store.Save();
    }
    EXPECT_TRUE(fs::is_symlink(Path()));
    EXPECT_EQ(nlohmann::json::parse(ReadFile(target)),
              nlohmann::json({{"HighScore1", 70}, {"LevelState_0", 2}}));
    EXPECT_TRUE(Errors(log).empty());
    EXPECT_FALSE(fs::exists(target.string() + ".tmp"));

    WriteFile(target, "damage");
    {
      FileSettingsStore store(Path(), log);
      EXPECT_TRUE(store.All().empty());
      store.SetInt("LevelState_0", 1);
      store.Save();
    }
    EXPECT_EQ(ReadFile(target.string() + ".corrupt"), "damage");
    EXPECT_TRUE(fs::is_symlink(Path()));
    EXPECT_EQ(FileSettingsStore(Path(), log).GetInt("LevelState_0", -1), 1);
    EXPECT_EQ(Errors(log).size(), 1u);
  }
}

// A settings document of exactly `bytes` bytes (at least a few dozen): keys of value 1, padded
// with spaces before its closing brace.
std::string SettingsOfSize(size_t bytes) {
  std::string text = "{\"k0\":1";
  for (int i = 1; text.size() + 16 < std::min(bytes, kSettingsMaxBytes); ++i)
    text += ",\"k" + std::to_string(i) + "\":1";
  text.append(bytes - 1 - text.size(), ' ');
  return text + "}";
}

// A file too large to be a settings file is kept aside as a damaged one is, without being read
// whole: a 50 MB one once took about 1.5 GB to refuse.
TEST_F(FileSettingsStoreTest, FileLargerThanTheCapIsKeptAsideUnread) {
  const struct {
    const char* name;
    size_t bytes;
    bool read;
  } cases[] = {
      {"at the cap", kSettingsMaxBytes, true},
      {"a byte over the cap", kSettingsMaxBytes + 1, false},
      {"50 MB", size_t{50} << 20, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    const std::string text = SettingsOfSize(c.bytes);
    ASSERT_EQ(text.size(), c.bytes);
    WriteFile(Path(), text);

    Log log;
    FileSettingsStore store(Path(), log);
    const auto errors = Errors(log);
    if (c.read) {
      EXPECT_TRUE(errors.empty()) << errors.front();
      EXPECT_EQ(store.GetInt("k0", -1), 1);
      continue;
    }
    EXPECT_TRUE(store.All().empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(Mentions(errors[0], Path() + " is larger than 256 KiB; kept as " + Corrupt())) << errors[0];
    EXPECT_EQ(fs::file_size(Corrupt()), c.bytes);
    store.SetInt("LevelState_0", 1);
    store.Save();
    EXPECT_EQ(FileSettingsStore(Path(), log).All(), (std::map<std::string, int>{{"LevelState_0", 1}}));
    EXPECT_EQ(fs::file_size(Corrupt()), c.bytes);
  }
}

// Starts `body` in a child process, which exits with what it answers.
pid_t Spawn(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  return child;
}

// Two launches of the game on one settings file, each winning levels of its own and entering
// results of its own while the other saves too, neither reading the file again after its start:
// the file is whole at every moment, and no completed level or record is ever lost.
TEST_F(FileSettingsStoreTest, TwoLaunchesSavingAtOnceKeepEachOthersProgress) {
  constexpr int kLevels = 40, kWins = kLevels / 2;
  // Both launches have read the file before either saves: each is the other's stale one.
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  auto launch = [&](int first) {  // wins levels first, first + 2, ...; its points end in `first`
    return [this, first, &ready, &go] {
      Log log;
      FileSettingsStore store(Path(), log);
      play::LevelProgress progress;
      play::HighScores records;
      progress.Load(&store, kLevels);
      records.EnsureLoaded(store);
      char byte = 'r';
      close(go[1]);
      if (write(ready[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 0)
        return 98;  // until the go pipe closes
      for (int i = 0; i < kWins; ++i) {
        progress.Win(&store, first + 2 * i, kLevels);
        records.Enter(&store, 100 * (i + 1) + first, i + 1, 300);
        SetPlayerSetting(store, kSoundOnKey, i % 2 == 0);
      }
      return Errors(log).empty() ? 0 : 1;
    };
  };
  const pid_t launches[] = {Spawn(launch(0)), Spawn(launch(1))};
  ASSERT_GT(launches[0], 0);
  ASSERT_GT(launches[1], 0);
  close(go[0]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(go[1]);

  std::set<int> completed;  // the levels any look so far found completed
  std::vector<std::string> faults;
  auto look = [&] {
    std::ifstream in(Path(), std::ios::binary);
    if (!in) return;  // before the first save
    std::ostringstream text;
    text << in.rdbuf();
    std::string why;
    const auto values = ParseSettingsText(text.str(), why);
    if (!values) return faults.push_back("a look found a file that " + why);
    for (int level : completed)
      if (!values->count(play::LevelStateKey(level)) || values->at(play::LevelStateKey(level)) != 2)
        faults.push_back("level " + std::to_string(level) + " was completed, then lost");
    for (int level = 0; level < kLevels; ++level)
      if (values->count(play::LevelStateKey(level)) && values->at(play::LevelStateKey(level)) == 2)
        completed.insert(level);
  };
  int running = 2, statuses[2] = {-1, -1};
  while (running > 0) {
    look();
    for (int i = 0; i < 2; ++i) {
      int status = 0;
      if (statuses[i] == -1 && waitpid(launches[i], &status, WNOHANG) == launches[i]) {
        statuses[i] = WIFEXITED(status) ? WEXITSTATUS(status) : 100;
        --running;
      }
    }
  }
  look();
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(statuses[0], 0) << "the first launch logged an error";
  EXPECT_EQ(statuses[1], 0) << "the second launch logged an error";
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front();

  Log log;
  FileSettingsStore after(Path(), log);
  play::LevelProgress progress;
  progress.Load(&after, kLevels);
  EXPECT_EQ(progress.states, std::vector<play::LevelState>(kLevels, play::LevelState::Completed));
  play::HighScores records;
  records.Load(after);
  std::array<int, play::HighScores::kPlaces> best{};
  for (size_t i = 0; i < best.size(); ++i) best[i] = 100 * kWins + 1 - static_cast<int>(i / 2 * 100 + i % 2);
  EXPECT_EQ(records.scores, best) << "the best ten of both launches' results";
  EXPECT_EQ(Names(dir_), std::set<std::string>{"settings.json"});
}

// Only brackets outside strings count toward the nesting bound.
TEST_F(FileSettingsStoreTest, BracketsInsideAKeyAreTextNotNesting) {
  const std::string key = std::string(200, '[') + std::string(200, '{');
  WriteFile(Path(), nlohmann::json({{key, 5}}).dump());
  Log log;
  EXPECT_EQ(FileSettingsStore(Path(), log).GetInt(key, -1), 5);
  EXPECT_TRUE(Errors(log).empty());
}

// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DefaultSettingsPath, FollowsTheXdgDataDirectoryElseHome) {
  const struct {
    const char* xdg;
    const char* home;
    std::string expected;
  } cases[] = {
      {"/data/xdg", "/home/p", "/data/xdg/spindle/settings.json"},
      {nullptr, "/home/p", "/home/p/.local/share/spindle/settings.json"},
      {"", "/home/p", "/home/p/.local/share/spindle/settings.json"},
      {"relative/dir", "/home/p", "/home/p/.local/share/spindle/settings.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(DefaultSettingsPath(), c.expected);
  }
}

class FileResourcesTest : public TempDirTest {};

TEST_F(FileResourcesTest, ReadsNamedFilesAndOverridesAndAnswersNothingForMissingOnes) {
  WriteFile(dir_ / "LevelsData.json", "[1]");
  WriteFile(dir_ / "custom.json", "[2]");
  fs::create_directory(dir_ / "Folder.json");
  const struct {
    const char* name;
    std::map<std::string, std::string> overrides;
    std::string resource;
    std::optional<std::string> expected;
  } cases[] = {
      {"packaged file", {}, "LevelsData", "[1]"},
      {"unknown name", {}, "Nothing", std::nullopt},
      {"directory is not a resource", {}, "Folder", std::nullopt},
      {"override wins", {{"LevelsData", (dir_ / "custom.json").string()}}, "LevelsData", "[2]"},
      {"missing override does not fall back",
       {{"LevelsData", (dir_ / "gone.json").string()}},
       "LevelsData",
       std::nullopt},
      {"override of another name leaves this one",
       {{"Other", (dir_ / "custom.json").string()}},
       "LevelsData",
       "[1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileResources resources(dir_.string(), c.overrides);
    EXPECT_EQ(resources.LoadText(c.resource), c.expected);
  }
}

// The level file we ship is read by code that trusts it, so its faults must show here.
TEST(ShippedLevels, EveryLevelFitsTheBoardAndCanBeWon) {
  constexpr int kTowers = 8;
  constexpr int kRows = 11;
  const std::set<std::string> colours = {"Red", "Blue", "Green", "Yellow", "Purple", "Cyan"};

  const auto text = FileResources().LoadText("LevelsData");
  ASSERT_TRUE(text.has_value());
  nlohmann::json doc;
  ASSERT_NO_THROW(doc = nlohmann::json::parse("{ \"Levels\": " + *text + " }"));
  const auto& levels = doc.at("Levels");
  ASSERT_GE(levels.size(), 6u);

  bool glass = false, trap = false, horizontal = false, vertical = false;
  for (size_t i = 0; i < levels.size(); ++i) {
    const auto& level = levels[i];
    SCOPED_TRACE("level index " + std::to_string(i));
    EXPECT_TRUE(level.at("LevelNumber").is_number_integer());
    EXPECT_GT(level.at("MaxMoves").get<int>(), 0);

    const auto levelColours = level.at("Colors").get<std::vector<std::string>>();
    EXPECT_FALSE(levelColours.empty());
    EXPECT_EQ(std::set<std::string>(levelColours.begin(), levelColours.end()).size(), levelColours.size());
    for (const auto& c : levelColours) EXPECT_TRUE(colours.count(c)) << c;

    std::map<std::string, int> overlays;
    for (const auto& ball : level.at("Balls")) {
      const auto coords = ball.at("Coordinates").get<std::string>();
      SCOPED_TRACE(coords);
      int row = -1, col = -1;
      char comma = 0;
      std::istringstream in(coords);
      in >> row >> comma >> col;
      EXPECT_FALSE(in.fail());
      EXPECT_EQ(comma, ',');
      EXPECT_TRUE(row >= 0 && row < kRows);
      EXPECT_TRUE(col >= 0 && col < kTowers);
      EXPECT_TRUE(colours.count(ball.at("Type").get<std::string>()));
      if (ball.at("isEnhanced").get<bool>()) {
        (ball.at("Enhanced").at("isHorizontal").get<bool>() ? horizontal : vertical) = true;
      }
      const auto cell = ball.value("Cell", std::string());
      EXPECT_TRUE(cell.empty() || cell == "Glass" || cell == "Trap") << cell;
      if (!cell.empty()) ++overlays[cell];
    }
    glass = glass || overlays.count("Glass");
    trap = trap || overlays.count("Trap");

    ASSERT_FALSE(level.at("WinConditions").empty());
    for (const auto& win : level.at("WinConditions")) {
      const auto ball = win.at("Ball").get<std::string>();
      const auto cell = win.at("Cell").get<std::string>();
      const int need = win.at("Need").get<int>();
      SCOPED_TRACE(ball + cell);
      EXPECT_EQ(win.at("Done").get<int>(), 0);
      EXPECT_GE(need, 1);
      if (ball.empty()) {
        EXPECT_TRUE(cell == "Glass" || cell == "Trap") << cell;
        EXPECT_LE(need, overlays[cell]) << "more to clear than the level places";
      } else if (ball != "ColorBomb") {  // colour bombs come of lines of five
        EXPECT_TRUE(cell.empty());
        EXPECT_NE(std::find(levelColours.begin(), levelColours.end(), ball), levelColours.end())
            << "a colour the refills never bring";
      } else {
        EXPECT_TRUE(cell.empty());
      }
    }
  }
  EXPECT_TRUE(glass && trap && horizontal && vertical) << "some kind of preset cell is never used";
}

}  // namespace
}  // namespace spindle
