// The printer port on real files, devices, directories and commands: where the
// printer is, that a device path is never created, and what a command's end means.
#include "conkit/printer_port.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "conkit/ending.h"
#include "support/tempdir.h"

namespace conkit {
namespace {

namespace fs = std::filesystem;

using testing_kit::read_file;
using testing_kit::TempDir;
using testing_kit::write_file;

// Sets VORN_LPT1 (or removes it) for one scope.
class PrinterSetting {
 public:
  explicit PrinterSetting(const std::optional<std::string>& value) {
    if (const char* v = std::getenv("VORN_LPT1")) saved_ = v;
    if (value) ::setenv("VORN_LPT1", value->c_str(), 1);
    else ::unsetenv("VORN_LPT1");
  }
  ~PrinterSetting() {
    if (saved_) ::setenv("VORN_LPT1", saved_->c_str(), 1);
    else ::unsetenv("VORN_LPT1");
  }
  PrinterSetting(const PrinterSetting&) = delete;
  PrinterSetting& operator=(const PrinterSetting&) = delete;

 private:
  std::optional<std::string> saved_;
};

constexpr std::uint8_t io_error = 0x08, ready = 0x90;

TEST(PrinterPort, TargetIsTheSettingOrTheFirstPrinterThere) {
  TempDir tmp;
  const std::string dev = tmp / "dev";
  fs::create_directories(dev + "/usb");
  {
    PrinterSetting unset(std::nullopt);
    EXPECT_EQ(printer_target(dev), dev + "/lp0");
    write_file(dev + "/usb/lp0");
    EXPECT_EQ(printer_target(dev), dev + "/usb/lp0");
  }
  PrinterSetting set("|lp -o raw");
  EXPECT_EQ(printer_target(dev), "|lp -o raw");
}

TEST(PrinterPort, DevicePathsAreOnlyOpenedNeverCreated) {
  TempDir tmp;
  const std::string dev = tmp / "dev";
  fs::create_directories(dev + "/usb");
  write_file(dev + "/lp1", "left behind");
  fs::create_symlink(dev + "/lp2", tmp / "to-lp2");
  fs::create_symlink(dev, tmp / "devices");
  const std::string real_missing = "/dev/lp-vorn-test-missing";
  struct Case {
    std::string name, target;
    std::uint8_t status;
    bool prints;
  } cases[] = {
      {"a missing parallel port", dev + "/lp0", io_error, false},
      {"a missing USB printer", dev + "/usb/lp0", io_error, false},
      {"a plain file in the device directory", dev + "/lp1", io_error, false},
      {"a link to a missing device", tmp / "to-lp2", io_error, false},
      {"a missing device through a linked directory", tmp / "devices/lp3", io_error, false},
      {"a missing device in /dev", real_missing, io_error, false},
      {"a device", "/dev/null", ready, true},
      {"a capture file", tmp / "captured", ready, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PrinterPort p;
    // The real /dev for the one case that names it; the test's own elsewhere.
    p.open(c.target, c.target == real_missing || c.target == "/dev/null" ? "/dev" : dev);
    EXPECT_TRUE(p.is_open());
    EXPECT_EQ(p.status(), c.status);
    EXPECT_EQ(p.write("page\f") == 0, c.prints);
    EXPECT_EQ(p.write("page\f") == 0, c.prints);  // every write fails, not only the first
    EXPECT_EQ(p.close(), 0);
  }
  // Nothing was made in the device directories (as root, anything could have been).
  bool made_in_dev = fs::exists(real_missing);
  std::error_code ignored;
  fs::remove(real_missing, ignored);
  EXPECT_FALSE(made_in_dev);
  for (const char* name : {"lp0", "usb/lp0", "lp2", "lp3"}) EXPECT_FALSE(fs::exists(dev + "/" + name)) << name;
  EXPECT_EQ(read_file(dev + "/lp1"), "left behind");
  EXPECT_EQ(read_file(tmp / "captured"), "page\fpage\f");
}

TEST(PrinterPort, CaptureFileIsAppendedTo) {
  TempDir tmp;
  write_file(tmp / "captured", "before ");
  for (const char* text : {"one ", "two"}) {
    PrinterPort p;
    p.open(tmp / "captured");
    EXPECT_EQ(p.write(text), 0);
    EXPECT_EQ(p.close(), 0);
  }
  EXPECT_EQ(read_file(tmp / "captured"), "before one two");
}

TEST(PrinterPort, DeviceDirectoryIsFoundThroughLinks) {
  TempDir tmp;
  const std::string dev = tmp / "dev";
  fs::create_directories(dev + "/usb");
  fs::create_directories(tmp / "device-look-alike");
  fs::create_symlink(dev + "/usb", tmp / "usb-link");
  fs::create_symlink("lp9", tmp / "relative");  // resolved beside the link
  fs::create_symlink(dev + "/x", dev + "/link");
  struct Case {
    std::string path;
    bool in_devices;
  } cases[] = {
      {dev + "/lp0", true},
      {dev + "/usb/lp0", true},
      {dev, false},  // the directory itself is not in it
      {tmp / "usb-link/lp0", true},
      {dev + "/link", true},
      {dev + "/../lp0", false},
      {tmp / "device-look-alike/lp0", false},
      {tmp / "relative", false},
      {dev + "/no-such-dir/lp0", false},  // nothing could be created there anyway
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(in_device_directory(c.path, dev), c.in_devices);
  }
  EXPECT_TRUE(in_device_directory("/dev/lp0"));
  EXPECT_TRUE(in_device_directory("/dev/null"));
  EXPECT_FALSE(in_device_directory(tmp / "lp0"));
}

TEST(PrinterPort, CommandEndsAsTheCloseReports) {
  TempDir tmp;
  struct Case {
    std::string name, command;
    int code;
  } cases[] = {
      {"printed", "|cat > " + (tmp / "printed"), 0},
      {"an exit code other than 0", "|false", 162},
      {"a shell ended by a signal", "|sh -c 'kill $$'", 162},
      {"ended by a signal", "|kill -9 $$", 162},
      {"no such command", "|vorn-no-such-command-xyz", 162},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PrinterPort p;
    p.open(c.command);
    EXPECT_EQ(p.status(), ready);
    (void)p.write("line\r\n");  // the command may be gone already
    EXPECT_EQ(p.close(), c.code);
    EXPECT_FALSE(p.is_open());
  }
  EXPECT_EQ(read_file(tmp / "printed"), "line\r\n");
}

TEST(PrinterPort, CommandThatStopsReadingFailsTheWrite) {
  // More than a pipe holds: the writes fail (no signal ends the tests), and the
  // command itself ended well.
  PrinterPort p;
  p.open("|head -c 1 > /dev/null");
  int code = 0;
  for (int i = 0; i < 64 && code == 0; ++i) code = p.write(std::string(64 * 1024, 'x'));
  EXPECT_EQ(code, 162);
  EXPECT_EQ(p.close(), 0);
}

TEST(PrinterPort, CommandStartsWithTheFirstByte) {
  TempDir tmp;
  const std::string command = "|echo started > " + (tmp / "started") + "; cat > " + (tmp / "printed");
  {
    PrinterPort p;
    p.open(command);
    EXPECT_EQ(p.status(), ready);  // a command waiting to start is a ready printer
    EXPECT_EQ(p.close(), 0);
  }
  EXPECT_FALSE(fs::exists(tmp / "started"));
  PrinterPort p;
  p.open(command);
  EXPECT_EQ(p.write("a"), 0);
  EXPECT_EQ(p.write("b"), 0);  // the same command, not a second one
  EXPECT_EQ(p.close(), 0);
  EXPECT_EQ(read_file(tmp / "started"), "started\n");
  EXPECT_EQ(read_file(tmp / "printed"), "ab");
}

// Each print job is one run of the command; a command that fails once it has all
// of its job reports the failure at the job's end.
TEST(PrinterPort, EachJobIsOneRunOfTheCommand) {
  TempDir tmp;
  PrinterPort p;
  p.open("|echo job >> " + (tmp / "started") + "; cat >> " + (tmp / "printed"));
  EXPECT_EQ(p.end_job(), 0);  // nothing sent: nothing started
  EXPECT_FALSE(fs::exists(tmp / "started"));
  EXPECT_EQ(p.write("ab"), 0);
  EXPECT_EQ(p.end_job(), 0);
  EXPECT_EQ(read_file(tmp / "printed"), "ab");  // the job is done when end_job returns
  EXPECT_EQ(p.write("c"), 0);
  EXPECT_EQ(p.close(), 0);
  EXPECT_EQ(read_file(tmp / "started"), "job\njob\n");
  EXPECT_EQ(read_file(tmp / "printed"), "abc");

  PrinterPort failing;
  failing.open("|cat > /dev/null; exit 3");
  EXPECT_EQ(failing.write("a"), 0);
  EXPECT_EQ(failing.end_job(), printer_code::failure);
  EXPECT_EQ(failing.write("b"), 0);  // a new job, a new run
  EXPECT_EQ(failing.close(), printer_code::failure);
}

TEST(PrinterPort, PrinterThatTakesNothingTimesOut) {
  // The command reads nothing: once the pipe is full, the write waits the LPT1
  // time-out (none here) and fails with the time-out's code.
  PrinterPort p;
  p.open("|sleep 0.2");
  p.timeouts[0] = 0;
  int code = 0;
  for (int i = 0; i < 64 && code == 0; ++i) code = p.write(std::string(64 * 1024, 'x'));
  EXPECT_EQ(code, printer_code::time_out);
  EXPECT_EQ(p.close(), 0);
}

TEST(PrinterPort, UntestedWriteThatFailsIsARunTimeError) {
  PrinterPort p;
  p.open("/dev/full");
  try {
    write_untested(p, "x");
    ADD_FAILURE() << "the write did not stop the program";
  } catch (const ProgramEnd& e) {
    ASSERT_TRUE(e.error.has_value());
    EXPECT_EQ(e.exit_code, printer_code::failure);
  }
  p.open("/dev/null");
  write_untested(p, "x");  // a write that succeeds goes on
}

}  // namespace
}  // namespace conkit
