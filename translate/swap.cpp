// VORNSWAP's dialogue and pass: command line, help, options, the translation with
// its progress marks, and the write failures that end the program.
//
// The input is read a buffer at a time and runs of codes that stand for themselves
// are copied whole, but every byte counts as one read: the progress marks come
// where a byte-at-a-time reading puts them.
#include "translate/swap.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "conkit/filenames.h"
#include "conkit/interpreter.h"
#include "conkit/printer_port.h"
#include "conkit/questions.h"
#include "conkit/shell.h"
#include "conkit/textfile.h"
#include "translate/letters.h"

namespace vornswap {

using namespace conkit;

namespace {

// Translated text goes out in pieces of up to this many characters.
constexpr std::size_t out_piece = 128 * 1024;

void write_help(Console& con) {
  con.writeln();
  write_help_heading(con, identity::vornswap);
  con.writeln(cat({"Faults: ", contact()}));
  con.writeln();
  con.writeln("Usage: VORNSWAP [inputFile] [outputFile]");
  con.writeln("   or: VORNSWAP ?");
  con.writeln();
  con.writeln("Converts Scandinavian characters of a text file.");
  con.writeln(cat({"The conversion is optionally from ", eight_bit_letters, " to ",
                   seven_bit_letters, ", vice versa, or none."}));
  for (std::string_view line : {
           "",
           "Formfeed <FF> can be replaced by four blank lines. Tabs can be replaced by",
           "blanks.",
           "",
           "Carriage return <CR> and linefeed <LF> are not translated, but the other",
           "control characters (except <TAB> <LF> <FF> <CR>), and the other, except the",
           "Scandinavian 8-bit characters, are replaced by symbols indicating their ascii",
           "code, e.g. <#0>.",
           "",
           "Ordinarily text files are terminated by ascii 26, but the user is given an",
           "option to bypass.",
           "",
           "Output can be directed to the screen by giving CON as the output file.",
       })
    con.writeln(line);
}

// Where the translated text goes, and what a failed write does: it ends the program.
class Output {
 public:
  Output(Console& con, std::string_view name) : con_(con), name_(name) {
    Text low = to_lower_ascii(name);
    kind_ = is_console_name(name) ? Kind::screen : low == "prn" ? Kind::printer : Kind::file;
  }
  bool screen() const { return kind_ == Kind::screen; }
  bool file() const { return kind_ == Kind::file; }

  // False (after the access report) when a file cannot be created.
  bool open(const InputFile& input) {
    if (kind_ == Kind::printer) {
      file_.set_checked(false);
      return file_.open_printer(printer_target()) == 0;
    }
    return kind_ != Kind::file || !open_output_file(con_, file_, name_, &input);
  }

  void write(std::string_view text) {
    if (text.empty()) return;
    if (kind_ == Kind::screen) return con_.write(text);
    if (file_.write(text) != 0) write_failed();
  }

  // 0, or the code of a failed close. What the writer counts as a failed write
  // (a full buffer that could not be written) ends the program as one.
  int close() {
    if (kind_ == Kind::screen) return 0;
    int code = file_.close();
    if (code != 0 && file_.failed_writing()) write_failed();
    return code;
  }

 private:
  [[noreturn]] void write_failed() {
    if (kind_ == Kind::printer) con_.write("Printer off line, bye\a\a\a");
    else con_.write(cat({"Device ", name_, " is not ready, bye"}));
    con_.writeln();
    end_program(Outcome::failed);
  }

  enum class Kind { screen, printer, file };
  Console& con_;
  Text name_;
  Kind kind_;
  TextWriter file_;
};

// The codes that become exactly one character: most of any text. They are turned
// sixteen at a time where the processor allows (the letters by compare and blend),
// else through a byte map.
class SingleMap {
 public:
  SingleMap(const TranslationTable& table, const TranslationOptions& options) {
    for (std::size_t c = 0; c < 256; ++c) map_[c] = table[c].length == 1 ? table[c].bytes[0] : -1;
    pairs_ = 0;
    std::string_view from = options.direction == to_seven_bit   ? eight_bit_letters
                            : options.direction == to_eight_bit ? seven_bit_letters
                                                                : std::string_view();
    for (std::size_t k = 0; k < from.size(); ++k, ++pairs_) {
      from_[k] = from[k];
      to_[k] = char(scandinavian_map(std::uint8_t(from[k]), options.direction));
    }
    // Besides 32 to 127, the codes that stand for themselves or become one letter.
    extra_count_ = 0;
    for (int c : {9, 10, 12, 13})
      if (map_[std::size_t(c)] == c) extra_[extra_count_++] = char(c);
    letters_turn_ = options.direction == to_seven_bit;
    for (char c : eight_bit_letters) extra_[extra_count_++] = c;
#ifdef __SSE2__
    for (int k = 0; k < extra_count_; ++k) extra_v_[k] = _mm_set1_epi8(extra_[k]);
    for (int k = 0; k < pairs_; ++k) {
      from_v_[k] = _mm_set1_epi8(from_[k]);
      delta_v_[k] = _mm_set1_epi8(char(from_[k] ^ to_[k]));
    }
#endif
  }

  // Turns the run of single codes at the start of in[0..room) into out; its length.
  std::size_t translate(const char* in, std::size_t room, char* out) const {
    std::size_t run = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx2_) run = translate32(in, room, out);
#endif
#ifdef __SSE2__
    for (; run + 16 <= room; run += 16)
      if (!translate16(in + run, out + run)) break;
#endif
    for (; run < room; ++run) {
      int v = map_[static_cast<unsigned char>(in[run])];
      if (v < 0) break;
      out[run] = char(v);
    }
    return run;
  }

 private:
#ifdef __SSE2__
  // False, writing nothing that counts, when one of the sixteen is not single.
  bool translate16(const char* in, char* out) const {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    __m128i ok = _mm_cmpgt_epi8(x, _mm_set1_epi8(31));  // 32 to 127 (signed bytes)
    for (int k = 0; k < extra_count_; ++k) ok = _mm_or_si128(ok, _mm_cmpeq_epi8(x, extra_v_[k]));
    if (_mm_movemask_epi8(ok) != 0xFFFF) return false;
    // A letter becomes its pair: x xor (from xor to) where x is from.
    __m128i delta = _mm_setzero_si128();
    for (int k = 0; k < pairs_; ++k)
      delta = _mm_or_si128(delta, _mm_and_si128(_mm_cmpeq_epi8(x, from_v_[k]), delta_v_[k]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_xor_si128(x, delta));
    return true;
  }

  __m128i extra_v_[10]{}, from_v_[6]{}, delta_v_[6]{};
#endif

#if defined(__x86_64__) && defined(__GNUC__)
  // The same thirty-two at a time, on processors that have AVX2. When the letters
  // themselves are turned (the common case), the compares that find them also tell
  // that they are single.
  std::size_t translate32(const char* in, std::size_t room, char* out) const {
    return letters_turn_ ? translate32_as<true>(in, room, out) : translate32_as<false>(in, room, out);
  }

  template <bool letters_turn>
  __attribute__((target("avx2"))) std::size_t translate32_as(const char* in, std::size_t room,
                                                             char* out) const {
    // Fixed counts, so the loops unroll: unused extras repeat the line feed (always
    // single), unused pairs have nothing to change.
    constexpr int extras = letters_turn ? 4 : 10;
    __m256i extra[extras], from[6], delta[6];
    for (int k = 0; k < extras; ++k) extra[k] = _mm256_set1_epi8(k < extra_count_ ? extra_[k] : '\n');
    for (int k = 0; k < 6; ++k) {
      from[k] = _mm256_set1_epi8(k < pairs_ ? from_[k] : 0);
      delta[k] = _mm256_set1_epi8(k < pairs_ ? char(from_[k] ^ to_[k]) : 0);
    }
    std::size_t run = 0;
    for (; run + 32 <= room; run += 32) {
      __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + run));
      __m256i ok = _mm256_cmpgt_epi8(x, _mm256_set1_epi8(31));
      for (int k = 0; k < extras; ++k) ok = _mm256_or_si256(ok, _mm256_cmpeq_epi8(x, extra[k]));
      __m256i d = _mm256_setzero_si256();
      for (int k = 0; k < 6; ++k) {
        __m256i hit = _mm256_cmpeq_epi8(x, from[k]);
        if constexpr (letters_turn) ok = _mm256_or_si256(ok, hit);
        d = _mm256_or_si256(d, _mm256_and_si256(hit, delta[k]));
      }
      if (unsigned(_mm256_movemask_epi8(ok)) != 0xFFFFFFFFu) break;
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + run), _mm256_xor_si256(x, d));
    }
    return run;
  }
  bool avx2_ = __builtin_cpu_supports("avx2");
#endif

  std::array<int, 256> map_{};  // the one character, or -1
  char from_[6]{}, to_[6]{};
  int pairs_ = 0;
  char extra_[10]{};  // the single controls first, then the six letters
  int extra_count_ = 0;
  bool letters_turn_ = false;
};

// A progress mark: its number and a blank. One comes every thousand characters,
// so it is written without building a text.
void write_mark(Console& con, int mark) {
  char digits[16];
  char* end = std::to_chars(digits, digits + sizeof digits - 1, mark).ptr;
  *end++ = ' ';
  con.write(std::string_view(digits, std::size_t(end - digits)));
}

}  // namespace

int ask_conversion_direction(Swap& swap) {
  Console& con = swap.con;
  for (;;) {
    con.writeln("Scandinavian conversion alternatives");
    con.writeln("  0 = No conversion");
    con.writeln(cat({"  1 = ", eight_bit_letters, " --> ", seven_bit_letters}));
    con.writeln(cat({"  2 = ", seven_bit_letters, " --> ", eight_bit_letters}));
    int d = ask_integer(con, {swap.start_time, &swap.integer_recall}, "CHOOSE DIRECTION", 1);
    if (d >= 0 && d <= 2) return d;
    beep(con);
  }
}

TranslationOptions ask_translation_options(Swap& swap) {
  Console& con = swap.con;
  TranslationOptions o;
  o.direction = ask_conversion_direction(swap);
  o.formfeed_to_blank_lines =
      ask_yes_no(con, "REPLACE FORMFEED <FF> BY FOUR BLANK LINES", 'N', 79, swap.start_time);
  o.tabs_to_blanks =
      ask_yes_no(con, "REPLACE TABS WITH BLANKS                 ", 'N', 79, swap.start_time);
  o.read_beyond_end_mark =
      ask_yes_no(con, "READ BEYOND ASCII 26                     ", 'N', 79, swap.start_time);
  if (o.tabs_to_blanks)
    o.blanks_per_tab = ask_integer_in_range(con, {swap.start_time, &swap.integer_recall},
                                            "HOW MANY BLANKS PER TAB             ", 0, 20, 1);
  return o;
}

std::int64_t translate_file(Swap& swap, std::string_view in_name, std::string_view out_name,
                            const TranslationOptions& options) {
  Console& con = swap.con;
  ByteReader in;
  auto in_path = host_path(in_name);
  in.open(in_path ? *in_path : std::string(in_name));
  in.set_between_buffers([&con] { con.working(); });

  Output out(con, out_name);
  if (!out.open(in)) {
    in.close();
    end_program(Outcome::failed);
  }
  bool marks = !out.screen();
  if (marks) con.write("Wait ");

  const TranslationTable table = translation_table(options);
  const SingleMap singles(table, options);

  std::int64_t count = 0;
  int progress = 0, mark = 0;  // characters since the last mark, marks written
  // A printer gets its text in the pieces of DOS's own 4096-byte buffer, so it starts
  // at once and a failure shows soon; a file in larger pieces.
  const std::size_t piece = out.file() ? out_piece : 4096;
  std::vector<char> stage(piece + sizeof(TranslatedChar::bytes));
  char* dst = stage.data();
  std::size_t n = 0;  // characters waiting in stage
  bool ended = false;
  for (auto bytes = in.read_some(); !bytes.empty() && !ended; bytes = in.read_some()) {
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
      // A run of codes that become one character each and bring no mark: each adds
      // one to the progress.
      std::size_t room = std::min(std::size_t(end - p), piece - n);
      if (marks) room = std::min(room, progress >= 999 ? std::size_t(0) : std::size_t(999 - progress));
      std::size_t run = singles.translate(p, room, dst + n);
      n += run;
      count += std::int64_t(run);
      progress += int(run);
      p += run;
      if (n >= piece) {
        out.write(std::string_view(dst, n));
        n = 0;
        continue;
      }
      if (p == end) break;
      // One code the whole way: the progress mark first, then its text.
      if (++progress > 999 && marks) {
        write_mark(con, ++mark);
        progress = 0;
      }
      const TranslatedChar& t = table[static_cast<unsigned char>(*p++)];
      if (t.ends) {
        ended = true;
        break;
      }
      std::memcpy(dst + n, t.bytes.data(), t.length);
      n += t.length;
      count += t.length;
      progress += t.length - 1;
    }
  }
  out.write(std::string_view(dst, n));

  if (out.screen()) con.writeln();
  in.close();
  if (!out.screen()) {
    int code = out.close();
    con.writeln();
    if (code != 0) report_close_failure(con, out_name);
  }
  return count;
}

bool run_pass(Swap& swap) {
  Accepted in = ask_input_file(swap.con, input_form_swap, swap.names, swap.start_time);
  if (!in.ok) return false;
  Accepted out = ask_output_file(swap.con, OutputForm::swap, swap.names, in.name, swap.start_time);
  if (!out.ok) return false;
  TranslationOptions options = ask_translation_options(swap);
  std::int64_t count = translate_file(swap, in.name, out.name, options);
  if (!is_console_name(out.name) && to_lower_ascii(out.name) != "prn")
    report_file_ready(swap.con, out.name, count, ReadyForm::characters);
  return true;
}

void main_block(Console& con, const std::vector<std::string>& args) {
  install_error_interpreter(con);
  Swap swap{con, 0, {}, {}};
  swap.start_time = seconds_since_midnight(con);
  con.platform().break_off();
  CommandLine cl = read_command_line(args, ArgForm::skip_switches_input_output);
  if (cl.kind == CommandLine::help) {
    write_help(con);
    end_program(Outcome::done);
  }
  start_screen(con, identity::vornswap);
  swap.names.input_default = cl.input;
  swap.names.output_default = cl.output;
  run_passes(con, identity::vornswap, swap.start_time, [&] { return run_pass(swap); });
}

}  // namespace vornswap
