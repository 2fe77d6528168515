#include "views/logic/message_wrap.h"

#include <algorithm>

namespace {

bool break_after(wxUniChar c) {
  return c == '/' || c == '\\' || c == '_' || c == '-' || c == ',' || c == '.' || c == ';' || c == ':';
}

// One line of the text (no break of its own) broken to fit.
wxString wrap_line(const wxString &line, int max_width, const text_width_fn &width_of) {
  wxString out, rest = line;
  while (!rest.empty() && width_of(rest) > max_width) {
    // The longest head that fits: widths grow with length.
    size_t lo = 1, hi = rest.length();
    while (lo < hi) {
      const size_t mid = (lo + hi + 1) / 2;
      if (width_of(rest.Left(mid)) <= max_width)
        lo = mid;
      else
        hi = mid - 1;
    }
    const size_t fits = lo; // at least one character goes on each line
    size_t cut = wxString::npos, skip = 0;
    for (size_t i = fits; i-- > 1;)
      if (rest[i] == ' ' || rest[i] == '\t') {
        cut = i;
        skip = 1;
        break;
      }
    if (cut == wxString::npos && fits < rest.length() && (rest[fits] == ' ' || rest[fits] == '\t')) {
      cut = fits;
      skip = 1;
    }
    if (cut == wxString::npos)
      for (size_t i = fits; i >= 1; --i)
        if (break_after(rest[i - 1])) {
          cut = i;
          break;
        }
    if (cut == wxString::npos) cut = fits;
    // Blanks before the break go with it.
    size_t end = cut;
    while (skip && end > 0 && (rest[end - 1] == ' ' || rest[end - 1] == '\t'))
      --end;
    out << rest.Left(end) << "\n";
    rest = rest.Mid(cut + skip);
    while (skip && !rest.empty() && (rest[0] == ' ' || rest[0] == '\t'))
      rest = rest.Mid(1);
  }
  return out + rest;
}

} // namespace

wxString wrap_message(const wxString &text, int max_width, const text_width_fn &width_of) {
  wxString out;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    out << wrap_line(text.substr(start, end == wxString::npos ? wxString::npos : end - start), max_width, width_of);
    if (end == wxString::npos) break;
    out << "\n";
    start = end + 1;
  }
  return out;
}

int message_width(int area_width, int area_height, int preferred, const std::function<int(int)> &lines_at,
                  int line_height) {
  // Room for the icon, the margins and the window's border beside the text,
  // and for the caption and buttons under it.
  const int widest = std::max(1, area_width - 160);
  const int tallest = std::max(1, area_height - 200);
  int width = std::min(preferred, widest);
  while (width < widest && lines_at(width) * line_height > tallest)
    width = std::min(widest, width + width / 2);
  return width;
}

wxString break_long_words(const wxString &text, int max_width, const text_width_fn &width_of) {
  wxString out, word;
  const auto flush = [&] {
    out << (width_of(word) > max_width ? wrap_line(word, max_width, width_of) : word);
    word.clear();
  };
  for (const wxUniChar c : text) {
    if (c == ' ' || c == '\t' || c == '\n') {
      flush();
      out << c;
    } else {
      word << c;
    }
  }
  flush();
  return out;
}
