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

// Whether the work was done: what a Linux caller learns from the exit status. The
// programs end "with exit code 0" after their own failure reports, as on DOS; the
// status tells the failure all the same, so a script never takes it for success.
enum class Outcome {
  done,    // the closing line, help, usage, a confirmed abort
  failed,  // the work failed: a report that ends the program, the keyboard input ended
};

struct ProgramEnd {
  int exit_code = 0;                  // as the exit handlers see it
  std::optional<ErrorAddress> error;  // set for a run-time error
  Outcome outcome = Outcome::done;
};

// Ends the program with exit code 0; the exit handlers still run.
[[noreturn]] inline void end_program(Outcome outcome) { throw ProgramEnd{0, std::nullopt, outcome}; }

// The process's exit status for an end: a run-time error's number (whether or not
// an exit handler explained and cleared it), 1 for another failure, else the exit
// code.
inline int exit_status(const ProgramEnd& e) {
  if (e.error) return e.exit_code;
  return e.outcome == Outcome::failed ? 1 : e.exit_code;
}

// The address of the caller's line.
ErrorAddress address_of(const std::source_location& where = std::source_location::current());

// Stops the program with a run-time error: number as in the error interpreter's table
// (DOS codes below 100, I/O errors from 100, device errors from 150, fatal from 200).
[[noreturn]] void raise_runtime_error(
    int number, const std::source_location& where = std::source_location::current());

}  // namespace conkit
