#pragma once
// The names of the temporary files AtomicFileWriter makes beside its target:
// ".<name>.rowquill-XXXXXX.tmp", six letters or digits in place of the X's.
// The fixed marker and ending make the name ours: the files other programs
// keep beside a file (a backup ".items.twp.backup", a copy tool's
// ".items.twp.AbC123" still being transferred) never have it, so the sweep
// of leftovers, which removes only names of this form, never reaches them.
// Nor does it reach a file of our name with a second hard link: our
// temporary files have one, so another name is someone's data.
// Both systems' sides make and sweep the files by this one rule.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/path_names.h"

namespace rq::temp_names {

inline constexpr std::size_t kSuffixLength = 6;
inline constexpr std::string_view kMarker = "rowquill-";
inline constexpr std::string_view kEnding = ".tmp";

// A short hash of a whole name (32-bit FNV-1a, eight hex digits): it tells
// apart two long names that share their first 200 bytes.
inline std::string nameHash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = kHex[h & 0xF];
    return out;
}

// ".<name>.rowquill-" for the target's name. A name longer than 200 bytes is
// cut to its first 200 (between characters) and the hash of the whole name
// follows, ".<cut>~<hash>.rowquill-", so the whole stays within the 255
// bytes a file name may have and the sweep for one long name never matches
// another's leftovers. A name of 200 bytes or fewer cannot look like a cut
// one: that form is at least 209 bytes.
inline std::string prefixFor(const std::string& target) {
    const std::string name = nameOf(target);
    std::size_t keep = std::min<std::size_t>(name.size(), 200);
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    std::string prefix(1, '.');
    prefix.append(name, 0, keep);
    if (keep < name.size()) {
        prefix += '~';
        prefix += nameHash(name);
    }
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
