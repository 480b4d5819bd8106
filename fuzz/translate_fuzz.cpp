// libFuzzer target: VORNSWAP's translation of a pass, fed in chunks, gives the same
// pieces, marks and count as the byte-at-a-time model, for any options, piece size
// and input.
//
// The first four bytes choose: the options and marks; the blanks per tab; the piece
// size (small ones, so that long codes cross many edges, or DOS's 4096); the input's
// chunk sizes. The rest is the input.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "fuzz/translate_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  vornswap::TranslationOptions o;
  o.direction = data[0] % 3;
  o.formfeed_to_blank_lines = data[0] & 4;
  o.tabs_to_blanks = data[0] & 8;
  o.read_beyond_end_mark = data[0] & 16;
  bool marks = data[0] & 32;
  o.blanks_per_tab = data[1] % 21;
  std::size_t piece = data[2] & 0x80 ? 4096 : 1 + data[2] % 48;
  std::vector<std::size_t> chunks{1 + data[3] % 17u, 1 + data[3] / 17u % 97u, 4096};
  std::string_view input(reinterpret_cast<const char*>(data + 4), size - 4);

  auto fast = vornswap_model::translate_in_chunks(input, o, piece, marks, chunks);
  auto model = vornswap_model::translate_by_bytes(input, o, piece, marks);
  if (!(fast == model)) std::abort();
  return 0;
}
