#pragma once
// The page's snprintf (hosts/web/web_snprintf.cpp puts it in place of the C library's): the page
// formats only whole numbers, characters and text that way (the countdown, the state hash, the
// JSON writer's \u escapes and the JSON reader's error texts), and the library's version carries
// its floating-point and wide-character formatting along (about 4 KB of the download). This one
// reads the same flags, widths, precisions and length modifiers for %d %i %u %x %X %c %s and %%
// and writes what the C library writes; any other conversion ends the text there and answers
// -1, as a format error does.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace spindle::web {

namespace detail {

class FormatOut {
 public:
  FormatOut(char* buffer, size_t size) : buffer_(buffer), size_(size) {}
  void Put(char c) {
    if (count_ + 1 < size_) buffer_[count_] = c;
    ++count_;
  }
  void Repeat(char c, int n) {
    for (int i = 0; i < n; ++i) Put(c);
  }
  int Finish() {
    if (size_ > 0) buffer_[count_ < size_ ? count_ : size_ - 1] = '\0';
    return static_cast<int>(count_);
  }

 private:
  char* buffer_;
  size_t size_;
  size_t count_ = 0;
};

}  // namespace detail

/// vsnprintf of whole numbers, characters and text (see above).
inline int FormatText(char* buffer, size_t size, const char* format, va_list args) {
  detail::FormatOut out(buffer, size);
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      out.Put(*p);
      continue;
    }
    ++p;
    bool left = false, zero = false, plus = false, space = false, alternate = false;
    for (;; ++p) {
      if (*p == '-')
        left = true;
      else if (*p == '0')
        zero = true;
      else if (*p == '+')
        plus = true;
      else if (*p == ' ')
        space = true;
      else if (*p == '#')
        alternate = true;
      else
        break;
    }
    int width = 0;
    if (*p == '*') {
      width = va_arg(args, int);
      if (width < 0) left = true, width = -width;
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
    }
    int precision = -1;
    if (*p == '.') {
      ++p;
      precision = 0;
      if (*p == '*') {
        precision = va_arg(args, int);
        ++p;
      } else {
        while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
      }
    }
    int length = 0;  // -2 hh, -1 h, 0 int, 1 long, 2 long long, 3 size_t or ptrdiff_t or intmax_t
    if (*p == 'h')
      length = *++p == 'h' ? (++p, -2) : -1;
    else if (*p == 'l')
      length = *++p == 'l' ? (++p, 2) : 1;
    else if (*p == 'z' || *p == 't' || *p == 'j')
      length = 3, ++p;
    const char conversion = *p;
    if (conversion == '%') {
      out.Put('%');
      continue;
    }
    if (conversion == 'c' || conversion == 's') {
      char one = 0;
      const char* text = &one;
      int n = 1;
      if (conversion == 'c') {
        one = static_cast<char>(va_arg(args, int));
      } else {
        text = va_arg(args, const char*);
        if (!text) text = "(null)";
        n = 0;
        while (text[n] && (precision < 0 || n < precision)) ++n;
      }
      if (!left) out.Repeat(' ', width - n);
      for (int i = 0; i < n; ++i) out.Put(text[i]);
      if (left) out.Repeat(' ', width - n);
      continue;
    }
    const bool isSigned = conversion == 'd' || conversion == 'i';
    if (!isSigned && conversion != 'u' && conversion != 'x' && conversion != 'X') {
      out.Finish();
      return -1;
    }
    uint64_t magnitude = 0;
    bool negative = false;
    if (isSigned) {
      int64_t v = 0;
      if (length == 2 || length == 3 || (length == 1 && sizeof(long) == 8)) {
        v = length == 2   ? va_arg(args, long long)
            : length == 3 ? va_arg(args, ptrdiff_t)
                          : va_arg(args, long);
      } else {
        v = length == 1 ? va_arg(args, long) : va_arg(args, int);
        if (length == -1) v = static_cast<short>(v);
        if (length == -2) v = static_cast<signed char>(v);
      }
      negative = v < 0;
      magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    } else {
      if (length == 2)
        magnitude = va_arg(args, unsigned long long);
      else if (length == 3)
        magnitude = va_arg(args, size_t);
      else if (length == 1)
        magnitude = va_arg(args, unsigned long);
      else
        magnitude = va_arg(args, unsigned int);
      if (length == -1) magnitude = static_cast<unsigned short>(magnitude);
      if (length == -2) magnitude = static_cast<unsigned char>(magnitude);
    }
    const unsigned base = conversion == 'x' || conversion == 'X' ? 16 : 10;
    const char* digitsOf = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[24];
    int n = 0;
    for (uint64_t v = magnitude; v > 0; v /= base) digits[n++] = digitsOf[v % base];
    if (precision < 0 && magnitude == 0) digits[n++] = '0';  // "%.0d" of 0 is no digit at all
    const char sign = negative ? '-' : plus && isSigned ? '+' : space && isSigned ? ' ' : 0;
    const char* prefix = alternate && base == 16 && magnitude != 0 ? (conversion == 'X' ? "0X" : "0x") : "";
    const int prefixLength = (sign ? 1 : 0) + (prefix[0] ? 2 : 0);
    const int zeros = precision > n ? precision - n : 0;
    const int pad = width - prefixLength - zeros - n;
    // A precision turns the 0 flag off, and the - flag wins over it.
    const bool padWithZeros = zero && !left && precision < 0;
    if (!left && !padWithZeros) out.Repeat(' ', pad);
    if (sign) out.Put(sign);
    for (const char* q = prefix; *q; ++q) out.Put(*q);
    if (padWithZeros) out.Repeat('0', pad);
    out.Repeat('0', zeros);
    while (n > 0) out.Put(digits[--n]);
    if (left) out.Repeat(' ', pad);
  }
  return out.Finish();
}

/// snprintf of the same.
inline int PrintFormat(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = FormatText(buffer, size, format, args);
  va_end(args);
  return n;
}

}  // namespace spindle::web
