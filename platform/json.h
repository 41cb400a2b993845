#pragma once
// JSON records filled by field name. A field the text leaves out keeps its default.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace spindle {

/// Parses `text`; on any failure of the reader (bad syntax, a number too large for a double,
/// text after the value, ...) returns nullopt and sets `error` to what went wrong and where,
/// as "line L, column C: message". Never throws a reader's error.
std::optional<nlohmann::json> ParseJson(const std::string& text, std::string& error);

/// Parses `text` as nlohmann::json::parse(text) does, throwing the reader's own error (with
/// its own message) on failure. The one reader of the code: every JSON text the game, the
/// settings and the driver read goes through this reader, ParseJson or ParseJsonTree.
nlohmann::json ParseJsonOrThrow(const std::string& text);

class JsonTree;

/// One value of a JsonTree, or none (a member that is not there). A view: it lives no longer
/// than its tree.
class JsonValue {
 public:
  enum class Kind : std::uint8_t { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };

  JsonValue() = default;
  /// False for none.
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
  /// A negative whole number, as the reader keeps it (Kind::Integer).
  std::int64_t Integer() const;
  /// A whole number of zero or more (Kind::Unsigned).
  std::uint64_t Unsigned() const;
  /// A number with a fraction or an exponent, or one too large for 64 bits (Kind::Float).
  double Float() const;

  /// The member named `key` of an object; when the name is there more than once, the last,
  /// as nlohmann::json keeps it. None when missing or when this is no object.
  JsonValue Find(std::string_view key) const;
  /// This value's name in its object.
  std::string_view Key() const;
  /// A primitive value as nlohmann::json holds it (null for an array or an object), so that it
  /// is written out exactly as the library writes it.
  nlohmann::json Scalar() const;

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

/// Parses `text` into a JsonTree. It takes and refuses exactly the texts ParseJson takes and
/// refuses, with the same values and the same `error` text; never throws a reader's error.
std::optional<JsonTree> ParseJsonTree(std::string_view text, std::string& error);

/// Fills a record from JSON text through its from_json; nullopt and `error` on failure.
template <class T>
std::optional<T> FromJson(const std::string& text, std::string& error) {
  auto j = ParseJson(text, error);
  if (!j) return std::nullopt;
  try {
    return j->get<T>();
  } catch (const std::exception& e) {
    error = e.what();
    return std::nullopt;
  }
}

}  // namespace spindle
