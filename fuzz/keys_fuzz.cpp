// libFuzzer target: the key decoder, fed bytes with pauses between them (a pause is
// what tells a lone Esc from an escape sequence on a terminal; the end of input does
// the same in teletype mode). However the bytes between two pauses are split into
// reads, the keys are the same; a pause leaves nothing undecided; every key is one
// the PC keyboard has; in teletype mode every line end is one Return (a CR LF one),
// whatever sequence it cuts; the work grows with the input alone.
//
// The first byte chooses the mode and the read sizes. The rest is runs of bytes,
// each a length byte and up to that many bytes, with a pause after each run.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "conkit/keys.h"

namespace {

using conkit::Key;

// The runs of bytes between pauses.
std::vector<std::string_view> runs_of(std::string_view rest) {
  std::vector<std::string_view> runs;
  while (!rest.empty()) {
    std::size_t n = std::min<std::size_t>(static_cast<unsigned char>(rest[0]), rest.size() - 1);
    runs.push_back(rest.substr(1, n));
    rest.remove_prefix(1 + n);
  }
  return runs;
}

std::vector<Key> decode(const std::vector<std::string_view>& runs, bool teletype,
                        std::size_t read, std::uint64_t& steps) {
  conkit::KeyDecoder d(teletype);
  std::vector<Key> keys;
  for (std::string_view run : runs) {
    for (std::size_t at = 0; at < run.size(); at += read) {
      d.feed(run.substr(at, read));
      while (auto k = d.next(false)) keys.push_back(*k);
    }
    while (auto k = d.next(true)) keys.push_back(*k);
    if (!d.empty()) std::abort();  // a pause settles every byte
  }
  steps = d.steps();
  return keys;
}

// The scan codes the PC keyboard gives (0 for any other key).
bool is_pc_key(Key k) {
  using namespace conkit::scan;
  if (!k.extended()) return true;
  switch (k.scan) {
    case home: case up: case pgup: case left: case right: case end: case down: case pgdn:
    case ins: case del: case shift_tab: case f11: case f12: case other:
      return true;
    default:
      return k.scan >= f1 && k.scan <= f10;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  bool teletype = data[0] & 1;
  std::size_t read = 1 + (data[0] >> 1) % 16;
  auto runs = runs_of(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  std::size_t bytes = 0;
  for (auto run : runs) bytes += run.size();

  std::uint64_t split_steps = 0, whole_steps = 0;
  auto split = decode(runs, teletype, read, split_steps);
  auto whole = decode(runs, teletype, 1 << 16, whole_steps);
  if (split != whole) std::abort();
  if (split_steps > 4 * bytes + 8) std::abort();
  if (split.size() > bytes) std::abort();
  for (Key k : split)
    if (!is_pc_key(k)) std::abort();

  if (teletype) {
    std::size_t line_ends = 0, returns = 0;
    char before = 0;
    for (auto run : runs)
      for (char c : run) {
        line_ends += c == '\r' || (c == '\n' && before != '\r');
        before = c;
      }
    for (auto k : split) returns += k == Key{13, 0};
    if (returns != line_ends) std::abort();
  }
  return 0;
}
