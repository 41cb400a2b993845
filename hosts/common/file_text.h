#pragma once
// Reading a text file whole, for hosts that have a file system: only a regular file, and only
// up to a size, so that a device, a pipe or a huge file can neither block a launch nor take
// its memory.
#include <cstddef>
#include <optional>
#include <string>

namespace spindle {

/// The most a level file may hold: 512 KiB, room for some 480 levels (the 40 of the campaign
/// take 43 KB). The game's reading of the worst file of that size (a quarter of a million
/// levels of one character each) takes about 250 MB; a real one of 480 levels, 5 MB.
inline constexpr std::size_t kLevelFileMaxBytes = std::size_t{512} << 10;

/// Why ReadRegularFile read nothing; each caller words it for its kind of file.
enum class FileRefusal { CannotOpen, Directory, NotRegular, TooLarge, CannotRead };

/// The whole text of the file at `path` (symbolic links followed) when it is a regular file of
/// at most `maxBytes` bytes; else nullopt and `why` (errno tells more for CannotOpen and
/// CannotRead). Never blocks on a pipe or a device, and reads no more than `maxBytes` + 1 bytes
/// (a file may grow while it is read). `mode`, when given, gets the file's permission bits
/// whenever the file was there to look at.
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes, FileRefusal& why,
                                           unsigned* mode = nullptr);

}  // namespace spindle
