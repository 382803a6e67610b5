#pragma once
// Profile (INI) strings: a file of sections and keys,
//   [Section]\r\n
//   Key=Value\r\n
// Section and key names match without regard to ASCII case. Lines the
// program does not touch stay byte for byte; new files use CR LF.
#include <string>

namespace rq::profile {

// The value of key in section, or `def` when the file, section or key is
// missing or the file cannot be read. The value is read as into a 2048-byte
// buffer: longer values come back as their first 2047 bytes. Never throws.
std::string readString(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& def);

// Stores the value, creating the file, the section or the key as needed and
// replacing an existing value in place. The file is replaced atomically.
// A value holding CR, LF or NUL cannot be stored without adding lines to the
// file, so it is stored as an empty value instead.
// Throws std::runtime_error("<file> に書き込めません") when reading or
// writing the file fails (an I/O error); any other fault passes through as
// it is.
void writeString(const std::string& file, const std::string& section, const std::string& key,
                 const std::string& value);

}  // namespace rq::profile
