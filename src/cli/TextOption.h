#pragma once
// TEXT options arrive as UTF-8 (the terminal's encoding) and are written to
// the project file as CP932 bytes.
#include <string>
#include <string_view>

namespace rq::cli {

// The refusal of a TEXT option that has no CP932 form: the option, and the
// first character CP932 lacks with its code point, or that the bytes are not
// UTF-8 at all.
std::string unencodableMessage(std::string_view option, char32_t cp, bool invalidUtf8);

}  // namespace rq::cli
