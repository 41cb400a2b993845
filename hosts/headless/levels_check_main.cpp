// `spindle levels check FILE`: reads a level file as the game does and prints one line per
// problem; exit status 0 when the file is sound, 1 when it is not, 2 on a wrong call.
#include <algorithm>
#include <iostream>
#include <string>

#include "game/levels/level_check.h"
#include "hosts/common/file_text.h"
#include "scene/scene_values.h"

namespace {

int Usage() {
  std::cerr << "usage: spindle levels check FILE\n";
  return 2;
}

// Each phrase reads on from the path and colon that main prints before it.
std::string Refusal(spindle::FileRefusal why) {
  switch (why) {
    case spindle::FileRefusal::Directory:
      return "is a directory, not a level file";
    case spindle::FileRefusal::NotRegular:
      return "is not a regular file";
    case spindle::FileRefusal::TooLarge:
      return "is larger than the " + std::to_string(spindle::kLevelFileMaxBytes) +
             " bytes a level file may hold";
    case spindle::FileRefusal::CannotRead:
      return "cannot be read";
    default:
      return "cannot be opened";
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The count is tested first, so argv[1] is read only when it exists; argc includes the program's
  // own name, hence 3 for "check" and one path.
  if (argc != 3 || std::string(argv[1]) != "check") return Usage();
  const std::string path = argv[2];
  spindle::FileRefusal why{};
  const std::optional<std::string> text = spindle::ReadRegularFile(path, spindle::kLevelFileMaxBytes, why);
  // A refused file ends with status 1, like an unsound one; status 2 is kept for a wrong call.
  if (!text) {
    std::cout << path << ": " << Refusal(why) << "\n";
    return 1;
  }
  const spindle::LevelFileReading reading =
      spindle::ReadLevelFile(*text, spindle::BoardShape{spindle::scene::kRows, spindle::scene::kTowers});
  for (const spindle::LevelProblem& p : reading.problems) std::cout << path << ": " << p.Text() << '\n';
  // A reading may carry no level list at all, which counts as 0 levels.
  const size_t levels = reading.levels ? reading.levels->size() : 0;
  const auto warnings =
      static_cast<size_t>(std::count_if(reading.problems.begin(), reading.problems.end(),
                                        [](const spindle::LevelProblem& p) { return p.warning; }));
  // Warnings are counted among the problems, so this cannot wrap: 5 entries with 2 warnings give
  // "3 problems, 2 warnings".
  const size_t faults = reading.problems.size() - warnings;
  // The totals go to stderr, which leaves stdout with nothing but the problem lines for a script
  // to read.
  std::cerr << path << ": " << levels << (levels == 1 ? " level, " : " levels, ") << faults
            << (faults == 1 ? " problem, " : " problems, ") << warnings
            << (warnings == 1 ? " warning" : " warnings") << '\n';
  return reading.sound() ? 0 : 1;
}
