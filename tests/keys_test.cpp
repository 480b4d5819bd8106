// The key decoder: terminal bytes to PC key codes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "conkit/keys.h"

using conkit::ext;
using conkit::Key;
using conkit::KeyDecoder;

namespace {

std::vector<Key> decode(std::string_view bytes, bool teletype) {
  KeyDecoder d(teletype);
  d.feed(bytes);
  std::vector<Key> keys;
  while (auto k = d.next(true)) keys.push_back(*k);
  return keys;
}

// As the platform reads: each chunk fed, the keys it completes taken, and at the end
// of input what is left settled.
std::vector<Key> decode_in_chunks(std::string_view bytes, bool teletype,
                                  const std::vector<std::size_t>& sizes,
                                  KeyDecoder* used = nullptr) {
  KeyDecoder own(teletype);
  KeyDecoder& d = used ? *used : own;
  std::vector<Key> keys;
  for (std::size_t at = 0, k = 0; at < bytes.size(); ++k) {
    std::size_t n = std::min(sizes[k % sizes.size()], bytes.size() - at);
    d.feed(bytes.substr(at, n));
    at += n;
    while (auto key = d.next(false)) keys.push_back(*key);
  }
  while (auto key = d.next(true)) keys.push_back(*key);
  return keys;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<Key> keys;
};

TEST(Keys, TerminalSequencesAndCharacters) {
  const Case cases[] = {
      {"printable", "aZ~", {{'a', 0}, {'Z', 0}, {'~', 0}}},
      {"return and backspaces", "\r\x7f\x08", {{13, 0}, {8, 0}, {8, 0}}},
      {"control keys are keys", "\x03\x1a\x13\x1c\x19", {{3, 0}, {26, 0}, {19, 0}, {28, 0}, {25, 0}}},
      {"lone esc", "\x1b", {{27, 0}}},
      {"esc then a letter", "\x1bx", {{27, 0}, {'x', 0}}},
      {"arrows csi", "\x1b[A\x1b[B\x1b[C\x1b[D", {ext(72), ext(80), ext(77), ext(75)}},
      {"arrows ss3", "\x1bOA\x1bOD", {ext(72), ext(75)}},
      {"home and end", "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[7~\x1b[8~\x1bOH",
       {ext(71), ext(79), ext(71), ext(79), ext(71), ext(79), ext(71)}},
      {"ins del pgup pgdn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {ext(82), ext(83), ext(73), ext(81)}},
      {"function keys", "\x1bOP\x1bOS\x1b[15~\x1b[21~\x1b[23~\x1b[24~\x1b[[A",
       {ext(59), ext(62), ext(63), ext(68), ext(133), ext(134), ext(59)}},
      {"shift tab", "\x1b[Z", {ext(15)}},
      {"modified and unknown keys are other keys", "\x1b[1;5A\x1b[99~\x1b[M", {ext(0), ext(0), ext(0)}},
      {"code page 437 letters", "\xc3\xa4\xc3\x85\xc2\xbd", {{132, 0}, {143, 0}, {171, 0}}},
      {"characters the PC lacks", "\xe2\x82\xac\xc2\xa0", {ext(0), {255, 0}}},
      {"broken utf-8", "\xc3(", {ext(0), {'(', 0}}},
      {"overlong utf-8 is no character", "\xc0\x8d\xe0\x81\x81", {ext(0), ext(0), ext(0), ext(0), ext(0)}},
      {"line feed is ctrl-j on a terminal", "\n", {{10, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode(c.bytes, false), c.keys);
  }
}

TEST(Keys, TeletypeLineEnds) {
  EXPECT_EQ(decode("a\nb\r\nc\r", true), (std::vector<Key>{{'a', 0}, {13, 0}, {'b', 0}, {13, 0},
                                                         {'c', 0}, {13, 0}}));
  EXPECT_EQ(decode("\r\n\n", true), (std::vector<Key>{{13, 0}, {13, 0}}));
}

TEST(Keys, IncompleteSequencesWaitUntilSettled) {
  KeyDecoder d(false);
  for (const char* prefix : {"\x1b", "\x1b[", "\x1b[2", "\x1bO", "\xc3"}) {
    SCOPED_TRACE(testing::PrintToString(prefix));
    d.clear();
    d.feed(prefix);
    EXPECT_FALSE(d.next(false).has_value());
  }
  // The rest of the sequence arrives: one key.
  d.clear();
  d.feed("\x1b[");
  EXPECT_FALSE(d.next(false));
  d.feed("3~");
  EXPECT_EQ(d.next(false), ext(83));
  EXPECT_FALSE(d.next(false));
  // No more comes: the Esc was a lone Esc, and what followed is typed text.
  d.feed("\x1b[");
  EXPECT_EQ(d.next(true), (Key{27, 0}));
  EXPECT_EQ(d.next(true), (Key{'[', 0}));
}

// A line end cannot be part of an escape sequence: it ends an unfinished one, which
// is then "any other key", and is a Return, so one line still answers one question.
TEST(Keys, LineEndsEndUnfinishedSequences) {
  const Key ret{13, 0}, other = ext(0);
  const Case cases[] = {
      {"csi and a line end", "\x1b[\n", {other, ret}},
      {"csi digits and a line end", "\x1b[12\nab\n", {other, ret, {'a', 0}, {'b', 0}, ret}},
      {"csi digits and cr lf", "\x1b[12\r\nx", {other, ret, {'x', 0}}},
      {"modifier parameters and cr", "\x1b[1;5\r", {other, ret}},
      {"tilde number cut by a line end", "\x1b[2\n3~", {other, ret, {'3', 0}, {'~', 0}}},
      {"ss3 and a line end", "\x1bO\n", {other, ret}},
      {"linux console f-key and a line end", "\x1b[[\n", {other, ret}},
      {"esc alone before a line end", "\x1b\n", {{27, 0}, ret}},
      {"a complete sequence keeps its line end",
       "\x1b[A\n\x1bOB\r\n",
       {ext(72), ret, ext(80), ret}},
      {"another esc ends a sequence", "\x1b[3\x1b[3~", {other, ext(83)}},
      {"an 8-bit code ends a sequence", "\x1b[\xc3\xa4", {other, {132, 0}}},
      {"the last line without its line end", "\x1b[12", {{27, 0}, {'[', 0}, {'1', 0}, {'2', 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode(c.bytes, true), c.keys);
    // Byte by byte, as a slow pipe gives them, the same keys.
    EXPECT_EQ(decode_in_chunks(c.bytes, true, {1}), c.keys);
  }
  // On a terminal the line feed that ends a sequence is Ctrl-J as ever.
  EXPECT_EQ(decode("\x1b[12\n", false), (std::vector<Key>{other, {10, 0}}));
}

// A 4 MB run that arrives in the platform's 256-byte reads is decoded with work in
// proportion to its length (the steps the decoder counts), never looked at again
// on every read.
TEST(Keys, LongRunsAreDecodedInLinearWork) {
  const std::size_t size = 4 << 20;
  struct Run {
    const char* name;
    std::string bytes;
    std::vector<Key> last_keys;  // the keys at the end of the run
  };
  const Run runs[] = {
      {"parameters then a line end", "\x1b[" + std::string(size, '1') + "\n", {ext(0), {13, 0}}},
      {"parameters then a tilde", "\x1b[" + std::string(size, '2') + "~", {ext(0)}},
      {"parameters then the end of input", "\x1b[" + std::string(size, ';'), {{';', 0}, {';', 0}}},
      {"typed characters", std::string(size, 'x') + "\n", {{'x', 0}, {13, 0}}},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.name);
    KeyDecoder d(true);
    std::vector<Key> keys = decode_in_chunks(r.bytes, true, {256}, &d);
    ASSERT_GE(keys.size(), r.last_keys.size());
    EXPECT_EQ(std::vector<Key>(keys.end() - std::ptrdiff_t(r.last_keys.size()), keys.end()),
              r.last_keys);
    EXPECT_LE(d.steps(), 4 * r.bytes.size()) << d.steps();
  }
  // Fed all at once, the typed characters are taken without moving the rest each time.
  KeyDecoder d(true);
  d.feed(std::string(size, 'y'));
  std::size_t n = 0;
  while (d.next(true)) ++n;
  EXPECT_EQ(n, size);
  EXPECT_LE(d.steps(), 4 * size);
}

// The same bytes split into reads of any sizes give the same keys: sequences, UTF-8
// characters and CR LF that straddle reads included.
TEST(Keys, ChunksNeverChangeTheKeys) {
  const std::vector<std::string> pieces = {
      "a",       "\r\n",     "\n",        "\r",     "\x1b",     "\x1b[",         "\x1b[A",
      "\x1bOB",  "\x1b[3~",   "\x1b[15~",  "\x1b[[C", "\x1b[12",  "\x1b[1;5A",      "\x1bO",
      "\xc3\xa4", "\xe2\x82\xac", "\xc3",      "\x7f",    "~",       "\x1b[99999999~",
      "\x1b[" + std::string(700, '7')};
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    bool teletype = round % 2 == 0;
    std::string bytes;
    for (int k = 0; k < 300; ++k) bytes += pieces[random() % pieces.size()];
    std::vector<std::size_t> sizes;
    for (int k = 0; k < 50; ++k) sizes.push_back(1 + random() % (round % 3 == 0 ? 4 : 300));
    SCOPED_TRACE(testing::Message() << "round " << round << ": " << testing::PrintToString(bytes));
    ASSERT_EQ(decode_in_chunks(bytes, teletype, sizes),
              decode_in_chunks(bytes, teletype, {bytes.size()}));
  }
}

}  // namespace
