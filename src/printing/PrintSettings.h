#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tesqa {

// The page setup as it is kept between runs. It is our own text, so a saved
// setup never depends on a print system's private format: a first line that
// names the format and its version, then one "key=value" line for each field.
// Lengths are in millimetres.
struct PrintSettings {
  bool landscape = false;
  std::string paper;          // the paper's name, for the reader; its size decides
  double paperWidth = 210.0;  // the paper held upright
  double paperHeight = 297.0;
  double marginLeft = 0.0;  // of the page as oriented
  double marginTop = 0.0;
  double marginRight = 0.0;
  double marginBottom = 0.0;
  std::string printer;  // empty: the system's default printer

  bool operator==(const PrintSettings&) const = default;
};

inline constexpr char kPrintSettingsHeader[] = "TesQAPrintSettings 1";

// Longer texts are no settings of ours.
inline constexpr size_t kMaxPrintSettingsText = 4096;

// The settings as text; what ParsePrintSettings reads back to the same values.
std::string FormatPrintSettings(const PrintSettings& settings);

// The settings a text holds, or none when it is not a complete, sound text of
// this version: another header, an unknown, repeated or missing key, a number
// that is not one, a paper of no size, margins that leave no room, a name with
// control characters.
std::optional<PrintSettings> ParsePrintSettings(std::string_view text);

}  // namespace tesqa
