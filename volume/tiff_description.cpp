#include "volume/tiff_description.h"

#include "volume/header_text.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// An axis of more than one: as the messages name it, and where it stands in
// the order the pages follow.
struct axis_size {
  size_t order;
  std::string text;
};

bool xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The text without the blanks at either end.
std::string blank_trimmed(const std::string &s) {
  const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// A count of more than one in text (nothing else but blanks), else 0.
long count_of(const std::string &text) {
  const std::string t = blank_trimmed(text);
  char *end = nullptr;
  const long n = t.empty() ? 0 : std::strtol(t.c_str(), &end, 10);
  return end && *end == '\0' && n > 1 ? n : 0;
}

// ImageJ's "key=value" lines, whatever ends them, each key and value trimmed.
std::vector<std::pair<std::string, std::string>> imagej_lines(const std::string &text) {
  std::vector<std::pair<std::string, std::string>> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    const std::string line = text.substr(at, end - at);
    at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    const size_t equals = line.find('=');
    if (equals != std::string::npos)
      lines.emplace_back(blank_trimmed(line.substr(0, equals)), blank_trimmed(line.substr(equals + 1)));
  }
  return lines;
}

std::vector<axis_size> imagej_axes(const std::string &text) {
  std::vector<axis_size> many;
  size_t order = 0;
  for (const auto &[key, value] : imagej_lines(text))
    if (key == "channels" || key == "slices" || key == "frames")
      if (const long n = count_of(value)) many.push_back({order++, key + "=" + std::to_string(n)});
  return many;
}

// The attributes of the first element named `name` (under any namespace
// prefix), as XML writes them: name, "=" and a value in double or single
// quotes, white space of any kind between them. False when there is none.
bool xml_element(const std::string &xml, const std::string &name,
                 std::vector<std::pair<std::string, std::string>> *out) {
  size_t at = 0;
  while ((at = xml.find('<', at)) != std::string::npos) {
    // Comments and character data hold no elements.
    if (xml.compare(at, 4, "<!--") == 0) {
      at = xml.find("-->", at);
      continue;
    }
    if (xml.compare(at, 9, "<![CDATA[") == 0) {
      at = xml.find("]]>", at);
      continue;
    }
    size_t p = at + 1;
    while (p < xml.size() && !xml_space(xml[p]) && xml[p] != '>' && xml[p] != '/')
      ++p;
    std::string tag = xml.substr(at + 1, p - at - 1);
    if (const size_t colon = tag.find(':'); colon != std::string::npos) tag = tag.substr(colon + 1);
    ++at;
    if (tag != name) continue;
    out->clear();
    for (;;) {
      while (p < xml.size() && xml_space(xml[p]))
        ++p;
      if (p >= xml.size() || xml[p] == '>' || xml[p] == '/') return true;
      const size_t name_start = p;
      while (p < xml.size() && !xml_space(xml[p]) && xml[p] != '=' && xml[p] != '>')
        ++p;
      const std::string attribute = xml.substr(name_start, p - name_start);
      while (p < xml.size() && xml_space(xml[p]))
        ++p;
      if (p >= xml.size() || xml[p] != '=') return true;
      ++p;
      while (p < xml.size() && xml_space(xml[p]))
        ++p;
      if (p >= xml.size() || (xml[p] != '"' && xml[p] != '\'')) return true;
      const size_t end = xml.find(xml[p], p + 1);
      if (end == std::string::npos) return true;
      out->emplace_back(attribute, xml.substr(p + 1, end - p - 1));
      p = end + 1;
    }
  }
  return false;
}

// OME's sizes of the Pixels element, in the order its DimensionOrder gives
// the pages (its attributes' order where it gives none).
std::vector<axis_size> ome_axes(const std::string &xml) {
  std::vector<std::pair<std::string, std::string>> pixels, ome;
  if (!xml_element(xml, "OME", &ome) || !xml_element(xml, "Pixels", &pixels)) return {};
  std::string dimension_order;
  for (const auto &[key, value] : pixels)
    if (key == "DimensionOrder") dimension_order = value;
  std::vector<axis_size> many;
  for (size_t i = 0; i < pixels.size(); ++i) {
    const std::string &key = pixels[i].first;
    if (key != "SizeC" && key != "SizeZ" && key != "SizeT") continue;
    const long n = count_of(pixels[i].second);
    if (n == 0) continue;
    const size_t in_order = dimension_order.find(key[4]);
    many.push_back({in_order != std::string::npos ? in_order : 16 + i, key + "=" + std::to_string(n)});
  }
  return many;
}

} // namespace

wxString tiff_interleaved_axes(const wxString &description) {
  const std::string text = description.utf8_string();
  std::vector<axis_size> many = text.starts_with("ImageJ=") ? imagej_axes(text) : ome_axes(text);
  if (many.size() < 2) return wxString();
  std::sort(many.begin(), many.end(), [](const axis_size &a, const axis_size &b) { return a.order < b.order; });
  return wxString::FromUTF8(many[0].text + " with " + many[1].text);
}

bool tiff_described_pixel_mm(const wxString &description, double xres, double yres, int resolution_unit, double *x_mm,
                             double *y_mm) {
  const std::string text = description.utf8_string();
  if (text.starts_with("ImageJ=")) {
    // Resolutions of no unit count pixels a unit the description names.
    double unit_mm = 0;
    if (resolution_unit != 1 || !(xres > 0) || !(yres > 0)) return false;
    for (const auto &[key, value] : imagej_lines(text))
      // (ImageJ writes the micro sign escaped.)
      if (key == "unit" && !length_unit_mm(value == "\\u00B5m" ? "um" : value, &unit_mm)) return false;
    if (unit_mm == 0) return false;
    *x_mm = unit_mm / xres;
    *y_mm = unit_mm / yres;
    return true;
  }
  // OME's physical sizes, in micrometres unless a unit is given.
  std::vector<std::pair<std::string, std::string>> ome, pixels;
  if (!xml_element(text, "OME", &ome) || !xml_element(text, "Pixels", &pixels)) return false;
  double size[2] = {0, 0}, unit_mm[2] = {1e-3, 1e-3};
  for (const auto &[key, value] : pixels) {
    const int axis = key.starts_with("PhysicalSizeX") ? 0 : key.starts_with("PhysicalSizeY") ? 1 : -1;
    if (axis < 0) continue;
    if (key.ends_with("Unit")) {
      if (!length_unit_mm(value, &unit_mm[axis])) return false;
    } else if (!parse_whole_double(value, &size[axis]) || !(size[axis] > 0)) {
      return false;
    }
  }
  if (size[0] == 0 || size[1] == 0) return false;
  *x_mm = size[0] * unit_mm[0];
  *y_mm = size[1] * unit_mm[1];
  return true;
}
