#include "platform/json.h"

#include <algorithm>
#include <exception>

namespace spindle {

namespace {

using nlohmann::json;

/// Builds the document as the reader's own DOM parser does, but keeps the reader's failure
/// (whatever its kind: a syntax error, or a number out of a double's range) with its position
/// instead of throwing it.
class RecordingSax {
 public:
  explicit RecordingSax(json& root) : dom_(root, false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(json::number_float_t v, const json::string_t& s) { return dom_.number_float(v, s); }
  bool string(json::string_t& v) { return dom_.string(v); }
  bool binary(json::binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) { return dom_.start_object(n); }
  bool key(json::string_t& v) { return dom_.key(v); }
  bool end_object() { return dom_.end_object(); }
  bool start_array(std::size_t n) { return dom_.start_array(n); }
  bool end_array() { return dom_.end_array(); }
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

 private:
  nlohmann::detail::json_sax_dom_parser<json> dom_;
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

}  // namespace

json ParseJsonOrThrow(const std::string& text) {
  json root;
  RecordingSax sax(root);
  json::sax_parse(text, &sax);
  if (sax.failed) std::rethrow_exception(sax.error);
  return root;
}

std::optional<json> ParseJson(const std::string& text, std::string& error) {
  json root;
  RecordingSax sax(root);
  try {
    json::sax_parse(text, &sax);
  } catch (const std::exception& e) {
    // Nothing of the reader's should get here; whatever does is still a failure to read.
    error = Plain(e.what());
    return std::nullopt;
  }
  if (!sax.failed) return root;
  // The reader reports a byte offset; people want a line and a column as their editor counts
  // them: in characters, after the byte-order mark an editor does not show.
  size_t line = 1, col = 1;
  const size_t end = std::min(text.size(), sax.byte > 0 ? sax.byte - 1 : 0);
  const size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  for (size_t i = start; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {  // not inside a character
      ++col;
    }
  }
  error = "line " + std::to_string(line) + ", column " + std::to_string(col) + ": " + Plain(sax.message);
  return std::nullopt;
}

}  // namespace spindle
