// libFuzzer target: parse_integer against a plain reading of its rules, and
// integer_to_text read back.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "conkit/questions.h"
#include "fuzz/integer_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (conkit::parse_integer(text) != integer_model::parse(text)) std::abort();
  if (size >= 2) {
    int v = std::int16_t(data[0] | data[1] << 8);
    if (conkit::parse_integer(conkit::integer_to_text(v)) != v) std::abort();
  }
  return 0;
}
