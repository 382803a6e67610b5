#include "source/SourceFormat.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "text/cp932.h"
#include "source/ReadSource.h"
#include "text/utf8.h"
#include "source/CsvSplit.h"
#include "source/FieldScanner.h"
#include "text/Utf8ToCp932.h"

namespace rq {

namespace {

constexpr std::array<EncodingChoice, 3> kChoices{{
    {SourceEncoding::Auto, "auto", "自動判別", "EncodingAuto1"},
    {SourceEncoding::ShiftJis, "shift-jis", "Shift-JIS", "EncodingShiftJis1"},
    {SourceEncoding::Utf8, "utf-8", "UTF-8", "EncodingUtf81"},
}};

// "3 行目 2 番目の項目の文字「😀」(U+1F600) は Shift-JIS にないため読み込めません"
// "3 行目に UTF-8 として読めないバイト 0x82 があります（ファイルの 57 バイト目）"
std::string messageOf(SourceDecodeError::Kind kind, std::size_t line, std::size_t field, char32_t c,
                      unsigned char byte, std::size_t offset) {
    char code[16];
    if (kind == SourceDecodeError::Kind::Unencodable) {
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        std::string message = std::to_string(line) + " 行目 " + std::to_string(field) + " 番目の項目の文字「" +
                              utf8Of(c) + "」(" + code + ") は Shift-JIS にないため読み込めません";
        // Two characters people type often have a full-width twin in
        // Shift-JIS; the refusal says which, since the file must be changed.
        if (c == U'\u00A5') message += "。Shift-JIS には全角の「￥」(U+FFE5) があります。ファイルの「¥」を「￥」に置き換えてください";
        if (c == U'\u203E') message += "。Shift-JIS には全角の「￣」(U+FFE3) があります。ファイルの「‾」を「￣」に置き換えてください";
        return message;
    }
    std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(byte));
    return std::to_string(line) + " 行目に UTF-8 として読めないバイト " + code + " があります（ファイルの " +
           std::to_string(offset) + " バイト目）";
}

}  // namespace

std::span<const EncodingChoice> encodingChoices() noexcept { return kChoices; }

const char* encodingLabel(TextEncoding encoding) noexcept {
    return encoding == TextEncoding::Utf8 ? "UTF-8 → Shift-JIS" : "Shift-JIS";
}

void FormatDecision::feed(std::string_view bytes, bool last) noexcept {
    if (bytes.empty()) {
        if (last) end();
        return;
    }
    if (seen_ < kUtf8Mark.size()) {
        const std::size_t take = std::min(kUtf8Mark.size() - seen_, bytes.size());
        std::memcpy(start_ + seen_, bytes.data(), take);
        mark_ = seen_ + take == kUtf8Mark.size() && std::string_view(start_, 3) == kUtf8Mark;
    }
    seen_ += bytes.size();
    if (!sawCr_ && std::memchr(bytes.data(), '\r', bytes.size()) != nullptr) sawCr_ = true;
    if (multiByte_ && !encodingKnown()) {
        // Valid UTF-8 with a multi-byte character so far: the guess is made,
        // and the reader that converts the rest checks it on the way. Only
        // the line-end rule is still looked for here, which a file without
        // a CR needs to the end.
        guessOnly_ = true;
    } else if (!encodingKnown()) {
        // A sequence the last part cut off, completed from this one.
        std::size_t from = 0;
        if (carry_ != 0) {
            char joined[8];
            std::memcpy(joined, cut_, carry_);
            const std::size_t more = std::min<std::size_t>(4, bytes.size());
            std::memcpy(joined + carry_, bytes.data(), more);
            const Utf8Step step = convertUtf8Piece(joined, carry_ + more, nullptr, last && more == bytes.size(),
                                                   false);
            multiByte_ = multiByte_ || step.multiByte;
            if (step.stop == Utf8Stop::Invalid) {
                mayBeUtf8_ = false;
            } else if (step.read < carry_) {  // still cut off: this part was tiny
                std::memcpy(cut_ + carry_, bytes.data(), more);
                carry_ += more;
                from = bytes.size();
            } else {
                from = step.read - carry_;
                carry_ = 0;
            }
        }
        if (mayBeUtf8_ && from < bytes.size()) {
            const Utf8Step step = convertUtf8Piece(bytes.data() + from, bytes.size() - from, nullptr, last, false);
            multiByte_ = multiByte_ || step.multiByte;
            if (step.stop == Utf8Stop::Invalid) {
                mayBeUtf8_ = false;
            } else if (step.stop == Utf8Stop::Incomplete) {
                carry_ = bytes.size() - from - step.read;
                std::memcpy(cut_, bytes.data() + from + step.read, carry_);
            }
        }
    }
    if (last) end();
}

void FormatDecision::end() noexcept {
    if (guessOnly_) {
        linesEnded_ = true;
    } else {
        ended_ = true;
    }
}

SourceFormat FormatDecision::format() const noexcept {
    SourceFormat f;
    // An empty file is one empty line by either rule; it reads as CR.
    f.lineEnd = sawCr_ || ((ended_ || linesEnded_) && seen_ == 0) ? LineEnd::Cr : LineEnd::Lf;
    switch (choice_) {
        case SourceEncoding::ShiftJis:
            break;
        case SourceEncoding::Utf8:
            f.encoding = TextEncoding::Utf8;
            f.byteOrderMark = mark_;
            break;
        case SourceEncoding::Auto:
            if (mark_ || (mayBeUtf8_ && multiByte_)) f.encoding = TextEncoding::Utf8;
            f.byteOrderMark = mark_;
            break;
    }
    return f;
}

SourceFormat decideFormat(SourceEncoding choice, std::string_view counted) noexcept {
    FormatDecision d(choice);
    d.feed(counted, true);
    return d.format();
}

FormatDecision probeFormat(ReadSource& source, SourceEncoding choice) {
    // A first read of the reader's size or less: a CR LF file shows its CR
    // in its first line, and a file with none here is read once, by the
    // reader, which looks for one on its way.
    std::unique_ptr<char[]> buf(new char[kFormatProbeBytes]);
    FormatDecision d(choice);
    // Nothing past the size the file had when it was opened is read.
    const std::uint64_t size = source.sizeAtOpen();
    std::size_t got =
        source.readAt(0, buf.get(), static_cast<std::size_t>(std::min<std::uint64_t>(kFormatProbeBytes, size)));
    bool last = got == 0 || got >= size;
    if (const void* z = std::memchr(buf.get(), 0x1A, got)) {
        got = static_cast<std::size_t>(static_cast<const char*>(z) - buf.get());
        last = true;
    }
    d.feed(std::string_view(buf.get(), got), last);
    return d;
}

SourceDecodeError::SourceDecodeError(Kind kind, std::size_t line, std::size_t field, char32_t character,
                                     unsigned char byte, std::size_t fileOffset)
    : std::runtime_error(messageOf(kind, line, field, character, byte, fileOffset)),
      kind_(kind),
      line_(line),
      field_(field),
      character_(character),
      byte_(byte),
      offset_(fileOffset) {}

void PlaceCounter::feed(std::string_view bytes) {
    lineSoFar_.append(bytes);
    if (lineSoFar_.size() >= 2 * settled_ + 4096) settle();
}

void PlaceCounter::settle() const {
    const std::size_t n = lineSoFar_.size();
    lineSoFar_.append(kScanPadding, '\0');
    struct Lines {
        std::size_t count = 0;
        void line(std::size_t) noexcept { ++count; }
    } lines;
    FieldScanner<Lines, FieldStore::Count> scanner(lines, ScanOptions{rule_});
    scanner.scan(lineSoFar_.data(), n, false);
    lineSoFar_.resize(n);
    lineSoFar_.erase(0, scanner.lineStart());
    line_ += lines.count;
    settled_ = lineSoFar_.size();
}

std::size_t PlaceCounter::line() const {
    if (lineSoFar_.size() != settled_) settle();
    return line_;
}

std::size_t PlaceCounter::field() const {
    if (lineSoFar_.size() != settled_) settle();
    return fieldAtEnd(lineSoFar_);
}

SourceDecodeError refusalAt(const PlaceCounter& place, bool unencodable, char32_t character,
                            unsigned char byte, std::uint64_t at) {
    if (unencodable)
        return SourceDecodeError(SourceDecodeError::Kind::Unencodable, place.line(), place.field(), character, 0,
                                 0);
    return SourceDecodeError(SourceDecodeError::Kind::InvalidUtf8, place.line(), 0, 0, byte,
                             static_cast<std::size_t>(at + 1));
}

}  // namespace rq
