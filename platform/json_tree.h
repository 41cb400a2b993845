#pragma once
// A JSON text read once into a flat tree of values, for reading a large text (the level file)
// quickly. Its reader is in platform/json.cpp; this header needs nothing of nlohmann::json.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace spindle {

class JsonTree;

/// One value of a JsonTree, or none (a member that is not there). A view: it lives no longer
/// than its tree.
class JsonValue {
 public:
  enum class Kind : std::uint8_t { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };

  JsonValue() = default;
  /// False for none; nothing else of none may be read.
  explicit operator bool() const { return tree_ != nullptr; }

  Kind kind() const;
  bool IsObject() const { return kind() == Kind::Object; }
  bool IsArray() const { return kind() == Kind::Array; }
  bool IsString() const { return kind() == Kind::String; }
  bool IsBoolean() const { return kind() == Kind::Boolean; }
  /// Not an array nor an object.
  bool IsPrimitive() const { return !IsObject() && !IsArray(); }

  /// Items of an array, members of an object, 0 for anything else.
  std::size_t Size() const;
  /// A string's text (with its escapes read), empty for anything else.
  std::string_view Text() const;
  bool Boolean() const;
  /// A negative whole number, as the reader keeps it (Kind::Integer); 0 for any other kind.
  std::int64_t Integer() const;
  /// A whole number of zero or more (Kind::Unsigned); 0 for any other kind.
  std::uint64_t Unsigned() const;
  /// A number with a fraction or an exponent, or one too large for 64 bits (Kind::Float);
  /// 0 for any other kind.
  double Float() const;

  /// The member named `key` of an object; when the name is there more than once, the last,
  /// as nlohmann::json keeps it. None when missing or when this is no object.
  JsonValue Find(std::string_view key) const;
  /// This value's name in its object.
  std::string_view Key() const;
  /// A primitive, or an array of nothing but primitives, written as nlohmann::json writes it
  /// (a broken character of a text as U+FFFD); empty for anything else.
  std::string Written() const;

  /// The items of an array or the members of an object, in the order of the text.
  class Iterator {
   public:
    JsonValue operator*() const { return {tree_, index_}; }
    Iterator& operator++();
    bool operator==(const Iterator& other) const { return index_ == other.index_; }
    bool operator!=(const Iterator& other) const { return index_ != other.index_; }

   private:
    friend class JsonValue;
    Iterator(const JsonTree* tree, std::uint32_t index) : tree_(tree), index_(index) {}
    const JsonTree* tree_;
    std::uint32_t index_;
  };
  Iterator begin() const;
  Iterator end() const;

 private:
  friend class JsonTree;
  JsonValue(const JsonTree* tree, std::uint32_t index) : tree_(tree), index_(index) {}
  const JsonTree* tree_ = nullptr;
  std::uint32_t index_ = 0;
};

/// A whole JSON text read into one flat list of values and one buffer of texts: a large text
/// is read without a heap allocation for every value, key and string. Read-only.
class JsonTree {
 public:
  JsonValue Root() const { return {this, 0}; }

 private:
  friend class JsonValue;
  friend class JsonTreeBuilder;
  /// A piece of `texts_`.
  struct Slice {
    std::uint32_t at, size;
  };
  struct Node {
    JsonValue::Kind kind = JsonValue::Kind::Null;
    bool boolean = false;
    std::uint32_t size = 0;  ///< items of an array, members of an object
    std::uint32_t next = 0;  ///< the node after this one and all it holds
    Slice key = {0, 0};      ///< the name of an object's member
    union {
      std::int64_t integer = 0;
      std::uint64_t unsignedValue;
      double real;
      Slice text;
    };
  };
  std::vector<Node> nodes_;
  /// The texts and names: a text without escapes is read in place from the copy of the
  /// source text that starts it; the others are written after it.
  std::string texts_;
};

/// Parses `text` into a JsonTree. It takes and refuses exactly the texts ParseJson
/// (platform/json.h) takes and refuses, with the same values and the same `error` text; never
/// throws a reader's error.
std::optional<JsonTree> ParseJsonTree(std::string_view text, std::string& error);

/// `text` written as a JSON string, as nlohmann::json writes it (a broken character as U+FFFD).
std::string JsonString(std::string_view text);

}  // namespace spindle
