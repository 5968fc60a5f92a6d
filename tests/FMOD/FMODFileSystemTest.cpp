// The sound kit's file callbacks over the engine's files, on real temporary files: reads, seeks,
// the end of a file, null arguments, a failed seek that must not move the next read, names from
// data that would leave their folder, and two files read from two threads.

#include "FMOD/FMODFileSystem.h"

#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace FMODFileSystemTestLocal
{
using namespace YdrinPrivate;

// Calls the sound kit's open, read, seek and close callbacks directly and compares their result
// codes and bytes. SetUp registers the scratch folder's "sound" directory under the AUDIO_SOUND
// prefix and makes the scratch folder the working folder, so prefixed and relative names both
// resolve to the same files. The tests get their handles through Open, which also checks the
// result code. The working folder belongs to the whole process, so the fixture saves it first and
// puts it back at the end.
class FMODFileSystem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.Write("sound/bank.fsb", "0123456789");
        YDBase::YDString sound;
        sound.AssignNarrow((folder.Path() + "/sound/").c_str());
        YDBase::GetPathCategories()->Add(YDBase::YDString(u"AUDIO_SOUND"), sound);
        m_before = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());
    }
    // Runs before the fixture's members are destroyed, so the process has left the scratch folder
    // by the time that object goes.
    void TearDown() override { std::filesystem::current_path(m_before); }

    // Hands back the handle, which stays null when the callback sets none. The user value is
    // checked only after a successful open, and the size is passed on only when the caller gives a
    // place for it.
    void* Open(const char* name, int32_t expected = 0, uint32_t* size = nullptr)
    {
        uint32_t bytes = 0;
        void* handle = nullptr;
        void* user = nullptr;
        EXPECT_EQ(FMODFileOpen(name, 0, &bytes, &handle, &user), expected) << name;
        if (expected == 0)
        {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(user), kFMODFileUserData);
        }
        if (size)
            *size = bytes;
        return handle;
    }

    QmTest::LogCapture log;
    QmTest::ScratchFolder folder;
    std::filesystem::path m_before;
};

TEST_F(FMODFileSystem, ReadsSeeksAndTheEndOfTheFileAnswerAsTheKitExpects)
{
    uint32_t size = 0;
    void* file = Open("AUDIO_SOUND:bank.fsb", 0, &size);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(size, 10u);
    char buffer[16] = {};
    uint32_t read = 0;
    EXPECT_EQ(FMODFileRead(file, buffer, 4, &read, nullptr), 0);
    EXPECT_EQ(std::string(buffer, read), "0123");
    // Fewer bytes than asked: end of file with what there was.
    EXPECT_EQ(FMODFileRead(file, buffer, 16, &read, nullptr), 22);
    EXPECT_EQ(std::string(buffer, read), "456789");
    EXPECT_EQ(FMODFileRead(file, buffer, 1, &read, nullptr), 22);
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(FMODFileSeek(file, 9, nullptr), 0);
    // The file has 10 bytes, so 9 is the last offset a seek accepts; an offset equal to the size
    // already answers 22.
    EXPECT_EQ(FMODFileSeek(file, 10, nullptr), 22);
    // The failed seek left the record at 9; the read gives byte 9 whatever the file object did.
    EXPECT_EQ(FMODFileRead(file, buffer, 1, &read, nullptr), 0);
    EXPECT_EQ(buffer[0], '9');
    EXPECT_EQ(FMODFileSeek(file, 2, nullptr), 0);
    EXPECT_EQ(FMODFileSeek(file, 4000, nullptr), 22);
    EXPECT_EQ(FMODFileRead(file, buffer, 2, &read, nullptr), 0);
    EXPECT_EQ(std::string(buffer, read), "23");
    // A null count answers 0 without reading.
    EXPECT_EQ(FMODFileRead(file, buffer, 2, nullptr, nullptr), 0);
    // The read of "23" left the position at 4. Had the call with the null count consumed its two
    // bytes, this one would give "67".
    EXPECT_EQ(FMODFileRead(file, buffer, 2, &read, nullptr), 0);
    EXPECT_EQ(std::string(buffer, read), "45");
    EXPECT_EQ(FMODFileClose(file, nullptr), 0);

    EXPECT_EQ(FMODFileRead(nullptr, buffer, 1, &read, nullptr), 37);
    EXPECT_EQ(FMODFileSeek(nullptr, 0, nullptr), 37);
    EXPECT_EQ(FMODFileClose(nullptr, nullptr), 37);
    // A null name answers the same code as a missing file, while a null handle has its own code.
    EXPECT_EQ(FMODFileOpen(nullptr, 0, &size, &file, nullptr), 23);
    Open("AUDIO_SOUND:missing.fsb", 23);
    // Relative names open from the working folder; a ".." that stays inside is fine.
    void* relative = Open("sound/../sound/bank.fsb");
    EXPECT_EQ(FMODFileClose(relative, nullptr), 0);
}

TEST_F(FMODFileSystem, NamesThatLeaveTheirFolderAreRefusedWithOneLineEach)
{
    // Counting folders decides the relative names: "sound/../../bank.fsb" goes one down and two
    // up, so it ends above its start. The rest are rooted names, drive letters, an unknown prefix
    // and a second colon after a valid prefix.
    const char* refused[] = {"../bank.fsb", "sound/../../bank.fsb", "/tmp/bank.fsb", "\\bank.fsb", "c:bank.fsb",
                             "C:\\bank.fsb", "AUDIO_SOUND:../bank.fsb", "AUDIO_SOUND:/bank.fsb", "UNKNOWN:bank.fsb",
                             "AUDIO_SOUND:x:bank.fsb"};
    for (const char* name : refused)
        EXPECT_EQ(Open(name, 23), nullptr) << name;
    const std::vector<std::string> lines = log.Lines("Audio");
    // Equal counts mean that a name refused silently, or reported twice, fails the test.
    EXPECT_EQ(lines.size(), std::size(refused));
    for (const std::string& line : lines)
        EXPECT_EQ(line.rfind("Refused to open ", 0), 0u) << line;
}

TEST_F(FMODFileSystem, TwoFilesReadFromTwoThreadsEachGiveTheirOwnBytes)
{
    std::string a(5000, '\0');
    std::string b(5000, '\0');
    for (size_t i = 0; i < a.size(); ++i)
    {
        // The same offset holds a lower-case letter in one file and an upper-case one in the
        // other, so a byte from the wrong file shows. A chunk of 333 bytes is 12 alphabets and 21
        // letters, so a skipped or repeated chunk shows too.
        a[i] = char('a' + i % 26);
        b[i] = char('A' + i % 26);
    }
    folder.Write("sound/a.fsb", a);
    folder.Write("sound/b.fsb", b);
    void* first = Open("AUDIO_SOUND:a.fsb");
    void* second = Open("AUDIO_SOUND:b.fsb");
    auto reader = [](void* file, const std::string* expected, bool* same) {
        std::string got;
        for (int pass = 0; pass < 20; ++pass)
        {
            got.clear();
            FMODFileSeek(file, 0, nullptr);
            char buffer[333];
            uint32_t read = 0;
            // A short read ends the pass: 5000 bytes are 15 full buffers of 333 and a last one of
            // 5.
            do
            {
                FMODFileRead(file, buffer, sizeof buffer, &read, nullptr);
                got.append(buffer, read);
            } while (read == sizeof buffer);
            *same = *same && got == *expected;
        }
    };
    bool firstSame = true;
    bool secondSame = true;
    std::thread one(reader, first, &a, &firstSame);
    std::thread two(reader, second, &b, &secondSame);
    // Both threads must have ended before their flags are read and their handles closed.
    one.join();
    two.join();
    EXPECT_TRUE(firstSame);
    EXPECT_TRUE(secondSame);
    FMODFileClose(first, nullptr);
    FMODFileClose(second, nullptr);
}
}
