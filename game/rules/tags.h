#pragma once
// Sphere tags: the six colours, the colour bomb and whatever else a level names, each held as a
// small number so that the rules compare numbers, not texts.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace spindle::rules {

using TagId = int16_t;
inline constexpr TagId kNoTag = -1;

/// The six colour tags in colour-index order: Red 0, Blue 1, Green 2, Yellow 3, Purple 4, Cyan 5.
/// The index picks a sphere material, an inner object and a goal picture.
inline constexpr std::array<const char*, 6> kColorTags = {"Red", "Blue", "Green", "Yellow", "Purple", "Cyan"};
inline constexpr int kColorCount = static_cast<int>(kColorTags.size());
/// The tag of a colour bomb; a goal with it as its `Ball` counts cleared colour bombs.
inline constexpr std::string_view kColorBombTag = "ColorBomb";
/// A colour's tag is its colour index; the colour bomb's follows them.
inline constexpr TagId kColorBomb = kColorCount;

/// The colour index of a tag; -1 for any other tag ("ColorBomb", say).
constexpr int ColorIndexOf(std::string_view tag) {
  for (int i = 0; i < kColorCount; ++i)
    if (tag == kColorTags[static_cast<size_t>(i)]) return i;
  return -1;
}
constexpr bool IsColor(TagId tag) { return tag >= 0 && tag < kColorCount; }

/// The six colour tags as a list, in colour-index order.
inline std::vector<std::string> ColorTagList() { return {kColorTags.begin(), kColorTags.end()}; }

/// The texts behind the tag numbers of one game: the colours and the bomb first, at their fixed
/// numbers, then every other text in the order it was first met.
class TagTable {
 public:
  TagTable();
  TagTable(const TagTable&) = default;
  /// Takes the other table's texts; the colours and the bomb are every table's own already.
  TagTable& operator=(const TagTable& other);
  /// The number of `text`, given one now if it has none.
  TagId Intern(std::string_view text);
  /// The number of `text`, or kNoTag when it has none.
  TagId Find(std::string_view text) const;
  /// The text of a tag; "" for kNoTag.
  const std::string& Text(TagId tag) const {
    return tag >= 0 && static_cast<size_t>(tag) < texts_.size() ? texts_[static_cast<size_t>(tag)] : kNone;
  }
  size_t size() const { return texts_.size(); }

 private:
  static const std::string kNone;
  std::vector<std::string> texts_;
};

}  // namespace spindle::rules
