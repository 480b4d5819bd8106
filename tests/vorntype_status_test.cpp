// VORNTYPE's printer status and recovery: the readiness rule, the report's lines,
// the handler that takes over a failed write, the stop, and the BIOS time-outs.
#include <gtest/gtest.h>

#include "conkit/grid.h"
#include "print/vorntype.h"
#include "support/fake_printer.h"
#include "support/script.h"

using namespace testing_kit;
using namespace vorntype;

namespace {

// In these cases a status with bit 7 set is always ready. With bit 7 clear it is not ready exactly
// when bit 3 or bit 4 is set, as in 0x10, 0x08 and 0x58 but not in 0x20 or 0x47.
TEST(VorntypeStatus, ReadinessRule) {
  struct Case {
    std::uint8_t status;
    bool not_ready;
  } cases[] = {
      {0x90, false}, {0x10, true},  {0x08, true},  {0x18, true}, {0x88, false},
      {0x98, false}, {0x20, false}, {0x00, false}, {0x80, false}, {0x58, true},
      {0xFF, false}, {0x7F, true},  {0x47, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.status));
    EXPECT_EQ(printer_not_ready(c.status), c.not_ready);
  }
}

// The names run from bit 7 down: Not Busy, Acknowledge, Out of paper, Selected, IO error, and
// TimeOut for bit 0. So 0x90 sets bits 7 and 4, and 162 (0xA2) sets bits 7, 5 and the unnamed bit
// 1.
TEST(VorntypeStatus, ReportLinesDecodeTheBitsInOrder) {
  struct Case {
    int code;
    std::string number, decoding;
  } cases[] = {
      {0x90, "144", "Error decoding: Not Busy/Selected/"},
      {0, "0", "Error decoding:"},
      {0xFF, "255", "Error decoding: Not Busy/Acknowledge/Out of paper/Selected/IO error/TimeOut/"},
      {0x06, "6", "Error decoding:"},  // bits 1 and 2 have no names
      {162, "162", "Error decoding: Not Busy/Out of paper/"},  // a result code, decoded as a status
      {0x109, "9", "Error decoding: IO error/TimeOut/"},       // only the low byte counts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Session s;
    s.text_mode();
    printer_report(s.con, "Some title", c.code);
    EXPECT_EQ(s.rows(1, 4), (std::vector<std::string>{
                                "Some title", "Printer is not ready, Error number " + c.number,
                                c.decoding, ""}));
    EXPECT_EQ(s.bells(), 1);
    // Each line is highlighted up to and with its closing blank; the rest is normal.
    const auto& grid = s.con.screen().grid();
    // Grid rows count from 0 and screen rows from 1, so grid row y is screen row y + 1. The cell
    // at the row's length is its closing blank.
    for (int y = 0; y < 3; ++y) {
      int len = int(s.row(y + 1).size());
      EXPECT_EQ(grid.at(len, y).attr, conkit::make_attr(0, 2)) << "row " << y + 1;
      EXPECT_EQ(grid.at(0, y).attr, conkit::make_attr(0, 2)) << "row " << y + 1;
    }
    EXPECT_EQ(s.con.screen().attr(), conkit::make_attr(14, 0));
  }
}

// Each call waits a second before reading the status, so the sleeps add up: 1000 ms after the
// first call and 2000 after the second.
TEST(VorntypeStatus, StatusWaitsASecondFirst) {
  Session s;
  FakePrinter lpt;
  lpt.statuses = {0x10, 0x90};
  Type type{s.con, lpt};
  EXPECT_EQ(printer_status(type), 0x10);
  EXPECT_EQ(s.platform.slept_ms, 1000u);
  EXPECT_EQ(printer_status(type), 0x90);
  EXPECT_EQ(s.platform.slept_ms, 2000u);
}

// The Return pressed before the prompt is marked as typed ahead and discarded. After the prompt,
// keys other than a plain Return or Esc are read and ignored, and left counts the keys behind the
// answer.
TEST(VorntypeStatus, HandlerTakesOnlyReturnOrEscAfterItsPrompt) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    bool abort;
    std::size_t left;  // keys not read
  } cases[] = {
      {"Return", {Ret}, false, 0},
      {"ESC", {Esc}, true, 0},
      {"other keys wait on", {Key{'x', 0}, Key{' ', 0}, conkit::ext(72), Ret, Key{'y', 0}}, false, 1},
      {"an extended key's scan code is no Return", {conkit::ext(13), conkit::ext(27), Esc}, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.text_mode();
    FakePrinter lpt;
    lpt.steady = 0x18;
    Type type{s.con, lpt};
    // Keys typed before the prompt are discarded.
    s.platform.press(Ret);
    s.platform.typed_ahead = 1;
    for (Key k : c.keys) s.platform.press(k);
    // True means ESC aborted and false means Return went on.
    EXPECT_EQ(printer_virhe(type, "Error origin: program module kirjoita_diconix"), c.abort);
    EXPECT_EQ(s.platform.keys.size(), c.left);
    EXPECT_EQ(s.rows(1, 6), (std::vector<std::string>{
                                "Error origin: program module kirjoita_diconix",
                                "Error during printing, program module printer_virhe",
                                "Printer is not ready, Error number 24",
                                "Error decoding: Selected/IO error/",
                                "PRESS RETURN TO CONTINUE, ESC TO ABORT", ""}));
    // One status query, with its one second's wait, comes before the report. The steady 0x18 is
    // 24, which sets bits 4 and 3.
    EXPECT_EQ(s.platform.slept_ms, 1000u);
    EXPECT_EQ(lpt.sent, "");  // nothing is sent again
  }
}

// save_timeouts keeps the four values and shorten_timeouts sets each to 3. printer_stop puts the
// saved values back before stopping with code 1.
TEST(VorntypeStatus, TimeoutsShortenedForTheRunAndRestoredByTheStop) {
  Session s;
  FakePrinter lpt;
  lpt.timeouts = {20, 7, 1, 0};
  Type type{s.con, lpt};
  save_timeouts(type);
  shorten_timeouts(type);
  EXPECT_EQ(lpt.timeouts, (std::array<std::uint8_t, 4>{3, 3, 3, 3}));
  int code = s.run([&] { printer_stop(type); });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(lpt.timeouts, (std::array<std::uint8_t, 4>{20, 7, 1, 0}));
}

}  // namespace
