#include "cli/flow_text.h"

#include <algorithm>
#include <vector>

namespace t6::cli {

namespace {

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

bool Indented(std::string_view line) { return line.starts_with(' '); }

// Where an indented line's continuation lines start.
std::size_t HangingIndent(std::string_view line) {
  const std::size_t indent = line.find_first_not_of(' ');
  const std::size_t gap = line.find("  ", indent);
  if (gap == std::string_view::npos) return indent;
  const std::size_t description = line.find_first_not_of(' ', gap);
  return description == std::string_view::npos ? indent : description;
}

// The words of `body` filled into lines of `width`, the first starting with `first` (its indent
// and whatever leads the line), the others with `hanging` spaces.
std::string Fill(std::string first, std::string_view body, std::size_t hanging, std::size_t width) {
  std::string text;
  std::string line = std::move(first);
  bool lineHasWord = false;
  std::size_t at = 0;
  while (at < body.size()) {
    const std::size_t start = body.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(body.find(' ', start), body.size());
    const std::string_view word = body.substr(start, end - start);
    if (lineHasWord && line.size() + 1 + word.size() > width) {
      text += line + "\n";
      line = std::string(hanging, ' ');
      lineHasWord = false;
    }
    if (lineHasWord) line += ' ';
    line += word;
    lineHasWord = true;
    at = end;
  }
  return text + line + "\n";
}

}  // namespace

std::string FlowText(std::string_view text, std::size_t width) {
  std::string flowed;
  std::string paragraph;
  const auto endParagraph = [&] {
    if (!paragraph.empty()) flowed += Fill({}, paragraph, 0, width);
    paragraph.clear();
  };
  for (const std::string_view line : Lines(text)) {
    if (!line.empty() && !Indented(line)) {
      paragraph += (paragraph.empty() ? "" : " ") + std::string(line);
      continue;
    }
    endParagraph();
    if (line.size() <= width) {
      flowed += std::string(line) + "\n";
      continue;
    }
    const std::size_t hanging = HangingIndent(line);
    // The lead (indent, and an option's name with its gap) is kept as it is.
    const std::size_t lead = hanging > line.find_first_not_of(' ') ? hanging : line.find_first_not_of(' ');
    flowed += Fill(std::string(line.substr(0, lead)), line.substr(lead), hanging, width);
  }
  endParagraph();
  return flowed;
}

}  // namespace t6::cli
