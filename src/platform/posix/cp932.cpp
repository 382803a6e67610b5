// CP932 through iconv.
#include "platform/cp932.h"
#include "platform/utf8.h"

#include <atomic>
#include <cerrno>
#include <iconv.h>

namespace rq::cp932 {
namespace {

using detail::isAscii;
using detail::kReplacement;

// One conversion descriptor per direction and thread, opened on first use:
// decoding runs for every grid cell that is drawn.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) ::iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    void reset() { ::iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

    // Converts as much of `in` as it can, appending to `out`. Returns 0 when
    // all was converted, else the errno that stopped it (EILSEQ, EINVAL);
    // `in` then starts at the offending bytes.
    int convert(std::string_view& in, std::string& out) {
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        while (srcLeft > 0) {
            const std::size_t start = out.size();
            const std::size_t room = srcLeft * 2 + 16;
            out.resize(start + room);
            char* dst = out.data() + start;
            std::size_t dstLeft = room;
            const std::size_t r = ::iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            const int err = r == static_cast<std::size_t>(-1) ? errno : 0;
            out.resize(start + (room - dstLeft));
            if (err != 0 && err != E2BIG) {
                in = std::string_view(src, srcLeft);
                return err;
            }
        }
        in = {};
        return 0;
    }

private:
    iconv_t cd_;
};

Converter& decoder() {
    thread_local Converter c("UTF-8", "CP932");
    return c;
}

Converter& encoder() {
    thread_local Converter c("CP932", "UTF-8");
    return c;
}

}  // namespace

namespace detail {

std::uint16_t askConverter(char32_t c) {
    std::uint16_t form = kNoForm;
    const bool scalar = c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    Converter& cd = encoder();
    if (scalar && cd.ok()) {
        char in[4];
        std::string_view rest(in, utf8Bytes(c, in));
        std::string out;
        cd.reset();
        if (cd.convert(rest, out) == 0) {
            if (out.size() == 1)
                form = static_cast<std::uint16_t>(0xFF00 | static_cast<unsigned char>(out[0]));
            else if (out.size() == 2)
                form = static_cast<std::uint16_t>((static_cast<unsigned char>(out[0]) << 8) |
                                                  static_cast<unsigned char>(out[1]));
        }
    } else if (scalar && c < 0x80) {
        form = static_cast<std::uint16_t>(0xFF00 | c);  // no converter: ASCII still is itself
    }
    if (c < 0x10000) gForms[c].store(form, std::memory_order_relaxed);
    return form;
}

}  // namespace detail

std::string toUtf8(std::string_view bytes) {
    if (isAscii(bytes)) return std::string(bytes);
    Converter& cd = decoder();
    std::string out;
    if (!cd.ok()) {  // no converter: show every byte beyond ASCII as unreadable
        for (const char c : bytes) {
            if (static_cast<unsigned char>(c) < 0x80)
                out += c;
            else
                out += kReplacement;
        }
        return out;
    }
    out.reserve(bytes.size() * 3 / 2);
    cd.reset();
    std::string_view rest = bytes;
    while (!rest.empty()) {
        if (cd.convert(rest, out) == 0) break;
        // One undecodable byte becomes one mark; the next byte may start a
        // character again (a lead byte with a bad trail byte, a lone lead
        // byte at the end).
        out += kReplacement;
        rest.remove_prefix(1);
        cd.reset();
    }
    return out;
}

}  // namespace rq::cp932
