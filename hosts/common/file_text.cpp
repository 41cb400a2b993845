#include "hosts/common/file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace spindle {

std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes, FileRefusal& why,
                                           unsigned* mode) {
  // Without O_NONBLOCK the open of a pipe waits for a writer; the file's kind is then read from
  // what was opened, so nothing can be swapped in between the look and the read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = FileRefusal::CannotOpen;
    return std::nullopt;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    why = FileRefusal::CannotRead;
    return std::nullopt;
  }
  if (mode) *mode = static_cast<unsigned>(st.st_mode & 07777);
  if (S_ISDIR(st.st_mode)) {
    why = FileRefusal::Directory;
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    why = FileRefusal::NotRegular;
    return std::nullopt;
  }
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    why = FileRefusal::TooLarge;
    return std::nullopt;
  }
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  for (;;) {
    if (got == text.size()) {
      if (text.size() > maxBytes) break;
      // The file may have grown since it was looked at: read on, up to one byte past the limit.
      text.resize(std::min(maxBytes + 1, std::max<std::size_t>(text.size() * 2, 4096)));
    }
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = FileRefusal::CannotRead;
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > maxBytes) {
    why = FileRefusal::TooLarge;
    return std::nullopt;
  }
  text.resize(got);
  return text;
}

}  // namespace spindle
