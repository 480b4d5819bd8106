// The line helpers that take off trailing blanks or copy in pieces, against plain
// byte-at-a-time models.
#include "conkit/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using conkit::copy_short;
using conkit::visible_end;

std::size_t model_visible_end(std::string_view line, bool keep_formfeed) {
  std::size_t n = line.size();
  while (n > 0) {
    auto c = static_cast<unsigned char>(line[n - 1]);
    if (c > 32 || (keep_formfeed && c == '\f')) break;
    --n;
  }
  return n;
}

// Every length up to three pieces of sixteen, a visible code at every position
// before a tail of blanks and control codes.
TEST(VisibleEnd, AgreesWithTheByteModel) {
  const unsigned char visible[] = {33, 'a', 127, 128, 200, 255, '\f'};
  const unsigned char invisible[] = {32, 0, 9, 13, 31, '\f'};
  for (std::size_t n = 0; n <= 50; ++n) {
    for (unsigned char tail : invisible) {
      for (std::size_t at = 0; at <= n; ++at) {  // at == n: no visible code
        for (unsigned char v : visible) {
          // The line in a buffer of its exact size, so that ASan sees a read past it.
          std::unique_ptr<char[]> line(new char[n]);
          std::memset(line.get(), tail, n);
          for (std::size_t k = 0; k < at; ++k) line[k] = char(k % 3 == 0 ? v : 'b');
          if (at > 0) line[at - 1] = char(v);
          std::string_view text(line.get(), n);
          for (bool formfeed : {false, true}) {
            ASSERT_EQ(visible_end(text, formfeed), model_visible_end(text, formfeed))
                << "length " << n << ", tail " << int(tail) << ", visible " << int(v) << " at " << at
                << ", formfeed " << formfeed;
          }
        }
      }
    }
  }
}

TEST(CopyShort, EveryLengthCopiesExactlyItsBytes) {
  std::string source(300, '\0');
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = char(i * 7 + 1);
  for (std::size_t n = 0; n <= 255; ++n) {
    // Exactly n bytes on both sides, so that a read or write past them shows under ASan.
    std::unique_ptr<char[]> from(new char[n]), to(new char[n + 1]);
    std::memcpy(from.get(), source.data(), n);
    std::memset(to.get(), '#', n + 1);
    copy_short(to.get(), from.get(), n);
    ASSERT_EQ(std::memcmp(to.get(), source.data(), n), 0) << n;
    ASSERT_EQ(to[n], '#') << n;
  }
}

}  // namespace
