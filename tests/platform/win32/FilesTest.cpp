/*
 * Exercises the Win32-style file calls on a disk where names differ by case, through paths turned
 * into UTF-16 by FromUtf8. Each test builds its own scratch folder, so the tests share no files. A
 * handle goes from CreateFile through reads, writes or pointer moves to CloseHandle, while the
 * path calls work without one. The read fault is the one setting that lasts beyond a handle, so
 * the test that sets it also clears it.
 */
#include "platform/win32/FileFaults.h"
#include "platform/win32/Files.h"
#include "platform/win32/WideText.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <utility>

using Win32::FromUtf8;

TEST(Win32Files, FindsMixedCaseFilesByLowerCasedNamesWithBackslashes)
{
    QmTest::ScratchFolder dir;
    dir.Write("Packages/Core/Data/Rock_Diffuse.DDS", "x");
    // Only the part below the scratch folder is lower-cased, so three folders and the file name
    // have to be matched: packages to Packages, core to Core, data to Data, and then the file.
    const std::u16string lower = FromUtf8(dir.Path()) + u"\\packages\\core\\data\\rock_diffuse.dds";
    EXPECT_EQ(Win32::NativePath(lower.c_str()), dir / "Packages/Core/Data/Rock_Diffuse.DDS");
    EXPECT_TRUE(Win32::PathExists(lower.c_str()));

    // A name that exists in no case keeps the resolved folders and its own spelling, so that it
    // can be created there.
    const std::u16string fresh = FromUtf8(dir.Path()) + u"\\packages\\NEW\\file.txt";
    EXPECT_EQ(Win32::NativePath(fresh.c_str()), dir / "Packages/NEW/file.txt");
}

TEST(Win32Files, CaseBlindLookupSeesFilesMadeAfterTheFolderWasCached)
{
    QmTest::ScratchFolder dir;
    dir.Write("Cache/First.txt", "1");
    const std::u16string base = FromUtf8(dir.Path()) + u"/cache/";
    // This lookup has to come before the second file is made, so that the folder has been looked
    // through once. The miss on the next line must not be remembered as a lasting answer.
    ASSERT_TRUE(Win32::PathExists((base + u"first.txt").c_str()));
    EXPECT_FALSE(Win32::PathExists((base + u"second.txt").c_str()));

    dir.Write("Cache/SECOND.txt", "2");
    EXPECT_EQ(Win32::NativePath((base + u"second.txt").c_str()), dir / "Cache/SECOND.txt");

    // A file renamed to another case is found under its new name, not the cached old one.
    std::filesystem::rename(dir / "Cache/First.txt", dir / "Cache/FIRST.TXT");
    // The rename went through std::filesystem, so the lookup has to notice by itself that the
    // spelling First.txt is gone.
    EXPECT_EQ(Win32::NativePath((base + u"first.txt").c_str()), dir / "Cache/FIRST.TXT");
}

TEST(Win32Files, ReadsAndWritesMoveTheWholeCountAndSizesAre64Bit)
{
    QmTest::ScratchFolder dir;
    const std::u16string path = FromUtf8(dir / "big.bin");
    Win32::FileHandle h = Win32::CreateFile(path.c_str(), Win32::kGenericWrite, Win32::kCreateAlways, Win32::AccessHint::None);
    ASSERT_NE(h, Win32::kInvalidFileHandle);
    // Past 4 GiB without writing it: a sparse file whose size must come back exact.
    const int64_t beyond = (int64_t(1) << 32) + 7;
    // The offset is 4294967296 + 7 = 4294967303. Cut to 32 bits it would come back as 7.
    EXPECT_EQ(Win32::SetFilePointer(h, beyond, 0), beyond);
    // Moving the pointer does not change the length; this call sets it to the current position.
    ASSERT_TRUE(Win32::SetEndOfFile(h));
    EXPECT_EQ(Win32::GetFileSize(h), beyond);
    EXPECT_TRUE(Win32::CloseHandle(h));

    std::string payload(1 << 20, 'q');
    // kCreateAlways empties the existing file, so the length past 4 GiB is gone and the later read
    // ends after 1 MiB.
    h = Win32::CreateFile(path.c_str(), Win32::kGenericWrite, Win32::kCreateAlways, Win32::AccessHint::None);
    size_t done = 0;
    EXPECT_TRUE(Win32::WriteFile(h, payload.data(), payload.size(), &done));
    EXPECT_EQ(done, payload.size());
    Win32::CloseHandle(h);

    h = Win32::CreateFile(path.c_str(), Win32::kGenericRead, Win32::kOpenExisting, Win32::AccessHint::Sequential);
    // Ten bytes more than the file holds: 1048586 are asked for and 1048576 arrive, and the read
    // still counts as a success.
    std::string back(payload.size() + 10, '\0');
    EXPECT_TRUE(Win32::ReadFile(h, back.data(), back.size(), &done));
    EXPECT_EQ(done, payload.size()); // a short count at the end of the file
    Win32::CloseHandle(h);
}

TEST(Win32Files, FoldersAreNotOpenedAsFilesAndInvalidArgumentsFail)
{
    QmTest::ScratchFolder dir;
    const std::u16string folder = FromUtf8(dir.Path());
    // A plain POSIX open for reading succeeds on a folder, so CreateFile has to tell folders apart
    // itself.
    EXPECT_EQ(Win32::CreateFile(folder.c_str(), Win32::kGenericRead, Win32::kOpenExisting, Win32::AccessHint::None),
              Win32::kInvalidFileHandle);
    EXPECT_EQ(Win32::CreateFile(u"", Win32::kGenericRead, Win32::kOpenExisting, Win32::AccessHint::None),
              Win32::kInvalidFileHandle);
    // Starting at 5 shows that the failing read itself sets the count to 0.
    size_t done = 5;
    char byte;
    EXPECT_FALSE(Win32::ReadFile(Win32::kInvalidFileHandle, &byte, 1, &done));
    EXPECT_EQ(done, 0u);
    // Failure is -1 because 0 is a valid size and a valid position.
    EXPECT_EQ(Win32::GetFileSize(Win32::kInvalidFileHandle), -1);
    EXPECT_EQ(Win32::SetFilePointer(Win32::kInvalidFileHandle, 0, 0), -1);
}

TEST(Win32Files, ReplaceFileSwapsContentAndLeavesNoTemporaryBehind)
{
    QmTest::ScratchFolder dir;
    dir.Write("Options.ini", "old");
    // The lower-case name must lead to the existing Options.ini. A file made under the new
    // spelling would leave two entries in the folder.
    const std::u16string path = FromUtf8(dir.Path()) + u"/options.ini";
    // 11 is the length of the new text without a terminator.
    ASSERT_TRUE(Win32::ReplaceFile(path.c_str(), "new content", 11));
    EXPECT_EQ(dir.ReadBytes("Options.ini"), "new content");
    int count = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    {
        (void)e;
        ++count;
    }
    EXPECT_EQ(count, 1);
    // The parent folder does not exist and is not made on the way, so the replacement fails.
    EXPECT_FALSE(Win32::ReplaceFile((FromUtf8(dir.Path()) + u"/missing/x.ini").c_str(), "a", 1));
}

// A file named by the read fault reads as on a failing drive: half of each read, then failure;
// the same file opened for writing, and other files, read whole.
TEST(Win32Files, TheReadFaultGivesHalfOfEachReadOfTheFilesItNames)
{
    QmTest::ScratchFolder dir;
    dir.Write("Settings/Profile.dap", std::string(100, 'p'));
    dir.Write("Settings/Other.dap", std::string(100, 'o'));
    // The fault is given as a bare file name in another case, and still has to hit
    // Settings/Profile.dap.
    Win32::SetReadFault("profile.DAP");
    // Returns the count beside the result, since a failed read still reports the bytes it moved.
    // Opening with kOpenExisting keeps the 100 bytes in place even when write access is asked for.
    const auto read = [&](const char* name, uint32_t access) {
        const std::u16string path = FromUtf8(dir / name);
        Win32::FileHandle h = Win32::CreateFile(path.c_str(), access, Win32::kOpenExisting, Win32::AccessHint::None);
        std::string bytes(100, '\0');
        size_t done = 0;
        const bool ok = Win32::ReadFile(h, bytes.data(), bytes.size(), &done);
        Win32::CloseHandle(h);
        return std::make_pair(ok, done);
    };
    EXPECT_EQ(read("Settings/Profile.dap", Win32::kGenericRead), std::make_pair(false, size_t(50)));
    EXPECT_EQ(read("Settings/Other.dap", Win32::kGenericRead), std::make_pair(true, size_t(100)));
    EXPECT_EQ(read("Settings/Profile.dap", Win32::kGenericRead | Win32::kGenericWrite),
              std::make_pair(true, size_t(100)));
    // The fault stays set until it is changed, so it is lifted here and the same file then gives
    // all 100 bytes.
    Win32::SetReadFault("");
    EXPECT_EQ(read("Settings/Profile.dap", Win32::kGenericRead), std::make_pair(true, size_t(100)));
}
