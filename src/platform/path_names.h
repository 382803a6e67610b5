#pragma once
// File names split into folder and name, by the separators of the system's
// names: "/" on POSIX systems; "\", "/" and the ":" of a drive on Windows.
// Names are UTF-8 inside the program, where a separator byte is always the
// separator itself (no byte of a multi-byte character is below 0x80).
#include <string>

namespace rq {

// Whether "\" separates the parts of a name (Windows) or is an ordinary
// character of a name (POSIX systems).
#ifdef _WIN32
inline constexpr bool kBackslashSeparates = true;
#else
inline constexpr bool kBackslashSeparates = false;
#endif

// The folder part, without the separator unless it is the root:
// "a/b/c" -> "a/b", "c" -> ".", "/c" -> "/"; on Windows also
// "C:\a\b" -> "C:\a", "C:\b" -> "C:\", "C:b" -> "C:".
std::string folderOf(const std::string& path);

// The name part, the text after the last separator: "a/b/c" -> "c",
// "c" -> "c", "a/" -> "". On POSIX systems a "\" is an ordinary character.
std::string nameOf(const std::string& path);

// A file name as the settings file stores it, and back. On Windows the
// settings file holds names in the system's ANSI code page: a name that
// code page cannot hold is stored empty (no file), never with a stand-in
// character that would name another file. On POSIX systems a name is its
// own bytes both ways.
std::string settingsBytesFromName(const std::string& name);
std::string nameFromSettingsBytes(const std::string& bytes);

}  // namespace rq
