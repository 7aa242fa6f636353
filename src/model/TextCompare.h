#pragma once

#include <string_view>

namespace tesqa {

// ASCII case-blind comparisons: every name the program compares is plain ASCII.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool ContainsIgnoreCase(std::string_view text, std::string_view part);

}  // namespace tesqa
