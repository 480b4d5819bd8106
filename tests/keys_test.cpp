// The key decoder: terminal bytes to PC key codes.
#include <gtest/gtest.h>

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

}  // namespace
