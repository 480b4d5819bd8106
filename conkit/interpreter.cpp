// The run-time error interpreter and its message table.
#include "conkit/interpreter.h"

#include <memory>

#include "conkit/shell.h"

namespace conkit {

namespace {

// One entry of the table below: a run-time error number and the words that interpret it.
struct Message {
  int number;
  std::string_view text;
};

// Grouped by the ranges raise_runtime_error gives: DOS codes below 100, I/O errors from 100,
// device errors from 150, fatal ones from 200; a number not listed, such as 7, gets the fallback
// text.
constexpr Message messages[] = {
    {1, "Invalid DOS function code"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {12, "Invalid file access code"},
    {15, "Invalid drive number"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename across drives"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {150, "Disk is write-protected"},
    {151, "Unknown unit"},
    {152, "Drive not ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive request structure length"},
    {156, "Disk seek error"},
    {157, "Unknown media type"},
    {158, "Sector not found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Invalid floating point opertion"},
    {208, "Overlay manager not installed"},
    {209, "Overlay file read error"},
    {210, "Object not initialized"},
};

// The handler that was installed before the interpreter.
std::shared_ptr<std::function<void()>> previous_handler(Console& con) {
  // Copies the current exit_proc into shared storage before it is replaced, so the new handler can
  // put it back once it has run.
  return std::make_shared<std::function<void()>>(con.run().exit_proc);
}

}  // namespace

std::string_view runtime_error_text(int number) {
  // A linear search; the first entry with the number gives the text.
  for (const auto& m : messages)
    if (m.number == number) return m.text;
  return "Error interpretation not on the ZAKLO list";
}

void install_error_interpreter(Console& con) {
  auto previous = previous_handler(con);
  // The handler explains the error and then restores the handler it replaced; it does not call
  // that one.
  con.run().exit_proc = [&con, previous] {
    interpret_runtime_error(con);
    con.run().exit_proc = *previous;
  };
}

// Returns at once when no run-time error is recorded, so an orderly end writes nothing.
void interpret_runtime_error(Console& con) {
  RunState& run = con.run();
  if (!run.error) return;
  con.writeln();
  // For a run-time error, run.exit_code holds the error's number.
  con.writeln("A runtime error number " + std::to_string(run.exit_code) + " has occurred");
  con.writeln(cat({"Interpretation: ", runtime_error_text(run.exit_code)}));
  con.writeln("The error address is " + address_text(*run.error));
  con.writeln();
  con.writeln(cat({"If this error is unexpected, please report by email to ", contact()}));
  con.writeln("A detailed description of the circumstances would be appreciated");
  // Clearing the error and the code keeps a second call from writing the report again.
  run.error.reset();
  run.exit_code = 0;
}

}  // namespace conkit
