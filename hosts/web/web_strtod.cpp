// Decimal text to a double for the page, in place of the C library's strtod: the browser's own
// conversion rounds to the nearest double as the C library's does, and leaves out the library's
// software long double arithmetic (about 6 KB of the download). The JSON reader is its one user
// in the page: it hands over a number it has already checked, so the plain decimal form is all
// this reads (no hexadecimal, "inf" or "nan" forms, and no errno on overflow: a value too
// large reads as infinity, which the reader refuses).
//
// The C++ library's locale and string code name the other members of the C library's strtod
// family, which would bring its strtod back in beside this one. The page reads no number
// through them (the optimiser leaves them out), so they are defined here too, reading as this
// strtod does.
#include <emscripten/emscripten.h>
#include <locale.h>

#include <cstddef>
#include <cstdlib>

namespace {

// clang-format off
EM_JS(double, spindle_decimal_to_double, (const char* text, int length), {
  var s = "";
  for (var i = 0; i < length; ++i) s += String.fromCharCode(HEAPU8[text + i]);
  return Number(s);
});
// clang-format on

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

extern "C" double strtod(const char* text, char** end) {
  const char* p = text;
  while (IsSpace(*p)) ++p;
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  const char* digits = p;
  while (IsDigit(*p)) ++p;
  bool any = p > digits;
  if (*p == '.') {
    const char* fraction = ++p;
    while (IsDigit(*p)) ++p;
    any = any || p > fraction;
  }
  if (!any) {  // no number here: nothing read
    if (end) *end = const_cast<char*>(text);
    return 0.0;
  }
  if (*p == 'e' || *p == 'E') {
    const char* e = p + 1;
    if (*e == '+' || *e == '-') ++e;
    if (IsDigit(*e)) {
      while (IsDigit(*e)) ++e;
      p = e;
    }
  }
  if (end) *end = const_cast<char*>(p);
  return spindle_decimal_to_double(start, static_cast<int>(p - start));
}

extern "C" {
float strtof(const char* text, char** end) { return static_cast<float>(strtod(text, end)); }
long double strtold(const char* text, char** end) { return strtod(text, end); }
float strtof_l(const char* text, char** end, locale_t) { return strtof(text, end); }
double strtod_l(const char* text, char** end, locale_t) { return strtod(text, end); }
long double strtold_l(const char* text, char** end, locale_t) { return strtod(text, end); }
}
