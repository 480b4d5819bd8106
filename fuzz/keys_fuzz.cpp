// libFuzzer target: the key decoder. However the bytes are split into reads, the
// keys are the same; in teletype mode every line end is one Return (a CR LF one),
// whatever sequence it cuts; the work grows with the input alone.
//
// The first byte chooses the mode and the read sizes; the rest is the input.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "conkit/keys.h"

namespace {

std::vector<conkit::Key> decode(std::string_view bytes, bool teletype, std::size_t read,
                                std::uint64_t& steps) {
  conkit::KeyDecoder d(teletype);
  std::vector<conkit::Key> keys;
  for (std::size_t at = 0; at < bytes.size(); at += read) {
    d.feed(bytes.substr(at, read));
    while (auto k = d.next(false)) keys.push_back(*k);
  }
  while (auto k = d.next(true)) keys.push_back(*k);
  steps = d.steps();
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  bool teletype = data[0] & 1;
  std::size_t read = 1 + (data[0] >> 1) % 16;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  std::uint64_t split_steps = 0, whole_steps = 0;
  auto split = decode(bytes, teletype, read, split_steps);
  auto whole = decode(bytes, teletype, bytes.size() + 1, whole_steps);
  if (split != whole) std::abort();
  if (split_steps > 4 * bytes.size() + 8) std::abort();

  if (teletype) {
    std::size_t line_ends = 0, returns = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
      if (bytes[i] == '\r' || (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))) ++line_ends;
    for (auto k : split) returns += k == conkit::Key{13, 0};
    if (returns != line_ends) std::abort();
  }
  return 0;
}
