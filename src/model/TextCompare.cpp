/*
 * Finds text within text while ignoring ASCII case.
 */
#include "model/TextCompare.h"

#include <algorithm>

namespace tesqa {

bool ContainsIgnoreCase(std::string_view text, std::string_view part) {
  // An empty part is found in any text except an empty one, where search returns the end.
  return std::search(text.begin(), text.end(), part.begin(), part.end(),
                     [](char a, char b) { return LowerAscii(a) == LowerAscii(b); }) != text.end();
}

}  // namespace tesqa
