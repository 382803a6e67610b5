/*
 * Checks that one program instance at a time gets a named lock, and which folder the lock file
 * goes to. The fixture rebuilds the system's folders inside a scratch folder and hands them over
 * as LockPlaces, so the real ones stay untouched. The tests then spoil the runtime folder or the
 * fallback folder and look at which candidate is chosen next. Two answers are told apart
 * throughout: held() says the program may go on, guarded() says a lock file really backs that.
 * Child processes play the other instances, and how they end matters, since their locks end with
 * them.
 */
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/instance_lock.h"
#include "TestFiles.h"

namespace rq {
namespace {

using testing::modeOf;
using testing::ScratchDir;
using testing::writeFile;

// Restores an environment variable when the test ends.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) {
        // Copied at once, because a later setenv or unsetenv may invalidate the pointer getenv
        // returned. A null old_ means the variable was unset, which is not the same as empty.
        if (const char* v = std::getenv(name)) old_ = std::make_unique<std::string>(v);
    }
    ~EnvGuard() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    void set(const std::string& v) { ::setenv(name_, v.c_str(), 1); }
    void unset() { ::unsetenv(name_); }

private:
    // Kept as a bare pointer, so the name must outlive the guard; the fixture passes string
    // literals.
    const char* name_;
    std::unique_ptr<std::string> old_;
};

// The lock's places moved into a scratch folder: <scratch>/run/<uid> plays
// /run/user/<uid> and <scratch>/tmp the temporary folder.
class InstanceLockTest : public ::testing::Test {
public:
    // Declared first: the members below are built from it, and it is destroyed last, after the
    // environment is restored.
    ScratchDir scratch;
    EnvGuard xdg{"XDG_RUNTIME_DIR"};
    EnvGuard tmpdir{"TMPDIR"};
    std::string uid = std::to_string(::geteuid());
    LockPlaces places{scratch / "run", scratch / "tmp"};

    // Makes the two parent folders only. The user's own runtime folder is left out, because its
    // absence is what leads to the fallback; tests that want it call userRuntime().
    InstanceLockTest() {
        ::mkdir((scratch / "run").c_str(), 0755);
        ::mkdir((scratch / "tmp").c_str(), 0777);
    }
    // The user's runtime folder, made private.
    std::string userRuntime() {
        const std::string dir = scratch / ("run/" + uid);
        ::mkdir(dir.c_str(), 0700);
        return dir + "/";
    }
    // The folder the fallback uses: <tmp>/rowquill-<uid>[-n]/
    std::string fallback(const std::string& suffix = "") {
        return scratch / ("tmp/rowquill-" + uid + suffix) + "/";
    }
};

// 1 when a lock of `name` could be taken in a child process, else 0.
int heldInChild(const std::string& name, const LockPlaces& places) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child must leave through _exit. Returning would run the rest of the test a second
        // time and delete the scratch folder under the parent. guarded() is asked because held()
        // is also true when no lock file could be used.
        InstanceLock lock(name, places);
        ::_exit(lock.guarded() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, so a crash passes neither as a taken lock nor as a
    // refused one.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(InstanceLockTest, OneHolderAtATime) {
    const std::string runtime = userRuntime();
    {
        InstanceLock first("rq-test", places);
        ASSERT_TRUE(first.held());
        EXPECT_TRUE(first.guarded());
        EXPECT_EQ(first.path(), runtime + "rq-test.lock");
        EXPECT_EQ(modeOf(first.path()), 0600u);

        InstanceLock second("rq-test", places);  // another open of the file conflicts
        EXPECT_FALSE(second.held());
        EXPECT_EQ(heldInChild("rq-test", places), 0);
        // A different name means a different lock file, so the two do not get in each other's way.
        EXPECT_EQ(heldInChild("other-name", places), 1);
    }
    // The scope above released the first lock, and the child's own lock ended with the child, so
    // the name can be taken twice more.
    EXPECT_EQ(heldInChild("rq-test", places), 1);
    InstanceLock again("rq-test", places);
    EXPECT_TRUE(again.guarded());
}

TEST_F(InstanceLockTest, AKilledHolderFreesTheLock) {
    userRuntime();
    // The pipe orders the two processes: the parent looks at the lock only after the child has
    // reported on it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        InstanceLock lock("rq-test", places);
        const char c = lock.guarded() ? 'y' : 'n';
        if (::write(ready[1], &c, 1) != 1) ::_exit(2);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    EXPECT_FALSE(InstanceLock("rq-test", places).held());
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // kill() only sends the signal. Once waitpid has returned, the child's descriptors are closed
    // and its lock is gone, so this cannot race.
    EXPECT_TRUE(InstanceLock("rq-test", places).guarded());
    ::close(ready[0]);
    ::close(ready[1]);
}

// The place depends on the user alone: no environment variable moves it,
// so copies started from different sessions meet at one lock.
TEST_F(InstanceLockTest, TheEnvironmentDoesNotMoveTheLock) {
    // Private and present, so a lock that followed either variable could settle here, and the path
    // check would show it.
    const std::string other = scratch / "other";
    ::mkdir(other.c_str(), 0700);
    const struct {
        const char* name;
        const char* xdg;     // nullptr: unset
        const char* tmpdir;  // nullptr: unset
    } envs[] = {
        {"nothing set", nullptr, nullptr},
        {"XDG_RUNTIME_DIR elsewhere", "other", nullptr},
        {"TMPDIR elsewhere", nullptr, "other"},
        {"both elsewhere", "other", "other"},
    };
    // The order matters: the first round makes the runtime folder and removes it at its end, so
    // the second round has to use the fallback.
    for (const bool withRuntime : {true, false}) {
        if (withRuntime) userRuntime();
        const std::string expected = withRuntime ? scratch / ("run/" + uid) + "/" : fallback();
        for (const auto& e : envs) {
            if (e.xdg)
                xdg.set(scratch / e.xdg);
            else
                xdg.unset();
            if (e.tmpdir)
                tmpdir.set(scratch / e.tmpdir);
            else
                tmpdir.unset();
            EXPECT_EQ(InstanceLock::runtimeFolder(places), expected)
                << e.name << (withRuntime ? "" : ", no runtime folder");
            InstanceLock lock("rq-test", places);
            EXPECT_EQ(lock.path(), expected + "rq-test.lock") << e.name;
        }
        std::filesystem::remove_all(scratch / ("run/" + uid));
    }
}

TEST_F(InstanceLockTest, AnUnsafeRuntimeFolderIsPassedOver) {
    const std::string runtime = scratch / ("run/" + uid);
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"missing", [] {}},
        {"a file", [&] { writeFile(runtime, ""); }},
        {"open to others",
         [&] {
             ::mkdir(runtime.c_str(), 0700);
             ::chmod(runtime.c_str(), 0755);
         }},
        {"a link to a folder open to others",
         [&] {
             ::mkdir((scratch / "open").c_str(), 0777);
             ::chmod((scratch / "open").c_str(), 0777);
             ::symlink((scratch / "open").c_str(), runtime.c_str());
         }},
    };
    for (const auto& c : cases) {
        // Clears what the previous case made. For a link this removes the link itself, not the
        // folder it leads to.
        std::filesystem::remove_all(runtime);
        c.make();
        EXPECT_EQ(InstanceLock::runtimeFolder(places), fallback()) << c.name;
    }
    EXPECT_EQ(modeOf(fallback()), 0700u);
}

TEST_F(InstanceLockTest, AForeignOwnedRuntimeFolderIsPassedOver) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder away needs root";
    const std::string dir = scratch / ("run/" + uid);
    ::mkdir(dir.c_str(), 0700);
    // The mode stays 0700, so the owner is the one thing wrong with this folder.
    ASSERT_EQ(::chown(dir.c_str(), 54321, 54321), 0);
    EXPECT_EQ(InstanceLock::runtimeFolder(places), fallback());
}

TEST_F(InstanceLockTest, APlantedFallbackFolderIsNotUsed) {
    const std::string first = fallback();
    // The slash has to go before planting: a link or a plain file cannot be created under a name
    // that ends in one.
    const std::string firstNoSlash = first.substr(0, first.size() - 1);
    const struct {
        const char* name;
        std::function<void()> plant;
        bool needsRoot;
    } cases[] = {
        {"a link to a private folder",
         [&] {
             ::mkdir((scratch / "elsewhere").c_str(), 0700);
             ::symlink((scratch / "elsewhere").c_str(), firstNoSlash.c_str());
         },
         false},
        {"open to others",
         [&] {
             ::mkdir(firstNoSlash.c_str(), 0700);
             ::chmod(firstNoSlash.c_str(), 0777);
         },
         false},
        {"a file", [&] { writeFile(firstNoSlash, ""); }, false},
        {"owned by someone else",
         [&] {
             ::mkdir(firstNoSlash.c_str(), 0700);
             if (::chown(firstNoSlash.c_str(), 54321, 54321) != 0) ADD_FAILURE() << "chown";
         },
         true},
    };
    for (const auto& c : cases) {
        if (c.needsRoot && ::geteuid() != 0) continue;
        std::filesystem::remove_all(firstNoSlash);
        std::filesystem::remove_all(scratch / "elsewhere");
        c.plant();
        // A bad candidate is skipped, not repaired: the next name carries the suffix "-1". That
        // folder stays from case to case and is accepted again.
        EXPECT_EQ(InstanceLock::runtimeFolder(places), fallback("-1")) << c.name;
        InstanceLock lock("rq-test", places);
        EXPECT_TRUE(lock.guarded()) << c.name;
        EXPECT_EQ(lock.path(), fallback("-1") + "rq-test.lock") << c.name;
    }
}

TEST_F(InstanceLockTest, WithNoSafeFolderTheProgramStillRuns) {
    writeFile(scratch / ("tmp/rowquill-" + uid), "");
    // Together with the plain name this blocks eleven candidates, the plain one and -1 to -10,
    // each by a file where a folder is needed. The search has to give up there and return an empty
    // name.
    for (int i = 1; i <= 10; ++i) writeFile(scratch / ("tmp/rowquill-" + uid + "-" + std::to_string(i)), "");
    EXPECT_EQ(InstanceLock::runtimeFolder(places), "");
    InstanceLock lock("rq-test", places);
    // held() without guarded(): the program may start, but nothing stops a second copy.
    EXPECT_TRUE(lock.held());
    EXPECT_FALSE(lock.guarded());
}

TEST_F(InstanceLockTest, ASlashInTheNameStaysInTheFolder) {
    const std::string runtime = userRuntime();
    InstanceLock lock("../escape", places);
    // The slash becomes an underscore. The dots can stay, since without a slash after them they no
    // longer lead to the parent folder.
    EXPECT_EQ(lock.path(), runtime + ".._escape.lock");
    EXPECT_TRUE(lock.guarded());
}

}  // namespace
}  // namespace rq
