#pragma once
#include <functional>
#include <string>
#include <vector>

namespace spindle {

/// One line of the game's log.
struct LogLine {
  enum class Level { Info, Error };
  Level level = Level::Info;
  std::string text;
};

/// The game's log: plain and error lines, kept for readers (the driver, tests) and
/// optionally echoed to a sink the host provides (stderr, the browser console).
class Log {
 public:
  /// Writes a plain line.
  void Info(std::string text);
  void Info(const char* text);  ///< the same, the text made here rather than where it is written
  /// Writes an error line.
  void Error(std::string text);
  void Error(const char* text);
  /// Lines written since the last Take(), oldest first; the buffer is emptied.
  std::vector<LogLine> Take();
  /// Every line still held (not taken yet).
  const std::vector<LogLine>& Pending() const { return lines_; }
  /// True when a held line has exactly this text.
  bool Contains(const std::string& text) const;
  /// Host echo; called for every line as it is written.
  std::function<void(const LogLine&)> sink;
  /// Lines beyond this count are dropped oldest-first so an unread log cannot grow without end.
  size_t capacity = 200000;

 private:
  void Push(LogLine::Level level, std::string text);
  std::vector<LogLine> lines_;
};

}  // namespace spindle
