#include "platform/json.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <stdexcept>

namespace spindle {

namespace {

using nlohmann::json;

/// The reader's failure (whatever its kind: a syntax error, or a number out of a double's
/// range) with its position, kept instead of thrown.
struct ReaderFailure {
  template <class Error>
  bool parse_error(std::size_t position, const std::string&, const Error& e) {
    failed = true;
    byte = position;
    message = e.what();
    error = std::make_exception_ptr(e);  // of its own kind, for ParseJsonOrThrow
    return false;
  }

  bool failed = false;
  std::size_t byte = 0;
  std::string message;
  std::exception_ptr error;
};

/// The reader's message without its "[json.exception.kind.N] " tag and, for a syntax error,
/// without its own "parse error at line L, column C: " (we give the place ourselves).
std::string Plain(std::string what) {
  if (what.rfind("[json.exception.", 0) == 0) {
    const size_t end = what.find("] ");
    if (end != std::string::npos) what = what.substr(end + 2);
  }
  if (what.rfind("parse error", 0) == 0) {
    const size_t colon = what.find(": ");
    if (colon != std::string::npos) what = what.substr(colon + 2);
  }
  return what;
}

/// "line L, column C: message" for the reader's failure in `text`.
std::string Described(std::string_view text, const ReaderFailure& failure) {
  // The reader reports a byte offset; people want a line and a column as their editor counts
  // them: in characters, after the byte-order mark an editor does not show.
  size_t line = 1, col = 1;
  const size_t end = std::min(text.size(), failure.byte > 0 ? failure.byte - 1 : 0);
  const size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  for (size_t i = start; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {  // not inside a character
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col) + ": " + Plain(failure.message);
}

}  // namespace

bool NestsDeeperThan(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

// ---- the flat tree ----

JsonValue::Kind JsonValue::kind() const { return tree_->nodes_[index_].kind; }

std::size_t JsonValue::Size() const { return tree_->nodes_[index_].size; }

std::string_view JsonValue::Text() const {
  const JsonTree::Node& n = tree_->nodes_[index_];
  if (n.kind != Kind::String) return {};
  return {tree_->texts_.data() + n.text.at, n.text.size};
}

bool JsonValue::Boolean() const { return tree_->nodes_[index_].boolean; }
// The number a node holds is read only as the kind it was written as.
std::int64_t JsonValue::Integer() const {
  return kind() == Kind::Integer ? tree_->nodes_[index_].integer : 0;
}
std::uint64_t JsonValue::Unsigned() const {
  return kind() == Kind::Unsigned ? tree_->nodes_[index_].unsignedValue : 0;
}
double JsonValue::Float() const { return kind() == Kind::Float ? tree_->nodes_[index_].real : 0.0; }

std::string_view JsonValue::Key() const {
  const JsonTree::Node& n = tree_->nodes_[index_];
  return {tree_->texts_.data() + n.key.at, n.key.size};
}

JsonValue JsonValue::Find(std::string_view key) const {
  if (!IsObject()) return {};
  const std::vector<JsonTree::Node>& nodes = tree_->nodes_;
  const char* texts = tree_->texts_.data();
  JsonValue found;
  for (std::uint32_t i = index_ + 1; i < nodes[index_].next; i = nodes[i].next) {
    const JsonTree::Slice name = nodes[i].key;
    if (name.size == key.size() && (key.empty() || texts[name.at] == key.front()) &&
        std::memcmp(texts + name.at, key.data(), key.size()) == 0)
      found = {tree_, i};
  }
  return found;
}

namespace {

std::string Dump(const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

json JsonScalar(JsonValue v) {
  switch (v.kind()) {
    case JsonValue::Kind::Boolean:
      return v.Boolean();
    case JsonValue::Kind::Integer:
      return v.Integer();
    case JsonValue::Kind::Unsigned:
      return v.Unsigned();
    case JsonValue::Kind::Float:
      return v.Float();
    case JsonValue::Kind::String:
      return std::string(v.Text());
    default:
      return nullptr;
  }
}

std::string JsonValue::Written() const {
  if (IsObject()) return {};
  if (!IsArray()) return Dump(JsonScalar(*this));
  json items = json::array();
  for (const JsonValue item : *this) {
    if (!item.IsPrimitive()) return {};
    items.push_back(JsonScalar(item));
  }
  return Dump(items);
}

std::string JsonString(std::string_view text) { return Dump(std::string(text)); }

JsonValue::Iterator& JsonValue::Iterator::operator++() {
  index_ = tree_->nodes_[index_].next;
  return *this;
}

JsonValue::Iterator JsonValue::begin() const { return {tree_, IsPrimitive() ? end().index_ : index_ + 1}; }
JsonValue::Iterator JsonValue::end() const { return {tree_, tree_->nodes_[index_].next}; }

/// Appends values to a tree in the order of the text; containers are opened and closed.
class JsonTreeBuilder {
 public:
  using Kind = JsonValue::Kind;
  using Node = JsonTree::Node;
  using Slice = JsonTree::Slice;

  explicit JsonTreeBuilder(JsonTree& tree) : tree_(tree) {}

  /// Room for the values of `text`, whose copy starts the texts (for PlainReader).
  void Start(std::string_view text) {
    // At most one value for each comma and each opening bracket, and the first.
    size_t values = 1;
    for (const char c : text) values += (c == ',') | (c == '[') | (c == '{');
    tree_.nodes_.reserve(values);
    tree_.texts_ = text;
  }

  /// Empties the tree, keeping its storage.
  void Clear() {
    tree_.nodes_.clear();
    tree_.texts_.clear();
    open_.clear();
    key_ = {0, 0};
  }

  Node& Add(Kind kind) {
    if (!open_.empty()) ++tree_.nodes_[open_.back()].size;
    Node& n = tree_.nodes_.emplace_back();
    n.kind = kind;
    n.key = key_;
    key_ = {0, 0};
    n.next = static_cast<std::uint32_t>(tree_.nodes_.size());
    return n;
  }
  void Open(Kind kind) {
    Add(kind);
    open_.push_back(static_cast<std::uint32_t>(tree_.nodes_.size() - 1));
  }
  void Close() {
    tree_.nodes_[open_.back()].next = static_cast<std::uint32_t>(tree_.nodes_.size());
    open_.pop_back();
  }
  bool Nested() const { return !open_.empty(); }
  bool InObject() const { return tree_.nodes_[open_.back()].kind == Kind::Object; }

  std::string& texts() { return tree_.texts_; }
  /// Writes `text` at the end of the texts.
  Slice Append(std::string_view text) {
    const auto at = static_cast<std::uint32_t>(tree_.texts_.size());
    tree_.texts_ += text;
    return {at, static_cast<std::uint32_t>(text.size())};
  }
  /// The name of the member that comes next.
  void Key(Slice name) { key_ = name; }
  void String(Slice text) { Add(Kind::String).text = text; }

 private:
  JsonTree& tree_;
  std::vector<std::uint32_t> open_;
  Slice key_ = {0, 0};
};

namespace {

/// The tree built from the reader's own events, so that it takes exactly what the reader takes.
class TreeSax : public ReaderFailure {
 public:
  using Kind = JsonValue::Kind;
  explicit TreeSax(JsonTreeBuilder& b) : b_(b) {}
  JsonTreeBuilder& builder() { return b_; }

  bool null() { return b_.Add(Kind::Null), true; }
  bool boolean(bool v) { return b_.Add(Kind::Boolean).boolean = v, true; }
  bool number_integer(json::number_integer_t v) { return b_.Add(Kind::Integer).integer = v, true; }
  bool number_unsigned(json::number_unsigned_t v) { return b_.Add(Kind::Unsigned).unsignedValue = v, true; }
  bool number_float(json::number_float_t v, const json::string_t&) {
    return b_.Add(Kind::Float).real = v, true;
  }
  bool string(json::string_t& v) { return b_.String(b_.Append(v)), true; }
  bool binary(json::binary_t&) { return b_.Add(Kind::Null), true; }  // never in a JSON text
  bool start_object(std::size_t) { return b_.Open(Kind::Object), true; }
  bool key(json::string_t& v) { return b_.Key(b_.Append(v)), true; }
  bool end_object() { return b_.Close(), true; }
  bool start_array(std::size_t) { return b_.Open(Kind::Array), true; }
  bool end_array() { return b_.Close(), true; }

 private:
  JsonTreeBuilder& b_;
};

/// Reads the plain run of JSON texts (texts without \u escapes or bytes past ASCII, whole
/// numbers of up to 18 digits, no byte-order mark) a good deal faster than the reader does.
/// It says no to anything else, well-formed or not, and the reader then reads the text, so
/// every failure and every value out of the plain run is the reader's own.
class PlainReader {
 public:
  using Kind = JsonValue::Kind;
  /// `text` is also the start of the tree's texts.
  PlainReader(std::string_view text, JsonTreeBuilder& b)
      : begin_(text.data()), p_(begin_), end_(p_ + text.size()), b_(b) {}

  bool Read() {
    for (;;) {
      // A value is due.
      SkipSpace();
      if (p_ == end_) return false;
      const char c = *p_;
      if (c == '{' || c == '[') {
        ++p_;
        b_.Open(c == '{' ? Kind::Object : Kind::Array);
        SkipSpace();
        if (p_ == end_ || *p_ != (c == '{' ? '}' : ']')) {
          if (c == '{' && !Member()) return false;
          continue;
        }
        ++p_;
        b_.Close();
      } else if (!Scalar()) {
        return false;
      }
      // After a value: close what ends here, up to the next value.
      for (;;) {
        SkipSpace();
        if (!b_.Nested()) return p_ == end_;
        if (p_ == end_) return false;
        const char next = *p_++;
        const bool object = b_.InObject();
        if (next == ',') {
          SkipSpace();
          if (object && !Member()) return false;
          break;
        }
        if (next != (object ? '}' : ']')) return false;
        b_.Close();
      }
    }
  }

 private:
  static bool Digit(char c) { return c >= '0' && c <= '9'; }

  void SkipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  /// A member's name and its colon.
  bool Member() {
    JsonTreeBuilder::Slice name;
    if (!Text(name)) return false;
    b_.Key(name);
    SkipSpace();
    if (p_ == end_ || *p_ != ':') return false;
    ++p_;
    return true;
  }

  bool Scalar() {
    switch (*p_) {
      case '"': {
        JsonTreeBuilder::Slice text;
        if (!Text(text)) return false;
        b_.String(text);
        return true;
      }
      case 't':
        return Word("true") && (b_.Add(Kind::Boolean).boolean = true);
      case 'f':
        return Word("false") && (b_.Add(Kind::Boolean), true);
      case 'n':
        return Word("null") && (b_.Add(Kind::Null), true);
      default:
        return Number();
    }
  }

  bool Word(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
      return false;
    p_ += word.size();
    return true;
  }

  static bool Plain(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u < 0x80 && c != '"' && c != '\\';
  }

  /// A text from its opening quote. One without escapes is where it stands in the source;
  /// one with escapes is written after it, read.
  bool Text(JsonTreeBuilder::Slice& text) {
    if (p_ == end_ || *p_ != '"') return false;
    const char* run = ++p_;
    while (p_ != end_ && Plain(*p_)) ++p_;
    if (p_ == end_) return false;
    if (*p_ == '"') {
      text = {static_cast<std::uint32_t>(run - begin_), static_cast<std::uint32_t>(p_ - run)};
      ++p_;
      return true;
    }
    std::string& out = b_.texts();
    const auto at = static_cast<std::uint32_t>(out.size());
    for (;;) {
      if (p_ == end_) return false;
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') break;
      if (c < 0x20 || c >= 0x80) return false;
      if (c != '\\') {
        ++p_;
        continue;
      }
      out.append(run, p_);
      if (++p_ == end_) return false;
      switch (*p_) {
        case '"':
        case '\\':
        case '/':
          out.push_back(*p_);
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        default:
          return false;
      }
      run = ++p_;
    }
    out.append(run, p_);
    ++p_;
    text = {at, static_cast<std::uint32_t>(out.size() - at)};
    return true;
  }

  /// A whole number of up to 18 digits, which no 64-bit value can overflow.
  bool Number() {
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    const char* digits = p_;
    std::uint64_t value = 0;
    while (p_ != end_ && Digit(*p_)) value = value * 10 + static_cast<std::uint64_t>(*p_++ - '0');
    const auto count = p_ - digits;
    if (count == 0 || count > 18 || (*digits == '0' && count > 1)) return false;
    if (p_ != end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) return false;
    if (negative)
      b_.Add(Kind::Integer).integer = -static_cast<std::int64_t>(value);
    else
      b_.Add(Kind::Unsigned).unsignedValue = value;
    return true;
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  JsonTreeBuilder& b_;
};

/// Reads `text` into the tree of `sax`: the plain way when it can, else by the library's
/// reader, whose failure (if any) is then left in `sax`. May throw what the library throws
/// outside its parse errors.
void ReadTree(std::string_view text, TreeSax& sax) {
  // Every place in the tree is 32 bits.
  if (text.size() >= std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("the text is 4 GiB or more");
  JsonTreeBuilder& b = sax.builder();
  b.Start(text);
  if (PlainReader(text, b).Read()) return;
  b.Clear();
  json::sax_parse(text.begin(), text.end(), &sax);
}

/// The library's document of a tree, built without recursion (a text may nest deeply).
json Document(JsonValue root) {
  json doc;
  struct Open {
    json* into;
    JsonValue::Iterator next, end;
  };
  std::vector<Open> open;
  const auto place = [&open](JsonValue v, json& slot) {
    if (v.IsPrimitive()) {
      slot = JsonScalar(v);
      return;
    }
    slot = v.IsArray() ? json::array() : json::object();
    open.push_back({&slot, v.begin(), v.end()});
  };
  place(root, doc);
  while (!open.empty()) {
    Open& o = open.back();
    if (o.next == o.end) {
      open.pop_back();
      continue;
    }
    const JsonValue item = *o.next;
    ++o.next;
    json& into = *o.into;  // `o` moves when `open` grows; what it points at does not
    if (into.is_array()) {
      into.push_back(nullptr);
      place(item, into.back());
    } else {
      place(item, into[std::string(item.Key())]);  // a name given twice keeps the last value
    }
  }
  return doc;
}

}  // namespace

std::optional<JsonTree> ParseJsonTree(std::string_view text, std::string& error) {
  JsonTree tree;
  JsonTreeBuilder b(tree);
  TreeSax sax(b);
  try {
    ReadTree(text, sax);
  } catch (const std::bad_alloc&) {
    error = kOutOfMemoryText;
    return std::nullopt;
  } catch (const std::exception& e) {
    // Nothing of the reader's should get here; whatever does is still a failure to read.
    error = Plain(e.what());
    return std::nullopt;
  }
  if (!sax.failed) return tree;
  error = Described(text, sax);
  return std::nullopt;
}

std::optional<json> ParseJson(const std::string& text, std::string& error) {
  const std::optional<JsonTree> tree = ParseJsonTree(text, error);
  if (!tree) return std::nullopt;
  try {
    return Document(tree->Root());
  } catch (const std::bad_alloc&) {
    error = kOutOfMemoryText;
    return std::nullopt;
  }
}

json ParseJsonOrThrow(const std::string& text) {
  JsonTree tree;
  JsonTreeBuilder b(tree);
  TreeSax sax(b);
  ReadTree(text, sax);
  if (sax.failed) std::rethrow_exception(sax.error);
  return Document(tree.Root());
}

}  // namespace spindle
