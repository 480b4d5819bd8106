// How a program ends: one exception carries every end (orderly, fatal report,
// run-time error, end of keyboard input) from deep inside to the one place that
// runs the exit handlers and restores the terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <source_location>

namespace conkit {

// Where a run-time error was raised: a module code (from the source file's name)
// and the source line, shown as SSSS:OOOO.
struct ErrorAddress {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  friend bool operator==(const ErrorAddress&, const ErrorAddress&) = default;
};

struct ProgramEnd {
  int exit_code = 0;
  std::optional<ErrorAddress> error;  // set for a run-time error
};

// Ends the program with an exit code; the exit handlers still run.
[[noreturn]] inline void end_program(int exit_code) { throw ProgramEnd{exit_code, std::nullopt}; }

// The address of the caller's line.
ErrorAddress address_of(const std::source_location& where = std::source_location::current());

// Stops the program with a run-time error: number as in the error interpreter's table
// (DOS codes below 100, I/O errors from 100, device errors from 150, fatal from 200).
[[noreturn]] void raise_runtime_error(
    int number, const std::source_location& where = std::source_location::current());

}  // namespace conkit
