// The command line as people on Linux give it, turned into what the programs take:
// Linux paths become DOS paths (each component by its DOS name), the usual help
// spellings become "?", and "--version" is answered before the program starts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conkit/shell.h"

namespace conkit {

// One parameter as the program sees it (UTF-8, as the system gives parameters):
// - "--help", "-h" and "/?" become "?";
// - a parameter that contains "/", or that names an existing file whose name is no
//   valid DOS name, becomes its DOS path: relative to the working directory when it
//   lies below it, else in full from C:\; a last component that does not exist yet
//   stays as typed; "." and ".." are resolved as Linux resolves them;
// - it stays as it is when a directory of the path does not exist, and when it is a
//   switch ("/word" that names nothing);
// - every other parameter stays as it is.
std::string dos_parameter(const std::string& parameter);

// The identity of a program by the name it was started under (its last path
// component, in any case: "VORNSPAN", "./build/bin/vornswap"); nothing for a name
// that is none of the suite's.
const Identity* program_identity(std::string_view program_name);

// The parameters of a program's command line (argv[1] on) as the program sees them.
// When one of them is "--version" and the program is one of the suite's, the
// version line is written on standard output instead and the exit code (0) given.
std::optional<int> take_command_line(int argc, char** argv, std::vector<std::string>& args);

}  // namespace conkit
