#include "platform/log.h"

#include <algorithm>

namespace spindle {

void Log::Info(std::string text) { Push(LogLine::Level::Info, std::move(text)); }
void Log::Error(std::string text) { Push(LogLine::Level::Error, std::move(text)); }
void Log::Info(const char* text) { Push(LogLine::Level::Info, std::string(text)); }
void Log::Error(const char* text) { Push(LogLine::Level::Error, std::string(text)); }

void Log::Push(LogLine::Level level, std::string text) {
  LogLine line{level, std::move(text)};
  if (sink) sink(line);
  if (lines_.size() >= capacity)
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<long>(capacity / 2));
  lines_.push_back(std::move(line));
}

std::vector<LogLine> Log::Take() {
  std::vector<LogLine> out;
  out.swap(lines_);
  return out;
}

bool Log::Contains(const std::string& text) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text == text; });
}

}  // namespace spindle
