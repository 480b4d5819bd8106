// The Scandinavian conversion map: the six letters' IBM PC 8-bit codes and the 7-bit
// national characters that stand for them, paired by position.
#pragma once

#include <cstdint>
#include <string_view>

namespace vornswap {

// å ä ö Å Ä Ö, and } { | ] [ \ in the same order.
inline constexpr std::string_view eight_bit_letters = "\x86\x84\x94\x8F\x8E\x99";
inline constexpr std::string_view seven_bit_letters = "}{|][\\";

// Conversion directions.
enum Direction : int { no_conversion = 0, to_seven_bit = 1, to_eight_bit = 2 };

// The character c converted in the direction; any other direction leaves it.
std::uint8_t scandinavian_map(std::uint8_t c, int direction);

}  // namespace vornswap
