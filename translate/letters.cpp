// The Scandinavian conversion map.
#include "translate/letters.h"

namespace vornswap {

// Finds c in the source string and returns the target character at the same position; any other
// direction leaves the source empty, so c comes back unchanged.
std::uint8_t scandinavian_map(std::uint8_t c, int direction) {
  std::string_view from = direction == to_seven_bit   ? eight_bit_letters
                          : direction == to_eight_bit ? seven_bit_letters
                                                      : std::string_view();
  std::string_view to = direction == to_seven_bit ? seven_bit_letters : eight_bit_letters;
  std::size_t at = from.find(char(c));
  return at == std::string_view::npos ? c : std::uint8_t(to[at]);
}

}  // namespace vornswap
