#include <csignal>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/instance_lock.h"
#include "test_platform_support.h"

namespace rq {
namespace {

using testing::modeOf;
using testing::ScratchDir;
using testing::writeFile;

// Restores an environment variable when the test ends.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = std::make_unique<std::string>(v);
    }
    ~EnvGuard() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    void set(const std::string& v) { ::setenv(name_, v.c_str(), 1); }
    void unset() { ::unsetenv(name_); }

private:
    const char* name_;
    std::unique_ptr<std::string> old_;
};

class InstanceLockTest : public ::testing::Test {
public:
    ScratchDir scratch;  // made before TMPDIR points into it
    EnvGuard xdg{"XDG_RUNTIME_DIR"};
    EnvGuard tmpdir{"TMPDIR"};
    std::string uid = std::to_string(::geteuid());

    std::string privateRuntimeDir() {
        const std::string dir = scratch / "run";
        ::mkdir(dir.c_str(), 0700);
        return dir;
    }
    // The folder the fallback uses: <TMPDIR>/rowquill-<uid>[-n]/
    std::string fallback(const std::string& suffix = "") {
        return scratch / ("tmp/rowquill-" + uid + suffix) + "/";
    }
    void useScratchTmp() {
        ::mkdir((scratch / "tmp").c_str(), 0777);
        tmpdir.set(scratch / "tmp");
    }
};

// 1 when a lock of `name` could be taken in a child process, else 0.
int heldInChild(const std::string& name) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        InstanceLock lock(name);
        ::_exit(lock.guarded() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(InstanceLockTest, OneHolderAtATime) {
    xdg.set(privateRuntimeDir());
    {
        InstanceLock first("rq-test");
        ASSERT_TRUE(first.held());
        EXPECT_TRUE(first.guarded());
        EXPECT_EQ(first.path(), scratch / "run/rq-test.lock");
        EXPECT_EQ(modeOf(first.path()), 0600u);

        InstanceLock second("rq-test");  // another open of the file conflicts
        EXPECT_FALSE(second.held());
        EXPECT_EQ(heldInChild("rq-test"), 0);
        EXPECT_EQ(heldInChild("other-name"), 1);
    }
    EXPECT_EQ(heldInChild("rq-test"), 1);
    InstanceLock again("rq-test");
    EXPECT_TRUE(again.guarded());
}

TEST_F(InstanceLockTest, AKilledHolderFreesTheLock) {
    xdg.set(privateRuntimeDir());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        InstanceLock lock("rq-test");
        const char c = lock.guarded() ? 'y' : 'n';
        if (::write(ready[1], &c, 1) != 1) ::_exit(2);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    EXPECT_FALSE(InstanceLock("rq-test").held());
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_TRUE(InstanceLock("rq-test").guarded());
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(InstanceLockTest, AnUnsafeRuntimeFolderIsPassedOver) {
    useScratchTmp();
    const struct {
        const char* name;
        std::function<std::string(InstanceLockTest&)> make;  // value of XDG_RUNTIME_DIR, or "-" to unset
    } cases[] = {
        {"unset", [](InstanceLockTest&) { return std::string("-"); }},
        {"empty", [](InstanceLockTest&) { return std::string(); }},
        {"relative", [](InstanceLockTest&) { return std::string("run"); }},
        {"missing", [](InstanceLockTest& t) { return t.scratch / "nothere"; }},
        {"a file", [](InstanceLockTest& t) {
             writeFile(t.scratch / "afile", "");
             return t.scratch / "afile";
         }},
        {"open to others", [](InstanceLockTest& t) {
             ::mkdir((t.scratch / "open").c_str(), 0700);
             ::chmod((t.scratch / "open").c_str(), 0755);
             return t.scratch / "open";
         }},
    };
    for (const auto& c : cases) {
        const std::string v = c.make(*this);
        if (v == "-") xdg.unset();
        else xdg.set(v);
        EXPECT_EQ(InstanceLock::runtimeFolder(), fallback()) << c.name;
    }
    EXPECT_EQ(modeOf(fallback()), 0700u);
}

TEST_F(InstanceLockTest, AForeignOwnedRuntimeFolderIsPassedOver) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder away needs root";
    useScratchTmp();
    const std::string dir = scratch / "foreign";
    ::mkdir(dir.c_str(), 0700);
    ASSERT_EQ(::chown(dir.c_str(), 54321, 54321), 0);
    xdg.set(dir);
    EXPECT_EQ(InstanceLock::runtimeFolder(), fallback());
}

TEST_F(InstanceLockTest, APlantedFallbackFolderIsNotUsed) {
    useScratchTmp();
    xdg.unset();
    const std::string first = fallback();
    const std::string firstNoSlash = first.substr(0, first.size() - 1);
    const struct {
        const char* name;
        std::function<void()> plant;
        bool needsRoot;
    } cases[] = {
        {"a link to a private folder", [&] {
             ::mkdir((scratch / "elsewhere").c_str(), 0700);
             ::symlink((scratch / "elsewhere").c_str(), firstNoSlash.c_str());
         }, false},
        {"open to others", [&] {
             ::mkdir(firstNoSlash.c_str(), 0700);
             ::chmod(firstNoSlash.c_str(), 0777);
         }, false},
        {"a file", [&] { writeFile(firstNoSlash, ""); }, false},
        {"owned by someone else", [&] {
             ::mkdir(firstNoSlash.c_str(), 0700);
             if (::chown(firstNoSlash.c_str(), 54321, 54321) != 0) ADD_FAILURE() << "chown";
         }, true},
    };
    for (const auto& c : cases) {
        if (c.needsRoot && ::geteuid() != 0) continue;
        std::filesystem::remove_all(firstNoSlash);
        std::filesystem::remove_all(scratch / "elsewhere");
        c.plant();
        EXPECT_EQ(InstanceLock::runtimeFolder(), fallback("-1")) << c.name;
        InstanceLock lock("rq-test");
        EXPECT_TRUE(lock.guarded()) << c.name;
        EXPECT_EQ(lock.path(), fallback("-1") + "rq-test.lock") << c.name;
    }
}

TEST_F(InstanceLockTest, WithNoSafeFolderTheProgramStillRuns) {
    useScratchTmp();
    xdg.unset();
    writeFile(scratch / ("tmp/rowquill-" + uid), "");
    for (int i = 1; i <= 10; ++i) writeFile(scratch / ("tmp/rowquill-" + uid + "-" + std::to_string(i)), "");
    EXPECT_EQ(InstanceLock::runtimeFolder(), "");
    InstanceLock lock("rq-test");
    EXPECT_TRUE(lock.held());
    EXPECT_FALSE(lock.guarded());
}

TEST_F(InstanceLockTest, ASlashInTheNameStaysInTheFolder) {
    xdg.set(privateRuntimeDir());
    InstanceLock lock("../escape");
    EXPECT_EQ(lock.path(), scratch / "run/.._escape.lock");
    EXPECT_TRUE(lock.guarded());
}

}  // namespace
}  // namespace rq
