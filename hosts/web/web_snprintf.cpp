// The page's snprintf in place of the C library's (see print_format.h for why and
// what they read).
#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "hosts/web/print_format.h"

extern "C" int snprintf(char* __restrict buffer, size_t size, const char* __restrict format, ...) {
  va_list args;
  va_start(args, format);
  const int n = spindle::web::FormatText(buffer, size, format, args);
  va_end(args);
  return n;
}
