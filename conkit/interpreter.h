// The run-time error interpreter: an exit handler that explains a run-time error
// in words, then clears it so the program ends quietly with exit code 0 (the
// process's exit status still gives the error's number: see exit_status).
#pragma once

#include <string_view>

#include "conkit/console.h"

namespace conkit {

// Installs the interpreter as the exit handler, keeping the one it replaces.
void install_error_interpreter(Console& con);

// The exit handler itself.
void interpret_runtime_error(Console& con);

// The interpretation of an error number.
std::string_view runtime_error_text(int number);

}  // namespace conkit
