// File names: the check of a typed name with its messages, DOS device names, case
// conversion, expansion to a full path, and the existence test.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "conkit/console.h"
#include "conkit/text.h"

namespace conkit {

// True when the name is acceptable; otherwise writes the reason on its own line.
// It gives no bell: its callers do.
bool check_file_name(Console& con, std::string_view name);

// True for the whole names CON, PRN, NUL, AUX, LPT1-4, COM1-4 and CLOCK$, any case.
bool is_device_name(std::string_view name);
// True for "con" in any case.
bool is_console_name(std::string_view name);

Text to_lower_ascii(std::string_view text);
Text to_upper_ascii(std::string_view text);

// The full path in capitals, the way DOS expands it: drive, current directory,
// "." and ".." resolved. A bare drive gives its current directory.
Text expand_file_name(std::string_view name);

// True when the named file can be opened for reading: a directory or a missing
// path gives false, a device true.
bool file_exists(std::string_view name);

// Where a DOS name is on Linux: a device's file or the path of a name (nothing for
// the console, the printer, CLOCK$, or another drive).
std::optional<std::string> host_path(std::string_view name);

}  // namespace conkit
