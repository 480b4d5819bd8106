// A printer for tests: it keeps what it is sent, gives the status bytes the test
// scripts, and fails the writes the test names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>

#include "conkit/printer_port.h"

namespace testing_kit {

class FakePrinter : public conkit::Printer {
 public:
  // Each write: the bytes are kept unless the write's number (0 for the first
  // write) is in `failing`, which gives its code instead.
  int write(std::string_view bytes) override {
    std::size_t n = writes++;
    write_timeout = timeouts[0];
    if (auto f = failing.find(n); f != failing.end()) return f->second;
    sent.append(bytes);
    return 0;
  }
  // The scripted status bytes in turn, then `steady`.
  std::uint8_t status() override {
    ++status_queries;
    if (statuses.empty()) return steady;
    std::uint8_t s = statuses.front();
    statuses.pop_front();
    return s;
  }

  std::string sent;
  std::size_t writes = 0;
  std::uint8_t write_timeout = 0;  // the LPT1 time-out at the last write
  std::map<std::size_t, int> failing;
  std::deque<std::uint8_t> statuses;
  std::uint8_t steady = 0x90;
  int status_queries = 0;
};

}  // namespace testing_kit
