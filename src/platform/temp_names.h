#pragma once
// The names of the temporary files AtomicFileWriter makes beside its target:
// ".<name>.rowquill-XXXXXX.tmp", six letters or digits in place of the X's.
// The fixed marker and ending make the name ours: the files other programs
// keep beside a file (a backup ".items.twp.backup", a copy tool's
// ".items.twp.AbC123" still being transferred) never have it, so the sweep
// of leftovers, which removes only names of this form, never reaches them.
// Both systems' sides make and sweep the files by this one rule.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/path_names.h"

namespace rq::temp_names {

inline constexpr std::size_t kSuffixLength = 6;
inline constexpr std::string_view kMarker = "rowquill-";
inline constexpr std::string_view kEnding = ".tmp";

// ".<name>.rowquill-" for the target's name. A name is cut to its first 200
// bytes (between characters), so the whole stays within the 255 bytes a
// file name may have.
inline std::string prefixFor(const std::string& target) {
    const std::string name = nameOf(target);
    std::size_t keep = std::min<std::size_t>(name.size(), 200);
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    std::string prefix(1, '.');
    prefix.append(name, 0, keep);
    prefix += '.';
    prefix += kMarker;
    return prefix;
}

// The whole name: the prefix, `suffix` (six letters or digits) and the ending.
inline std::string nameFor(const std::string& target, std::string_view suffix) {
    std::string name = prefixFor(target);
    name += suffix;
    name += kEnding;
    return name;
}

// True for the six letters or digits after the prefix (narrow or wide).
template <typename Char>
bool isSuffix(std::basic_string_view<Char> s) {
    return s.size() == kSuffixLength && std::all_of(s.begin(), s.end(), [](Char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

// True when `name` (narrow or wide) is one of our temporary files for the
// target whose prefixFor() is `prefix`: the prefix, six letters or digits,
// the ending, and nothing else.
template <typename Char>
bool isTemporaryName(std::basic_string_view<Char> name, std::basic_string_view<Char> prefix) {
    if (name.size() != prefix.size() + kSuffixLength + kEnding.size() || name.substr(0, prefix.size()) != prefix ||
        !isSuffix(name.substr(prefix.size(), kSuffixLength)))
        return false;
    const std::basic_string_view<Char> ending = name.substr(prefix.size() + kSuffixLength);
    return std::equal(ending.begin(), ending.end(), kEnding.begin(),
                      [](Char a, char b) { return a == static_cast<Char>(b); });
}

}  // namespace rq::temp_names
