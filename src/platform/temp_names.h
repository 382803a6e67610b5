#pragma once
// The names of the temporary files AtomicFileWriter makes beside its target:
// ".<name>." and six letters or digits. Both systems' sides make and sweep
// them by this one rule.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/path_names.h"

namespace rq::temp_names {

inline constexpr std::size_t kSuffixLength = 6;

// ".<name>." for the target's name (its first 200 bytes).
inline std::string prefixFor(const std::string& target) {
    std::string prefix(1, '.');
    prefix += nameOf(target).substr(0, 200);
    prefix += '.';
    return prefix;
}

// True for the six letters or digits after the prefix (narrow or wide).
template <typename Char>
bool isSuffix(std::basic_string_view<Char> s) {
    return s.size() == kSuffixLength && std::all_of(s.begin(), s.end(), [](Char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

}  // namespace rq::temp_names
