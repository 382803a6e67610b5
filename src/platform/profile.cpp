#include "platform/profile.h"

#include <cstddef>
#include <stdexcept>
#include <string_view>

#include "platform/atomic_file_writer.h"
#include "platform/file_read.h"
#include "platform/io_error.h"

// The file is a sequence of lines, each ending in CR LF, LF or CR (the last
// may have no end):
//   [Section]
//   Key=Value
//   Key="Value with outer blanks kept"
//   ; comment, or any other line: left alone
// Lines before the first section belong to none. Only the first section of a
// name and the first key of a name in it count.
namespace rq::profile {
namespace {

// A value is read as into a buffer of this many bytes, terminator included.
constexpr std::size_t kValueBuffer = 2048;

enum class Kind { Other, Section, Key };

struct Line {
    std::size_t begin = 0;    // offset of the line's text
    std::size_t textLen = 0;  // without the line end
    std::size_t endLen = 0;   // 0, 1 (CR or LF) or 2 (CR LF)
    Kind kind = Kind::Other;
    std::string_view name;    // section name or key, blanks trimmed
    std::size_t valueAt = 0;  // key lines: offset just after the "="
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

void classify(std::string_view text, std::size_t begin, Line& line) {
    const std::string_view t = trim(text);
    if (t.empty() || t.front() == ';') return;
    if (t.front() == '[') {
        const auto close = t.find(']');
        if (close != std::string_view::npos) {  // "[abc" without "]" is no section
            line.kind = Kind::Section;
            line.name = trim(t.substr(1, close - 1));
        }
        return;
    }
    const auto eq = text.find('=');
    if (eq == std::string_view::npos) return;
    const std::string_view key = trim(text.substr(0, eq));
    if (key.empty()) return;
    line.kind = Kind::Key;
    line.name = key;
    line.valueAt = begin + eq + 1;
}

// Walks the file's lines one at a time, so that a file of millions of
// (blank) lines is read in time and memory linear in its size.
class LineCursor {
public:
    explicit LineCursor(std::string_view file) : file_(file) {}

    bool next(Line& line) {
        if (pos_ >= file_.size()) return false;
        line = Line{};
        line.begin = pos_;
        std::size_t end = file_.find_first_of("\r\n", pos_);
        if (end == std::string_view::npos) end = file_.size();
        line.textLen = end - pos_;
        if (end < file_.size())
            line.endLen = (file_[end] == '\r' && end + 1 < file_.size() && file_[end + 1] == '\n') ? 2 : 1;
        classify(file_.substr(pos_, line.textLen), pos_, line);
        pos_ = end + line.endLen;
        return true;
    }

private:
    std::string_view file_;
    std::size_t pos_ = 0;
};

// What a read or a write needs to know about one section: its line, the
// first line of the key asked for, and its last key line (where a new key
// goes). Only the first section of the name counts.
struct SectionScan {
    bool found = false;
    Line section;
    bool hasKey = false;
    Line key;
    bool hasLastKey = false;
    Line lastKey;
    bool lastLineOpen = false;  // the file's last line has no line end
};

SectionScan scanFor(std::string_view file, std::string_view section, std::string_view key, bool stopAtKey) {
    SectionScan scan;
    LineCursor cursor(file);
    Line line;
    bool inside = false;
    while (cursor.next(line)) {
        scan.lastLineOpen = line.endLen == 0;
        if (line.kind == Kind::Section) {
            if (inside) return scan;  // the first section of the name has ended
            if (!scan.found && sameName(line.name, section)) {
                scan.found = true;
                scan.section = line;
                inside = true;
            }
            continue;
        }
        if (!inside || line.kind != Kind::Key) continue;
        scan.hasLastKey = true;
        scan.lastKey = line;
        if (!scan.hasKey && sameName(line.name, key)) {
            scan.hasKey = true;
            scan.key = line;
            if (stopAtKey) return scan;
        }
    }
    return scan;
}

std::string_view rawValue(std::string_view file, const Line& line) {
    return file.substr(line.valueAt, line.begin + line.textLen - line.valueAt);
}

std::string valueFromRaw(std::string_view raw) {
    std::string_view v = trim(raw);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // The value lands in a C string: it ends at a NUL byte and at the
    // buffer's size.
    const auto nul = v.find('\0');
    if (nul != std::string_view::npos) v = v.substr(0, nul);
    if (v.size() > kValueBuffer - 1) v = v.substr(0, kValueBuffer - 1);
    return std::string(v);
}

// The text written after "=". Blanks at either end, or quotes around the
// whole value, would be taken off again on reading, so such a value is
// written in quotes. A CR, LF or NUL would end the line early and the rest
// would become lines of their own (a crafted file name could add keys or
// sections), so such a value is stored as an empty one.
std::string valueToStore(const std::string& value) {
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) return {};
    const bool needsQuotes =
        !value.empty() && (isBlank(value.front()) || isBlank(value.back()) ||
                           (value.size() >= 2 && value.front() == '"' && value.back() == '"'));
    return needsQuotes ? "\"" + value + "\"" : value;
}

// The file's current bytes; an empty text when there is no file yet. A file
// that exists but cannot be read is an error: writing without its content
// would throw away everything else in it.
std::string currentContent(const std::string& file) {
    try {
        const ByteBuffer bytes = readWholeFile(file);
        return std::string(bytes.view());
    } catch (const EInOutError& e) {
        if (e.code() == kIoFileNotFound && !fileExists(file)) return {};
        throw;
    }
}

std::string withValue(const std::string& content, const std::string& section, const std::string& key,
                      const std::string& stored) {
    const SectionScan scan = scanFor(content, section, key, false);
    const std::string keyLine = key + "=" + stored;

    if (!scan.found) {
        std::string out = content;
        if (scan.lastLineOpen) out += "\r\n";
        out += "[" + section + "]\r\n" + keyLine + "\r\n";
        return out;
    }

    if (scan.hasKey) {
        // Keeps everything up to "=" (the key's own spelling) and the line end.
        const Line& line = scan.key;
        std::string out = content.substr(0, line.valueAt);
        out += stored;
        out.append(content, line.begin + line.textLen, std::string::npos);
        return out;
    }

    // After the section's last key, so that blank lines before the next
    // section stay where they are; right after the section line when it
    // holds no key yet.
    const Line& after = scan.hasLastKey ? scan.lastKey : scan.section;
    const std::size_t cut = after.begin + after.textLen + after.endLen;
    std::string out = content.substr(0, cut);
    if (after.endLen == 0) out += "\r\n";
    out += keyLine + "\r\n";
    out.append(content, cut, std::string::npos);
    return out;
}

}  // namespace

std::string readString(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& def) {
    try {
        const ByteBuffer bytes = readWholeFile(file);
        const std::string_view content = bytes.view();
        const SectionScan scan = scanFor(content, section, key, true);
        if (!scan.hasKey) return def;
        return valueFromRaw(rawValue(content, scan.key));
    } catch (...) {
        return def;
    }
}

void writeString(const std::string& file, const std::string& section, const std::string& key,
                 const std::string& value) {
    try {
        const std::string content = currentContent(file);
        writeWholeFile(file, withValue(content, section, key, valueToStore(value)));
    } catch (const EInOutError&) {
        throw std::runtime_error(file + " に書き込めません");
    }
}

}  // namespace rq::profile
