#pragma once
// File names split at their last "/", the separator of the system's names.
#include <string>

namespace rq {

// The folder part: "a/b/c" -> "a/b", "c" -> ".", "/c" -> "/".
std::string folderOf(const std::string& path);

// The name part, the text after the last "/": "a/b/c" -> "c", "c" -> "c",
// "a/" -> "". A "\" is an ordinary character of a name.
std::string nameOf(const std::string& path);

}  // namespace rq
