#pragma once
// Which symbolic links the file layer follows: those the kernel's
// protected_symlinks rule would follow, whether or not the system has it
// switched on. A link in a sticky, world-writable folder (such as /tmp) is
// followed only by its owner, or when the folder's owner also owns the link;
// anyone else's link there may have been planted to make us read or replace
// the file it names.
#include <optional>
#include <string>

namespace rq {

// How many links one name may pass through, as the kernel counts them.
inline constexpr int kMaxLinkDepth = 40;

// One step along a chain of links in the last part of a name: where the link
// `current` leads, or nothing when `current` is no link (or cannot be read as
// one). A link the rule would not follow is refused with code 5, reported
// for `name`.
std::optional<std::string> followLink(const std::string& current, const std::string& name);

// Walks `path` part by part as the kernel resolves it and refuses it (code 5)
// when a link met on the way, in a folder part as well as at the end, is one
// the rule would not follow. Stops quietly where a part does not exist or
// cannot be read: opening the file reports that itself.
void checkLinksFollowable(const std::string& path);

}  // namespace rq
