// Run-time error addresses: a stable 16-bit code per source file and the line.
#include "conkit/ending.h"

#include <string_view>

namespace conkit {

ErrorAddress address_of(const std::source_location& where) {
  // The file's base name hashed to 16 bits, so the address does not depend on
  // where the sources were built.
  std::string_view file = where.file_name();
  if (auto slash = file.rfind('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  std::uint32_t h = 2166136261u;
  for (unsigned char c : file) h = (h ^ c) * 16777619u;
  return {static_cast<std::uint16_t>(h ^ (h >> 16)), static_cast<std::uint16_t>(where.line())};
}

void raise_runtime_error(int number, const std::source_location& where) {
  throw ProgramEnd{number, address_of(where), Outcome::failed};
}

}  // namespace conkit
