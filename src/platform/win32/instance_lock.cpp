// The single-instance guard on Windows: the named mutex, created unowned and
// kept until the process ends, when the system closes it. Creating it and
// asking whether the name already existed is one step, so two copies
// started at the same moment cannot both pass.
#include "platform/instance_lock.h"
#include "platform/win32/win_calls.h"

namespace rq {

InstanceLock::InstanceLock(const std::string& name) {
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, win::widen(name).c_str());
    const DWORD err = ::GetLastError();
    if (mutex == nullptr) {
        // Another user's copy holds the name, or the name cannot be had at
        // all: the copy runs unguarded rather than not at all.
        unguarded_ = true;
        return;
    }
    if (err == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        path_ = name;  // held by another copy
        return;
    }
    handle_ = mutex;
    path_ = name;
}

InstanceLock::~InstanceLock() {
    if (handle_ != nullptr) ::CloseHandle(handle_);
}

}  // namespace rq
