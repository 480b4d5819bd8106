// The printer port LPT1 (PRN) on Linux: the printer named by the setting VORN_LPT1
// (a device, a file to append to, or "|command"), tested writes with the DOS codes
// of a failed print, and the BIOS-style status byte.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace conkit {

// Where the devices are. Tests give a directory of their own.
inline constexpr std::string_view device_directory = "/dev";

class PrinterPort {
 public:
  PrinterPort() = default;
  ~PrinterPort();
  PrinterPort(const PrinterPort&) = delete;
  PrinterPort& operator=(const PrinterPort&) = delete;

  // Opens the printer for writing. A printer that cannot be opened is still "open":
  // its status says I/O error and every write fails.
  void open();
  // The same for a target given as VORN_LPT1 would give it. A path in the device
  // directory (devices) is only ever opened: a missing device, or a plain file
  // there, is a printer that cannot be opened. A path elsewhere that does not exist
  // is a capture file, created.
  void open(const std::string& target, std::string_view devices = device_directory);
  // Closes the printer; a command's pipe is closed and the command waited for. 0, or
  // 162 when the command failed (an exit code other than 0, or ended by a signal):
  // what it was given may never have been printed.
  int close();
  bool is_open() const { return opened_; }

  // Writes bytes, waiting at most the LPT1 time-out: 0, or 159 (out of paper),
  // 160 (time-out) or 162 (any other failure).
  int write(std::string_view bytes);

  // The status byte as the BIOS gives it: 0x90 for a file or a pipe, 0x08 when the
  // printer could not be opened.
  std::uint8_t status() const;

  // The four BIOS time-out bytes (seconds), 20 each at start.
  std::array<std::uint8_t, 4> timeouts{20, 20, 20, 20};

 private:
  enum class Kind { none, device, file, pipe };
  Kind kind_ = Kind::none;
  bool opened_ = false;
  bool usb_ = false;
  int fd_ = -1;
  pid_t child_ = -1;
};

// The printer VORN_LPT1 names, or the default: the USB printer usb/lp0 of the device
// directory when it exists, else the parallel port lp0.
std::string printer_target(std::string_view devices = device_directory);

// True when linux_path, once its links are followed, lies in the device directory
// devices: a path there is only ever opened, never created.
bool in_device_directory(const std::string& linux_path,
                         std::string_view devices = device_directory);

}  // namespace conkit
