#pragma once
// Reading a text file whole, for hosts that have a file system: only a regular file, and only
// up to a size, so that a device, a pipe or a huge file can neither block a launch nor take
// its memory.
#include <cstddef>
#include <optional>
#include <string>

namespace spindle {

/// The most a level file may hold: 1 MiB, some 25 times the 40-level campaign (43 KB). Reading
/// a level file takes up to about forty times its size while it is read (a node for every
/// value), so this keeps the worst one well under 100 MB.
inline constexpr std::size_t kLevelFileMaxBytes = std::size_t{1} << 20;

/// Why ReadRegularFile read nothing; each caller words it for its kind of file.
enum class FileRefusal { CannotOpen, Directory, NotRegular, TooLarge, CannotRead };

/// The whole text of the file at `path` (symbolic links followed) when it is a regular file of
/// at most `maxBytes` bytes; else nullopt and `why` (errno tells more for CannotOpen and
/// CannotRead). Never blocks on a pipe or a device, and reads no more than `maxBytes` + 1 bytes
/// (a file may grow while it is read).
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes, FileRefusal& why);

}  // namespace spindle
