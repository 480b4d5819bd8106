// libFuzzer target: the key decoder, fed bytes with pauses between them (a pause is
// what tells a lone Esc from an escape sequence on a terminal; the end of input does
// the same in teletype mode). However the bytes between two pauses are split into
// reads, the keys are the same; a pause leaves nothing undecided; every key is one
// the PC keyboard has; in teletype mode every line end is one Return (a CR LF one),
// whatever sequence it cuts; the work grows with the input alone.
//
// The first byte chooses the mode and the read sizes. The rest is runs of bytes,
// each a length byte and up to that many bytes, with a pause after each run; or, with
// the first byte's top bit, a choice of keys from the platform's table, typed one
// after another, which the decoder must give back exactly.
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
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

// The keys of the platform's table, each with the bytes a terminal sends for it.
struct Typed {
  std::string_view bytes;
  Key key;
};
using conkit::ext;
namespace sc = conkit::scan;
constexpr Typed table[] = {
    {"\x1b[A", ext(sc::up)},      {"\x1b[B", ext(sc::down)},     {"\x1b[C", ext(sc::right)},
    {"\x1b[D", ext(sc::left)},    {"\x1bOA", ext(sc::up)},       {"\x1bOB", ext(sc::down)},
    {"\x1bOC", ext(sc::right)},   {"\x1bOD", ext(sc::left)},     {"\x1b[H", ext(sc::home)},
    {"\x1b[F", ext(sc::end)},     {"\x1b[1~", ext(sc::home)},    {"\x1b[4~", ext(sc::end)},
    {"\x1b[7~", ext(sc::home)},   {"\x1b[8~", ext(sc::end)},     {"\x1b[2~", ext(sc::ins)},
    {"\x1b[3~", ext(sc::del)},    {"\x1b[5~", ext(sc::pgup)},    {"\x1b[6~", ext(sc::pgdn)},
    {"\x1bOP", ext(sc::f1)},      {"\x1bOS", ext(sc::f1 + 3)},   {"\x1b[15~", ext(sc::f1 + 4)},
    {"\x1b[21~", ext(sc::f10)},   {"\x1b[23~", ext(sc::f11)},    {"\x1b[24~", ext(sc::f12)},
    {"\x1b[Z", ext(sc::shift_tab)}, {"\x1b[1;5A", ext(sc::other)}, {"\r", Key{13, 0}},
    {"\x7f", Key{8, 0}},          {"\x08", Key{8, 0}},           {"\t", Key{9, 0}},
    {"\x03", Key{3, 0}},          {"\x19", Key{25, 0}},          {"\xc3\xa4", Key{132, 0}},
    {"\xc3\xb6", Key{148, 0}},     {"\xc3\x85", Key{143, 0}},     {"\xc3\xa9", Key{130, 0}},
    {"\xc2\xbd", Key{171, 0}},     {"\xe2\x82\xac", ext(sc::other)},
};

// Keys typed one after another, a lone Esc followed by a pause: the decoder gives
// exactly the table's keys, however the bytes are split into reads.
void check_typed_keys(std::string_view choice, bool teletype, std::size_t read) {
  std::vector<std::string> runs(1);
  std::vector<Key> expected;
  for (unsigned char c : choice) {
    if (c < 95) {  // a printable character
      runs.back() += char(32 + c);
      expected.push_back(Key{std::uint8_t(32 + c), 0});
    } else if (c < 100) {  // a lone Esc: a pause follows it
      runs.back() += '\x1b';
      runs.emplace_back();
      expected.push_back(Key{27, 0});
    } else {
      const Typed& t = table[(c - 100) % std::size(table)];
      runs.back() += t.bytes;
      expected.push_back(t.key);
    }
  }
  std::vector<std::string_view> views(runs.begin(), runs.end());
  std::uint64_t steps = 0;
  if (decode(views, teletype, read, steps) != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  bool teletype = data[0] & 1;
  if (data[0] & 0x80) {
    check_typed_keys(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), teletype,
                     1 + (data[0] >> 1) % 8);
    return 0;
  }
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
