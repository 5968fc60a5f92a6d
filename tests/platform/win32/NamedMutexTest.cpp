/*
 * Checks named mutexes whose lock folder is chosen by the QM_LOCK_DIR variable. A scope object
 * redirects that variable and must exist before the first mutex is created. A handle is then
 * waited on, and lets go by release or by close.
 */
#include "platform/win32/NamedMutex.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace
{
// Points the lock folder at a private folder for the test's lifetime.
class LockFolderScope
{
public:
    explicit LockFolderScope(const std::string& folder)
    {
        // The old value is copied before setenv runs, because setenv may invalidate the text that
        // getenv points to.
        if (const char* old = std::getenv("QM_LOCK_DIR"))
            m_old = old;
        ::setenv("QM_LOCK_DIR", folder.c_str(), 1);
    }
    ~LockFolderScope()
    {
        // An empty m_old means there is no value to put back, so the variable is removed.
        if (m_old.empty())
            ::unsetenv("QM_LOCK_DIR");
        else
            ::setenv("QM_LOCK_DIR", m_old.c_str(), 1);
    }

private:
    std::string m_old;
};
}

TEST(Win32NamedMutex, OneHolderAtATimeAndClosingLetsGo)
{
    QmTest::ScratchFolder dir;
    LockFolderScope scope(dir / "lock");

    // Both handles belong to this one process, so the lock must be held per handle. A lock owned
    // by the process would let the second wait succeed.
    const Win32::MutexHandle first = Win32::CreateNamedMutex(u"quellmoor");
    const Win32::MutexHandle second = Win32::CreateNamedMutex(u"quellmoor");
    ASSERT_NE(first, Win32::kInvalidMutexHandle);
    ASSERT_NE(second, Win32::kInvalidMutexHandle);
    EXPECT_TRUE(Win32::WaitForMutex(first, 0));
    EXPECT_FALSE(Win32::WaitForMutex(second, 0));
    EXPECT_FALSE(Win32::WaitForMutex(second, 20));

    // The first handle still holds the mutex here; closing it without a release must free it for
    // the second.
    EXPECT_TRUE(Win32::CloseMutex(first));
    EXPECT_TRUE(Win32::WaitForMutex(second, 0));
    EXPECT_TRUE(Win32::ReleaseMutex(second));
    EXPECT_TRUE(Win32::CloseMutex(second));

    // Another name is another mutex.
    const Win32::MutexHandle other = Win32::CreateNamedMutex(u"QuellmoorAddInsXML");
    EXPECT_TRUE(Win32::WaitForMutex(other, 0));
    Win32::CloseMutex(other);
}

TEST(Win32NamedMutex, LockFileIsPrivateAndNotInherited)
{
    QmTest::ScratchFolder dir;
    LockFolderScope scope(dir / "lock");
    const Win32::MutexHandle handle = Win32::CreateNamedMutex(u"quellmoor");
    ASSERT_NE(handle, Win32::kInvalidMutexHandle);

    struct stat st;
    ASSERT_EQ(::stat((dir / "lock").c_str(), &st), 0);
    // The test does not make this folder itself, so the mode is the one the mutex code gave it.
    // The mask drops the file type bits.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A program started by the game (the updater) must not inherit the lock.
    EXPECT_TRUE(::fcntl(handle, F_GETFD) & FD_CLOEXEC);
    Win32::CloseMutex(handle);
}

TEST(Win32NamedMutex, RefusesUnsafeFoldersAndNames)
{
    QmTest::ScratchFolder dir;
    const std::string shared = dir / "shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    // The umask narrows the mode given to mkdir, so chmod sets the open permissions exactly.
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    {
        // A folder others may write into would let them hold or swap the lock.
        LockFolderScope scope(shared);
        EXPECT_TRUE(Win32::GetLockFolder().empty());
        EXPECT_EQ(Win32::CreateNamedMutex(u"quellmoor"), Win32::kInvalidMutexHandle);
    }
    // The folder is acceptable from here on, so the refusals below come from the names alone.
    LockFolderScope scope(dir / "lock");
    for (const char16_t* name : {u"", u"../x", u"a/b", u".hidden", u"sp ace"})
        EXPECT_EQ(Win32::CreateNamedMutex(name), Win32::kInvalidMutexHandle);
    EXPECT_EQ(Win32::CreateNamedMutex(nullptr), Win32::kInvalidMutexHandle);
}
