#include "platform/profile.h"

#include <algorithm>
#include <cstddef>
#include <new>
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
    bool sectionEnded = false;  // another section followed it: the rest cannot matter
};

// Walks a file's lines one at a time, so that a file of millions of (blank)
// lines is read in time and memory linear in its size. The file may be fed
// as a growing prefix: each call goes on from the line where the last one
// stopped, so no line is scanned twice.
class SectionScanner {
public:
    SectionScanner(std::string_view section, std::string_view key, bool stopAtKey)
        : section_(section), key_(key), stopAtKey_(stopAtKey) {}

    // Scans the lines of file[from the last stop, end); `file` is the same
    // bytes each time, longer or as long. True once the answer is final.
    bool scan(std::string_view file) {
        while (!done_ && pos_ < file.size()) {
            Line line;
            line.begin = pos_;
            std::size_t end = file.find_first_of("\r\n", pos_);
            if (end == std::string_view::npos) end = file.size();
            line.textLen = end - pos_;
            if (end < file.size())
                line.endLen = (file[end] == '\r' && end + 1 < file.size() && file[end + 1] == '\n') ? 2 : 1;
            classify(file.substr(pos_, line.textLen), pos_, line);
            pos_ = end + line.endLen;
            take(line);
        }
        return done_;
    }
    const SectionScan& result() const { return scan_; }

private:
    void take(const Line& line) {
        scan_.lastLineOpen = line.endLen == 0;
        if (line.kind == Kind::Section) {
            if (inside_) {  // the first section of the name has ended
                scan_.sectionEnded = true;
                done_ = true;
            } else if (!scan_.found && sameName(line.name, section_)) {
                scan_.found = true;
                scan_.section = line;
                inside_ = true;
            }
            return;
        }
        if (!inside_ || line.kind != Kind::Key) return;
        scan_.hasLastKey = true;
        scan_.lastKey = line;
        if (!scan_.hasKey && sameName(line.name, key_)) {
            scan_.hasKey = true;
            scan_.key = line;
            done_ = stopAtKey_;
        }
    }

    std::string_view section_;
    std::string_view key_;
    bool stopAtKey_;
    std::size_t pos_ = 0;
    bool inside_ = false;
    bool done_ = false;
    SectionScan scan_;
};

SectionScan scanFor(std::string_view file, std::string_view section, std::string_view key, bool stopAtKey) {
    SectionScanner scanner(section, key, stopAtKey);
    scanner.scan(file);
    return scanner.result();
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

// The lines of `bytes` that are surely whole: up to the last LF, or a CR
// with a byte after it (a CR at the very end may be the first half of CR LF).
std::string_view wholeLines(std::string_view bytes) {
    std::size_t end = bytes.size();
    while (end > 0 && (bytes[end - 1] != '\n' && (bytes[end - 1] != '\r' || end == bytes.size()))) --end;
    return bytes.substr(0, end);
}

// A settings file read only as far as one key needs: a file can be made to
// hold hundreds of megabytes after its few keys, and reading all of them at
// every start and exit costs seconds and their size in memory. The pieces
// grow (64 KiB, then doubling), and each line is scanned once.
class KeyLookup {
public:
    // Throws EInOutError when the file cannot be opened or read.
    KeyLookup(const std::string& file, std::string_view section, std::string_view key)
        : in_(file), scanner_(section, key, true) {
        // Room for the whole file at once, so that growing never copies what
        // was read: only the pages read into are ever touched. Without the
        // room (a huge sparse file), the block grows as it is read.
        try {
            buf_.resize(in_.sizeAtOpen() + 1);
        } catch (const std::bad_alloc&) {
        }
        for (std::size_t want = kFirstPiece;; want = used_) {
            readMore(want);
            if (scanner_.scan(whole_ ? bytes() : wholeLines(bytes())) || whole_) return;
        }
    }

    const SectionScan& scan() const { return scanner_.result(); }
    std::string_view bytes() const { return {buf_.data(), used_}; }

    // On to the end, for a write that changes the file.
    void readAll() {
        while (!whole_) readMore(std::max(used_, kFirstPiece));
    }

private:
    static constexpr std::size_t kFirstPiece = 64 * 1024;

    // Reads up to n bytes more: what room is left in the block, else n in
    // a grown block.
    void readMore(std::size_t n) {
        if (buf_.size() == used_)
            buf_.resize(used_ + n);
        else
            n = std::min(n, buf_.size() - used_);
        std::size_t got = 0;
        while (got < n) {
            const std::size_t more = in_.read(buf_.data() + used_ + got, n - got);
            if (more == 0) {
                whole_ = true;
                break;
            }
            got += more;
        }
        used_ += got;
    }

    LockedReadFile in_;
    ByteBuffer buf_;
    std::size_t used_ = 0;
    bool whole_ = false;
    SectionScanner scanner_;
};

std::string withValue(std::string_view content, const std::string& section, const std::string& key,
                      const std::string& stored) {
    const SectionScan scan = scanFor(content, section, key, false);
    const std::string keyLine = key + "=" + stored;

    if (!scan.found) {
        std::string out(content);
        if (scan.lastLineOpen) out += "\r\n";
        out += "[" + section + "]\r\n" + keyLine + "\r\n";
        return out;
    }

    if (scan.hasKey) {
        // Keeps everything up to "=" (the key's own spelling) and the line end.
        const Line& line = scan.key;
        std::string out(content.substr(0, line.valueAt));
        out += stored;
        out.append(content.substr(line.begin + line.textLen));
        return out;
    }

    // After the section's last key, so that blank lines before the next
    // section stay where they are; right after the section line when it
    // holds no key yet.
    const Line& after = scan.hasLastKey ? scan.lastKey : scan.section;
    const std::size_t cut = after.begin + after.textLen + after.endLen;
    std::string out(content.substr(0, cut));
    if (after.endLen == 0) out += "\r\n";
    out += keyLine + "\r\n";
    out.append(content.substr(cut));
    return out;
}

}  // namespace

std::string readString(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& def) {
    try {
        const KeyLookup lookup(file, section, key);
        if (!lookup.scan().hasKey) return def;
        return valueFromRaw(rawValue(lookup.bytes(), lookup.scan().key));
    } catch (...) {
        return def;
    }
}

void writeString(const std::string& file, const std::string& section, const std::string& key,
                 const std::string& value) {
    try {
        const std::string stored = valueToStore(value);
        std::string updated;
        try {
            // Read under the read lock, released before the write takes its
            // own: the two would conflict.
            KeyLookup lookup(file, section, key);
            // The key holds these very bytes: the file would get the bytes it
            // has, so it is left as it is (no rewrite, no sync, same times).
            if (lookup.scan().hasKey && rawValue(lookup.bytes(), lookup.scan().key) == stored) return;
            lookup.readAll();
            updated = withValue(lookup.bytes(), section, key, stored);
        } catch (const EInOutError& e) {
            // A file that exists but cannot be read is an error: writing
            // without its content would throw away everything else in it.
            if (e.code() != kIoFileNotFound || fileExists(file)) throw;
            updated = withValue({}, section, key, stored);
        }
        writeWholeFile(file, updated);
    } catch (const EInOutError&) {
        throw std::runtime_error(file + " に書き込めません");
    }
}

}  // namespace rq::profile
