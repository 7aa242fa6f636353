/*
 * Turns a page setup into its text and back. Formatting writes the header line and then the nine
 * keys in one fixed order. Parsing first splits the text into lines and collects each key=value
 * pair as a view into the input. It then reads those pairs into a PrintSettings and checks the
 * result as a whole, so a text is either taken completely or refused.
 */
#include "printing/PrintSettings.h"

#include <map>

#include "model/NumberText.h"

namespace tesqa {

namespace {

// Upper bound for each paper side; a side must also be above zero.
constexpr double kMaxPaperSide = 10000.0;  // mm: beyond any paper there is
constexpr size_t kMaxNameLength = 255;

constexpr const char* kKeys[] = {"orientation",  "paper",         "paper-width",
                                 "paper-height", "margin-left",   "margin-top",
                                 "margin-right", "margin-bottom", "printer"};

bool KnownKey(std::string_view key) {
  for (const char* k : kKeys) {
    if (key == k) return true;
  }
  return false;
}

bool SoundName(std::string_view name) {
  if (name.size() > kMaxNameLength) return false;
  for (unsigned char c : name) {
    // Control bytes and DEL are refused; bytes from 0x80 up pass, so a UTF-8 name is kept as it
    // is.
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

}  // namespace

std::string FormatPrintSettings(const PrintSettings& s) {
  std::string text = std::string(kPrintSettingsHeader) + "\n";
  const auto line = [&text](const char* key, std::string_view value) {
    text.append(key).append("=").append(value).append("\n");
  };
  line("orientation", s.landscape ? "landscape" : "portrait");
  line("paper", s.paper);
  line("paper-width", FormatShortest(s.paperWidth));
  line("paper-height", FormatShortest(s.paperHeight));
  line("margin-left", FormatShortest(s.marginLeft));
  line("margin-top", FormatShortest(s.marginTop));
  line("margin-right", FormatShortest(s.marginRight));
  line("margin-bottom", FormatShortest(s.marginBottom));
  line("printer", s.printer);
  return text;
}

std::optional<PrintSettings> ParsePrintSettings(std::string_view text) {
  if (text.size() > kMaxPrintSettingsText) return std::nullopt;

  std::map<std::string_view, std::string_view> fields;
  bool header = true;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack its newline; the text then ends after it.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Lines ended with CR LF read the same as lines ended with LF alone.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (header) {
      // The header must be the very first line, so a leading blank line refuses the text.
      if (line != kPrintSettingsHeader) return std::nullopt;
      header = false;
      continue;
    }
    if (line.empty()) continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, eq);
    // The value is everything after the first '=', so it may itself contain '='. A second line
    // with the same key fails emplace and refuses the text.
    if (!KnownKey(key) || !fields.emplace(key, line.substr(eq + 1)).second) return std::nullopt;
  }
  // Still set here only when the text was empty.
  if (header) return std::nullopt;

  PrintSettings s;
  const auto orientation = fields.find("orientation");
  if (orientation == fields.end()) return std::nullopt;
  if (orientation->second == "landscape") {
    s.landscape = true;
  } else if (orientation->second != "portrait") {
    return std::nullopt;
  }
  const auto number = [&fields](std::string_view key, double& out) {
    const auto it = fields.find(key);
    if (it == fields.end()) return false;
    // The program's one number rule for a file: one number, no unit, finite.
    const std::optional<double> value = ReadFiniteNumber(it->second);
    if (!value) return false;
    out = *value;
    return true;
  };
  if (!number("paper-width", s.paperWidth) || !number("paper-height", s.paperHeight) ||
      !number("margin-left", s.marginLeft) || !number("margin-top", s.marginTop) ||
      !number("margin-right", s.marginRight) || !number("margin-bottom", s.marginBottom)) {
    return std::nullopt;
  }
  const auto name = [&fields](std::string_view key, std::string& out) {
    const auto it = fields.find(key);
    // Paper and printer may be left out and stay empty; orientation and all six numbers may not.
    if (it == fields.end()) return true;  // none given
    if (!SoundName(it->second)) return false;
    out = it->second;
    return true;
  };
  if (!name("paper", s.paper) || !name("printer", s.printer)) return std::nullopt;

  const auto side = [](double v) { return v > 0.0 && v <= kMaxPaperSide; };
  if (!side(s.paperWidth) || !side(s.paperHeight)) return std::nullopt;
  // Sides are stored upright, but margins belong to the oriented page. A 210 by 297 sheet in
  // landscape gives width 297 and height 210, so left plus right must stay under 297.
  const double width = s.landscape ? s.paperHeight : s.paperWidth;
  const double height = s.landscape ? s.paperWidth : s.paperHeight;
  for (double m : {s.marginLeft, s.marginTop, s.marginRight, s.marginBottom}) {
    if (m < 0.0) return std::nullopt;
  }
  // Margins that fill a whole side are refused too: 150 plus 147 on a 297 side leaves nothing.
  if (s.marginLeft + s.marginRight >= width || s.marginTop + s.marginBottom >= height) {
    return std::nullopt;
  }
  return s;
}

}  // namespace tesqa
