// The byte-at-a-time model of a text file's lines for the fuzz targets: a line ends
// at a line feed, a carriage return right before it belongs to the line end, a
// Ctrl-Z ends the file, a line keeps its first 255 characters; a page marker holds a
// formfeed or ".page" in any letter case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace line_model {

inline bool is_marker(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\f') return true;
    if (line[i] == '.' && line.size() - i >= 5) {
      std::string word(line.substr(i + 1, 4));
      for (char& c : word)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
      if (word == "page") return true;
    }
  }
  return false;
}

struct Line {
  std::string text;
  bool marker = false;
};

inline std::vector<Line> lines_of(std::string_view file) {
  file = file.substr(0, file.find('\x1a'));
  std::vector<Line> lines;
  while (!file.empty()) {
    std::size_t lf = file.find('\n');
    std::string_view line = file.substr(0, lf);
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    Line m{std::string(line.substr(0, 255)), false};
    m.marker = is_marker(m.text);
    lines.push_back(std::move(m));
    file.remove_prefix(lf == std::string_view::npos ? file.size() : lf + 1);
  }
  return lines;
}

}  // namespace line_model
