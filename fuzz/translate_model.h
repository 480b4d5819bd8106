// The plain model of a pass's translation that the fast translator is checked
// against: one byte at a time, each character into a buffer of the piece's size
// that goes out when it is full, a progress mark after every thousand characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "translate/rules.h"
#include "translate/translator.h"

namespace vornswap_model {

// What a translation gave, in order: pieces of output and progress marks.
struct Event {
  int mark = 0;  // a mark's number, or 0 for a piece
  std::string piece;
  friend bool operator==(const Event&, const Event&) = default;
};

struct Result {
  std::vector<Event> events;
  std::int64_t count = 0;
  friend bool operator==(const Result&, const Result&) = default;
};

inline Result translate_by_bytes(std::string_view input, const vornswap::TranslationOptions& o,
                                 std::size_t piece, bool marks) {
  const vornswap::TranslationTable table = vornswap::translation_table(o);
  Result r;
  std::string buffer;
  int progress = 0, mark = 0;
  for (char b : input) {
    if (marks && ++progress > 999) {
      r.events.push_back({++mark, {}});
      progress = 0;
    }
    const vornswap::TranslatedChar& t = table[static_cast<unsigned char>(b)];
    if (t.ends) break;
    for (char c : t.text()) {
      buffer += c;
      if (buffer.size() == piece) r.events.push_back({0, std::move(buffer)}), buffer.clear();
    }
    r.count += t.length;
    progress += t.length - 1;
  }
  if (!buffer.empty()) r.events.push_back({0, buffer});
  return r;
}

// A sink that keeps what the translator gives, in the model's form.
struct Recorder : vornswap::TranslationSink {
  Result result;
  void write(std::string_view piece) override { result.events.push_back({0, std::string(piece)}); }
  void mark(int mark) override { result.events.push_back({mark, {}}); }
};

// The fast translator fed the input in the given chunk sizes (repeated; the last
// chunk is whatever is left).
inline Result translate_in_chunks(std::string_view input, const vornswap::TranslationOptions& o,
                                  std::size_t piece, bool marks,
                                  const std::vector<std::size_t>& chunks) {
  vornswap::Translator translator(o, piece, marks);
  Recorder out;
  std::size_t at = 0, k = 0;
  while (at < input.size()) {
    std::size_t size =
        chunks.empty() ? input.size() : std::max<std::size_t>(chunks[k++ % chunks.size()], 1);
    size = std::min(size, input.size() - at);
    if (!translator.feed(input.substr(at, size), out)) break;
    at += size;
  }
  translator.finish(out);
  out.result.count = translator.count();
  return out.result;
}

}  // namespace vornswap_model
