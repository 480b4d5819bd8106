// The printer port LPT1 (PRN) on Linux: the printer named by the setting VORN_LPT1
// (a device, a file to append to, "|command", or "pdf:FILE" for the virtual
// printer), tested writes with the DOS codes of a failed print, the BIOS-style
// status byte and the BIOS time-out bytes.
//
// Programs print through the Printer interface, so that tests can put a scripted
// printer in its place; PrinterPort is the real LPT1.
#pragma once

#include <sys/types.h>

#include <array>
#include <source_location>
#include <cstdint>
#include <string>
#include <string_view>

namespace conkit {

// Where the devices are. Tests give a directory of their own.
inline constexpr std::string_view device_directory = "/dev";

// DOS codes of a failed printer write.
namespace printer_code {
inline constexpr int out_of_paper = 159, time_out = 160, failure = 162;
}

// What a program needs of its printer.
class Printer {
 public:
  virtual ~Printer() = default;

  // Writes bytes and pushes them to the printer, waiting at most the write time-out
  // (the LPT1 time-out byte, in seconds): 0, or 159 (out of paper), 160 (time-out)
  // or 162 (any other failure).
  virtual int write(std::string_view bytes) = 0;

  // The status byte as the BIOS gives it (bits: 0x80 not busy, 0x40 acknowledge,
  // 0x20 out of paper, 0x10 selected, 0x08 I/O error, 0x01 time-out).
  virtual std::uint8_t status() = 0;

  // Ends a print job: a printer that is a command is given the end of its input
  // and waited for, and the next byte starts it anew. 0, or 162 when the command
  // failed, so that what it was sent may never have been printed. Other printers
  // have no jobs.
  virtual int end_job() { return 0; }

  // The four BIOS time-out bytes of LPT1 to LPT4, 20 each at start.
  std::array<std::uint8_t, 4> timeouts{20, 20, 20, 20};
};

// Writes bytes to the printer and stops the program with a run-time error (the
// write's code) when they cannot be written: a write that nothing tests.
void write_untested(Printer& printer, std::string_view bytes,
                    const std::source_location& where = std::source_location::current());

class PrinterPort : public Printer {
 public:
  PrinterPort() = default;
  ~PrinterPort() override;
  PrinterPort(const PrinterPort&) = delete;
  PrinterPort& operator=(const PrinterPort&) = delete;

  // Opens the printer for writing. A printer that cannot be opened is still "open":
  // its status says I/O error and every write fails.
  void open();
  // The same for a target given as VORN_LPT1 would give it. A path in the device
  // directory (devices) is only ever opened: a missing device, or a plain file
  // there, is a printer that cannot be opened. A path elsewhere that does not exist
  // is a capture file, created. "pdf:FILE" is the virtual printer: the bytes of the
  // whole run go to vornrender (beside this program's binary, else on PATH), which
  // writes FILE as the printer put them on paper once the run ends, however it
  // ends; a FILE whose directory cannot be written is a printer that cannot be
  // opened.
  void open(const std::string& target, std::string_view devices = device_directory);
  // Closes the printer; a command's pipe is closed and the command waited for. 0, or
  // 162 when the command failed (an exit code other than 0, or ended by a signal):
  // what it was given may never have been printed. A command that was never sent a
  // byte was never started.
  int close();
  bool is_open() const { return opened_; }

  // A command is started with the first byte written to it, so that a run that
  // prints nothing starts no print job.
  int write(std::string_view bytes) override;
  int end_job() override;

  // 0x90 for a file, a pipe or the virtual printer, 0x08 when the printer could not be opened; a USB
  // printer, which has no busy line, is never busy.
  std::uint8_t status() override;

 private:
  bool start_command();
  int wait_command();

  enum class Kind { none, device, file, pipe, pdf };
  Kind kind_ = Kind::none;
  std::string command_;  // a pipe's command, until it is started
  std::string pdf_;      // the virtual printer's PDF, a full path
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
