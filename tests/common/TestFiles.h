#pragma once
// The C++ tests' scratch folder and small file helpers (no Qt).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace rq::testing {

// A name as the file system library takes it, from UTF-8 (the program's
// names): on Windows a narrow name would be read in the ANSI code page.
inline std::filesystem::path fsPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8Of(const std::filesystem::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

// A fresh folder under the temporary folder, removed with all it holds.
class ScratchDir {
public:
    ScratchDir() {
#ifdef _WIN32
        static unsigned serial = 0;
        const auto base = std::filesystem::temp_directory_path();
        for (unsigned tries = 0;; ++tries) {
            const auto dir = base / ("rowquill-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                     std::to_string(++serial));
            if (std::filesystem::create_directory(dir)) {
                path_ = utf8Of(dir);
                break;
            }
            if (tries > 1000) throw std::runtime_error("no scratch folder");
        }
#else
        std::string pattern = (std::filesystem::temp_directory_path() / "rowquill-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
#endif
    }
    ~ScratchDir() {
        std::error_code ec;
#ifndef _WIN32
        // Folders made read-only by a test must be writable again to be emptied.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
        }
#endif
        std::filesystem::remove_all(fsPath(path_), ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(fsPath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(fsPath(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in a folder, sorted: shows a temporary file left behind.
inline std::vector<std::string> listFolder(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(fsPath(path)))
        names.push_back(utf8Of(e.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// Every name under a folder with the bytes of each regular file: shows any
// file changed, added or left behind.
inline std::vector<std::pair<std::string, std::string>> folderSnapshot(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(fsPath(path))) {
        const std::string name = utf8Of(e.path().lexically_relative(fsPath(path)));
        if (e.is_symlink())
            out.emplace_back(name, "<link>");
        else if (e.is_regular_file())
            out.emplace_back(name, readFile(utf8Of(e.path())));
        else
            out.emplace_back(name, e.is_directory() ? "<folder>" : "<other>");
    }
    std::sort(out.begin(), out.end());
    return out;
}

#ifndef _WIN32
inline unsigned modeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return ~0u;
    return st.st_mode & 07777;
}
#endif

// Bytes 0..255 in a fixed pseudo-random order, `n` of them.
inline std::string junkBytes(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    unsigned x = seed;
    for (auto& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>((x >> 16) & 0xFF);
    }
    return s;
}

}  // namespace rq::testing
