// The settings file's profile strings over arbitrary file contents: read a
// key, write a key, then
//  - reading the key back gives the value written (cut to 2047 bytes), or
//    the empty value when the value held CR, LF or NUL;
//  - every line the write did not touch is still there, byte for byte, in
//    its order: at most one old line changed (the key's own line, or an
//    unterminated last line that new lines were appended to);
//  - a file that did not exist is created as "[Section]\r\nKey=Value\r\n"
//    (the value possibly in quotes);
//  - the folder holds nothing but the settings file (no temporary left).
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz_require.h"
#include "platform/profile.h"

namespace fs = std::filesystem;

namespace {

// The scratch folder, removed at exit. The path is never destroyed: a
// static path object would be destroyed before an exit handler registered
// ahead of it runs, and the folder would stay behind.
const fs::path& folder() {
    static const fs::path* const dir = [] {
        std::string pattern =
            (fs::exists("/dev/shm") ? std::string("/dev/shm") : fs::temp_directory_path().string()) +
            "/rowquill-fuzz-profile-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        return new fs::path(pattern);
    }();
    static const bool removedAtExit = std::atexit([] {
        std::error_code ec;
        fs::remove_all(*dir, ec);
    }) == 0;
    (void)removedAtExit;
    return *dir;
}

std::string name(FuzzedDataProvider& in, const char* fixed) {
    if (in.ConsumeBool()) return fixed;
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
    std::string s(in.ConsumeIntegralInRange<std::size_t>(1, 10), 'x');
    for (char& c : s) c = kAlphabet[in.ConsumeIntegralInRange<std::size_t>(0, sizeof kAlphabet - 2)];
    return s;
}

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Lines with their ends; a line ends in CR LF, LF or a lone CR.
std::vector<std::string_view> linesWithEnds(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t end = s.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = s.size();
        else
            end += (s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n') ? 2 : 1;
        out.push_back(s.substr(start, end - start));
        start = end;
    }
    return out;
}

bool containsNoCase(std::string_view hay, std::string_view needle) {
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           }) != hay.end();
}

void checkUntouched(std::string_view before, std::string_view after, const std::string& key) {
    const auto oldLines = linesWithEnds(before);
    const auto newLines = linesWithEnds(after);
    std::size_t head = 0;
    while (head < oldLines.size() && head < newLines.size() && oldLines[head] == newLines[head]) ++head;
    std::size_t tail = 0;
    while (tail < oldLines.size() - head && tail < newLines.size() - head &&
           oldLines[oldLines.size() - 1 - tail] == newLines[newLines.size() - 1 - tail])
        ++tail;
    const std::size_t changed = oldLines.size() - head - tail;
    if (changed > 1) std::fprintf(stderr, "%zu old lines changed, from line %zu\n", changed, head);
    FUZZ_REQUIRE(changed <= 1);
    if (changed == 1) {
        const std::string_view line = oldLines[head];
        const bool keyLine = containsNoCase(line, key);
        const bool extendedLast = head + 1 == oldLines.size() && line.back() != '\n' && line.back() != '\r' &&
                                  head < newLines.size() && newLines[head].starts_with(line);
        if (!keyLine && !extendedLast)
            std::fprintf(stderr, "changed line %zu: [%.*s]\n", head, static_cast<int>(line.size()),
                         line.data());
        FUZZ_REQUIRE(keyLine || extendedLast);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string section = name(in, "TWPsub");
    const std::string key = name(in, "CurFile");
    const bool fileExists = in.ConsumeBool();
    const std::string value = in.ConsumeRandomLengthString(2200);
    const std::string before = in.ConsumeRemainingBytesAsString();

    const fs::path file = folder() / "Inkmere";
    fs::remove(file);
    if (fileExists) std::ofstream(file, std::ios::binary) << before;

    const std::string old = rq::profile::readString(file.string(), section, key, "");
    FUZZ_REQUIRE(old.size() <= 2047);

    bool written = true;  // in a writable folder, the write must succeed
    try {
        rq::profile::writeString(file.string(), section, key, value);
    } catch (...) {
        written = false;
    }
    FUZZ_REQUIRE(written);

    // A value that would add lines to the file is stored empty.
    const bool storable = value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
    const std::string stored = storable ? value : std::string();

    const std::string after = slurp(file);
    if (fileExists)
        checkUntouched(before, after, key);
    else
        // A value with blanks at its ends may be stored in quotes, which
        // reading takes off again.
        FUZZ_REQUIRE(after == "[" + section + "]\r\n" + key + "=" + stored + "\r\n" ||
                     after == "[" + section + "]\r\n" + key + "=\"" + stored + "\"\r\n");

    FUZZ_REQUIRE(rq::profile::readString(file.string(), section, key, "\x01") == stored.substr(0, 2047));

    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder())) ++entries;
    FUZZ_REQUIRE(entries == 1);
    return 0;
}
