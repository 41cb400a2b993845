// `spindle levels check FILE`: reads a level file as the game does and prints one line per
// problem; exit status 0 when the file is sound, 1 when it is not, 2 on a wrong call.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "game/levels/level_check.h"
#include "scene/scene_values.h"

namespace {

int Usage() {
  std::cerr << "usage: spindle levels check FILE\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "check") return Usage();
  const std::string path = argv[2];
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    std::cout << path << ": is a directory, not a level file\n";
    return 1;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) {
    std::cout << path << ": cannot be opened\n";
    return 1;
  }
  const spindle::LevelFileReading reading =
      spindle::ReadLevelFile(text.str(), spindle::BoardShape{spindle::scene::kRows, spindle::scene::kTowers});
  for (const spindle::LevelProblem& p : reading.problems) std::cout << path << ": " << p.Text() << '\n';
  const size_t levels = reading.levels ? reading.levels->size() : 0;
  std::cerr << path << ": " << levels << (levels == 1 ? " level, " : " levels, ") << reading.problems.size()
            << (reading.problems.size() == 1 ? " problem" : " problems") << '\n';
  return reading.sound() ? 0 : 1;
}
