/*
 * Applies the ownership rule for symbolic links by resolving names in user code. followLink takes
 * one step along a chain, while checkLinksFollowable walks a whole path; both ask mayFollowLink
 * before reading a link's target.
 */
#include "platform/posix/link_rules.h"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/io_error.h"
#include "platform/path_names.h"

namespace rq {

namespace {

// The rule of link_rules.h for `link`, which lies in `folder`.
bool mayFollowLink(const struct stat& link, const std::string& folder) {
    if (link.st_uid == ::geteuid()) return true;
    struct stat dir {};
    // A folder that cannot be examined counts as refusing the link.
    if (::stat(folder.c_str(), &dir) != 0) return false;
    const bool stickyWorldWritable = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
    return !stickyWorldWritable || dir.st_uid == link.st_uid;
}

}  // namespace

std::optional<std::string> followLink(const std::string& current, const std::string& name) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
    if (!mayFollowLink(st, folderOf(current))) throw EInOutError(kIoAccessDenied, name);
    // Some file systems report size 0 for a link, hence the minimum of 255. The extra byte exposes
    // truncation: size 10 gives a 256-byte buffer, and n == 256 means the target may be cut.
    std::string dest(static_cast<std::size_t>(std::max<off_t>(st.st_size, 255)) + 1, '\0');
    const ssize_t n = ::readlink(current.c_str(), dest.data(), dest.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= dest.size()) return std::nullopt;
    dest.resize(static_cast<std::size_t>(n));
    return dest.front() == '/' ? dest : folderOf(current) + "/" + dest;
}

void checkLinksFollowable(const std::string& path) {
    // Works as a stack: pushing "a/b" stores b, then a, so a is taken first.
    std::vector<std::string> parts;  // still to resolve, the next one last
    auto push = [&parts](std::string_view p) {
        std::vector<std::string> split;
        for (std::size_t at = 0; at <= p.size();) {
            const std::size_t slash = std::min(p.find('/', at), p.size());
            if (slash > at) split.emplace_back(p.substr(at, slash - at));
            at = slash + 1;
        }
        parts.insert(parts.end(), split.rbegin(), split.rend());
    };
    std::string done;  // resolved so far, free of links; "" is the root
    if (path.empty() || path.front() != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        if (!cwd) return;
        done = cwd;
        std::free(cwd);
        if (done == "/") done.clear();
    }
    push(path);
    int links = 0;
    while (!parts.empty()) {
        const std::string part = std::move(parts.back());
        parts.pop_back();
        if (part == ".") continue;
        if (part == "..") {
            // Links in `done` are already replaced by their targets, so cutting the text gives the
            // real parent; at the root it stays "".
            done = done.substr(0, done.find_last_of('/') == std::string::npos ? 0 : done.find_last_of('/'));
            continue;
        }
        const std::string next = done + "/" + part;
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0) return;
        if (!S_ISLNK(st.st_mode)) {
            done = next;
            continue;
        }
        if (!mayFollowLink(st, done.empty() ? "/" : done)) throw EInOutError(kIoAccessDenied, path);
        // Counted over the whole walk, so a loop of links ends here too.
        if (++links > kMaxLinkDepth) return;
        std::string dest(static_cast<std::size_t>(std::max<off_t>(st.st_size, 255)) + 1, '\0');
        const ssize_t n = ::readlink(next.c_str(), dest.data(), dest.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= dest.size()) return;
        dest.resize(static_cast<std::size_t>(n));
        // A relative target continues from `done`, which still names the link's folder; its parts
        // go on top of the stack, ahead of what followed the link.
        if (dest.front() == '/') done.clear();
        push(dest);
    }
}

}  // namespace rq
