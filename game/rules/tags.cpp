#include "game/rules/tags.h"

#include <algorithm>

namespace spindle::rules {

const std::string TagTable::kNone;

TagTable::TagTable() {
  for (const char* colour : kColorTags) texts_.emplace_back(colour);
  texts_.emplace_back(kColorBombTag);
}

TagTable& TagTable::operator=(const TagTable& other) {
  constexpr size_t kFixed = kColorTags.size() + 1;
  const bool same = texts_.size() == other.texts_.size() &&
                    std::equal(texts_.begin() + kFixed, texts_.end(), other.texts_.begin() + kFixed);
  if (!same) texts_ = other.texts_;
  return *this;
}

TagId TagTable::Find(std::string_view text) const {
  for (size_t i = 0; i < texts_.size(); ++i)
    if (texts_[i] == text) return static_cast<TagId>(i);
  return kNoTag;
}

TagId TagTable::Intern(std::string_view text) {
  if (const TagId known = Find(text); known != kNoTag) return known;
  texts_.emplace_back(text);
  return static_cast<TagId>(texts_.size() - 1);
}

}  // namespace spindle::rules
