#pragma once

#include <type_traits>
#include <utility>

namespace tesqa {

// Puts `fresh` in the place of `held` and frees everything `held` held. A plain
// move does not: a short text moved into a text that held a long one is copied
// into the long one's memory, which stays held (a name of 60 MB replaced by
// "Demo Patient" kept the 60 MB).
template <class T>
void ReplaceAndFree(T& held, T&& fresh) {
  static_assert(std::is_nothrow_move_constructible_v<T> && !std::is_reference_v<T>);
  const T old = std::move(held);  // takes the memory along, and frees it on return
  held = std::move(fresh);
}

}  // namespace tesqa
