/*
 * Runs the file layer against real files in a scratch folder and compares both the returned values
 * and the bytes left on disk. Paths go in through dir.Engine with backslashes and are checked
 * through dir with the disk's own names, so path translation is tested along with each call.
 * Writers live in an inner block, because the FileAccess must be destroyed before its file is read
 * back. In the watch tests PollChanges hands out a buffer with a byte count, and ReadFileChange
 * then walks that buffer record by record.
 */
#include "base/files/FileAccess.h"
#include "tests/base/files/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace YDFileAccess;
using YDBase::YDString;

TEST(FileAccess, WritingCreatesTheMissingFoldersOfThePath)
{
    TestFolder dir;
    {
        // Nothing here makes a or a\b beforehand, so opening for writing has to create both before
        // it can create the file.
        FileAccess file(dir.Engine("a\\b\\c.txt"), kGenericWrite, kCreateAlways, -1);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(file.Write("hello", 1, 5), 5u);
    }
    EXPECT_EQ(dir.ReadBytes("a/b/c.txt"), "hello");
}

TEST(FileAccess, ReadsSeeksAndTruncates)
{
    TestFolder dir;
    {
        FileAccess file(dir.Engine("data.bin"), kGenericWrite, kCreateAlways, -1);
        // The result counts bytes, not elements: 5 elements of 2 bytes give 10, where fwrite would
        // answer 5.
        EXPECT_EQ(file.Write("0123456789", 2, 5), 10u);
        EXPECT_EQ(file.Tell(), 10);
        EXPECT_EQ(file.Seek(kSeekBegin, 4), 4);
        // The cut falls at the current position, so the seek to 4 must come first; "0123" is what
        // stays.
        EXPECT_EQ(file.SetEndOfFile(), 1);
        EXPECT_EQ(file.GetSize(), 4);
        // Sizes past 4 GiB come back exact (a sparse file: nothing is written).
        const int64_t beyond = (int64_t(1) << 32) + 3;
        // A seek may go past the end, and SetEndOfFile then grows the file to that point. The
        // target is 4294967299, which would come back as 3 if a size were squeezed into 32 bits.
        EXPECT_EQ(file.Seek(kSeekBegin, beyond), beyond);
        EXPECT_EQ(file.SetEndOfFile(), 1);
        EXPECT_EQ(file.GetSize(), beyond);
        // Shrinks the file to "0123" again, which the reads below depend on.
        EXPECT_EQ(file.Seek(kSeekBegin, 4), 4);
        EXPECT_EQ(file.SetEndOfFile(), 1);
        EXPECT_TRUE(file.Flush());
    }
    // The file was created as data.bin, so kOpenExisting succeeds only if the name is matched
    // without regard to case.
    FileAccess file(dir.Engine("DATA.BIN"), kGenericRead, kOpenExisting, kHintRandom);
    ASSERT_TRUE(file.IsOpen());
    char buffer[8] = {};
    // Seek answers with the absolute position: 2 back from the end of 4 bytes is 2, leaving "23"
    // to read.
    EXPECT_EQ(file.Seek(kSeekEnd, -2), 2);
    EXPECT_EQ(file.Read(buffer, 1, 8), 2u); // the end of the file gives a short count
    EXPECT_EQ(std::string(buffer, 2), "23");
    EXPECT_EQ(file.Write("x", 1, 1), 0u);  // opened for reading
    // SIZE_MAX times 2 would wrap around, so the product has to be checked before the 8-byte
    // buffer is touched.
    EXPECT_EQ(file.Read(buffer, SIZE_MAX, 2), 0u); // a size that overflows is refused
}

TEST(FileAccess, ByteOrderMarkOnlyAtTheStart)
{
    TestFolder dir;
    {
        FileAccess file(dir.Engine("text.txt"), kGenericWrite, kCreateAlways, -1);
        EXPECT_TRUE(file.WriteByteOrderMark());
        // The text has 3 UTF-16 units, so 99 is cut to 3 and the result is 6 bytes, without the 2
        // of the mark.
        EXPECT_EQ(file.WriteText(YDString(u"A\u00e9\u4e2d"), 99), 6u); // at most the text's length
    }
    // Two bytes of mark and three little-endian units make 8. The length is given because the
    // bytes contain zeros, and the literal is split because the A would otherwise be read as
    // another hex digit of \xFE.
    EXPECT_EQ(dir.ReadBytes("text.txt"), std::string("\xFF\xFE" "A\0\xE9\0\x2D\x4E", 8));
    {
        FileAccess file(dir.Engine("late.txt"), kGenericWrite, kCreateAlways, -1);
        EXPECT_EQ(file.Write("x", 1, 1), 1u);
        // One byte is already written, so the mark would land in the middle of the data; the
        // refusal must leave the file as it was.
        EXPECT_FALSE(file.WriteByteOrderMark());
    }
    EXPECT_EQ(dir.ReadBytes("late.txt"), "x");
}

TEST(FileAccess, NothingOpenGivesTheNothingDoneValues)
{
    TestFolder dir;
    // There are two ways to end up with nothing open, an empty path and a file that does not
    // exist, and both must answer alike.
    FileAccess none(YDString(), kGenericRead, kOpenExisting, 0);
    FileAccess missing(dir.Engine("missing.bin"), kGenericRead, kOpenExisting, 0);
    for (FileAccess* f : {&none, &missing})
    {
        char byte = 0;
        EXPECT_FALSE(f->IsOpen());
        EXPECT_EQ(f->Read(&byte, 1, 1), 0u);
        EXPECT_EQ(f->Write(&byte, 1, 1), 0u);
        EXPECT_EQ(f->WriteText(YDString(u"x"), 1), 0u);
        EXPECT_FALSE(f->WriteByteOrderMark());
        // Position and size use -1 for failure because 0 is a valid answer for either, while the
        // transfer calls can simply report 0 bytes.
        EXPECT_EQ(f->Tell(), -1);
        EXPECT_EQ(f->Seek(kSeekBegin, 0), -1);
        EXPECT_EQ(f->GetSize(), -1);
        EXPECT_EQ(f->SetEndOfFile(), -1);
        EXPECT_FALSE(f->Flush());
        EXPECT_FALSE(f->StartWatch(256));
        uint32_t count = 256;
        EXPECT_EQ(f->PollChanges(count), nullptr);
    }
}

TEST(FileAccess, CapitalisedFilesAreFoundByLowerCasedNames)
{
    TestFolder dir;
    dir.Write("Packages/Core/Override/Rock_D.DDS", "dds!");
    // All three folders differ in case from the disk as well as the file, so each component of the
    // path needs the case-blind lookup.
    FileAccess file(dir.Engine("packages\\core\\override\\rock_d.dds"), kGenericRead, kOpenExisting, kHintSequential);
    ASSERT_TRUE(file.IsOpen());
    char buffer[4];
    EXPECT_EQ(file.Read(buffer, 1, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "dds!");
}

TEST(FileAccess, WatchHandsOutChangesInAlternatingBuffers)
{
    TestFolder dir;
    std::filesystem::create_directories(dir / "Watched");
    FileAccess watch(dir.Engine("watched"), kAccessListFolder, kOpenExisting, 0);
    ASSERT_TRUE(watch.IsOpen());
    ASSERT_TRUE(watch.StartWatch(1024));
    uint32_t count = 1024;
    // With no change waiting the poll returns null at once instead of blocking.
    EXPECT_EQ(watch.PollChanges(count), nullptr);

    // Copies every record out, since the change object is reused for each one. The loop also ends
    // on a malformed record, so the final check that offset reached the byte count is what tells a
    // full walk from a broken one.
    auto readAll = [](const uint8_t* records, uint32_t bytes) {
        std::vector<std::pair<FileChangeAction, std::u16string>> out;
        uint32_t offset = 0;
        FileChange change;
        while (ReadFileChange(records, bytes, offset, change))
            out.emplace_back(change.action, std::u16string(change.name.c_str()));
        EXPECT_EQ(offset, bytes);
        return out;
    };

    dir.Write("Watched/New.txt", "1");
    // count is set again before each poll because the call overwrites it with the number of bytes
    // handed out.
    count = 1024;
    const uint8_t* first = watch.PollChanges(count);
    ASSERT_NE(first, nullptr);
    const auto firstChanges = readAll(first, count);
    ASSERT_FALSE(firstChanges.empty());
    // Only the front record is compared, which leaves room for further records from writing the
    // content.
    EXPECT_EQ(firstChanges.front().first, FileChangeAction::Added);
    EXPECT_EQ(firstChanges.front().second, u"New.txt");
    count = 1024;
    EXPECT_EQ(watch.PollChanges(count), nullptr);

    // Both changes happen before a single poll, so the three records must arrive in one batch and
    // in the order they happened.
    std::filesystem::rename(dir / "Watched/New.txt", dir / "Watched/Renamed.txt");
    std::filesystem::remove(dir / "Watched/Renamed.txt");
    count = 1024;
    const uint8_t* second = watch.PollChanges(count);
    ASSERT_NE(second, nullptr);
    // A new batch does not overwrite the one handed out before it. The empty poll in between used
    // up no turn, or this batch would have landed in the first buffer again.
    EXPECT_NE(second, first);
    const std::vector<std::pair<FileChangeAction, std::u16string>> expected = {
        {FileChangeAction::RenamedOldName, u"New.txt"},
        {FileChangeAction::RenamedNewName, u"Renamed.txt"},
        {FileChangeAction::Removed, u"Renamed.txt"},
    };
    EXPECT_EQ(readAll(second, count), expected);

    // The third batch goes back into the first buffer.
    dir.Write("Watched/Third.txt", "3");
    count = 1024;
    EXPECT_EQ(watch.PollChanges(count), first);

    watch.StopWatch();
    dir.Write("Watched/Fourth.txt", "4");
    count = 1024;
    EXPECT_EQ(watch.PollChanges(count), nullptr);
}

TEST(FileAccess, ChangesThatDoNotFitWaitForTheNextPoll)
{
    TestFolder dir;
    std::filesystem::create_directories(dir / "w");
    FileAccess watch(dir.Engine("w"), kAccessListFolder, kOpenExisting, 0);
    // A record is 12 bytes of header plus the name, so "a.txt" needs 12 + 10 = 22 bytes, and two
    // of them cannot share 32.
    ASSERT_TRUE(watch.StartWatch(32)); // room for one short record
    dir.Write("w/a.txt", "");
    dir.Write("w/b.txt", "");
    std::vector<std::u16string> names;
    // The loop normally ends at the first null poll; the limit of 8 keeps a watch that repeats
    // itself from hanging the test.
    for (int i = 0; i < 8; ++i)
    {
        uint32_t count = 32;
        const uint8_t* records = watch.PollChanges(count);
        if (!records)
            break;
        uint32_t offset = 0;
        FileChange change;
        while (ReadFileChange(records, count, offset, change))
            if (change.action == FileChangeAction::Added)
                names.emplace_back(change.name.c_str());
    }
    // Each name appears once and in order, so a record that had to wait is neither lost nor
    // delivered twice.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"a.txt", u"b.txt"}));
}

TEST(FileAccess, ChangeRecordsAreReadWithinTheirBounds)
{
    // One record: next 0, action 2, 4 name bytes "ab".
    const uint8_t record[16] = {0, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 'a', 0, 'b', 0};
    uint32_t offset = 0;
    FileChange change;
    ASSERT_TRUE(ReadFileChange(record, 16, offset, change));
    EXPECT_EQ(change.action, FileChangeAction::Removed);
    EXPECT_EQ(change.name, u"ab");
    EXPECT_EQ(offset, 16u);
    offset = 0;
    // The header fits, but the name ends at 12 + 4 = 16, past the 14 bytes given.
    EXPECT_FALSE(ReadFileChange(record, 14, offset, change)); // the name runs past the bytes
    offset = 0;
    // Eleven bytes cannot hold even the 12-byte header, so its fields must not be read.
    EXPECT_FALSE(ReadFileChange(record, 11, offset, change));
    uint8_t badNext[16];
    std::copy(record, record + 16, badNext);
    badNext[0] = 4; // points into its own name
    offset = 0;
    // The record takes 16 bytes, so a next record at 4 would overlap it and has to be refused.
    EXPECT_FALSE(ReadFileChange(badNext, 16, offset, change));
}

TEST(FileAccess, CreateDirectoryPath)
{
    TestFolder dir;
    EXPECT_FALSE(CreateDirectoryPath(YDString(u".\\"), true));
    EXPECT_TRUE(CreateDirectoryPath(dir.Engine("x\\y\\z\\"), true));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "x/y/z"));
    EXPECT_TRUE(CreateDirectoryPath(dir.Engine("x\\y"), false)); // already there
    EXPECT_TRUE(CreateDirectoryPath(dir.Engine("X\\Y"), true));  // found in any case
    EXPECT_FALSE(CreateDirectoryPath(dir.Engine("q\\r"), false)); // no parents without asking
    // X\Y was answered by the existing x\y; a second folder in the other case would show up here.
    EXPECT_FALSE(std::filesystem::exists(dir / "X"));
}

TEST(FileAccess, DeleteCopyAndRemove)
{
    TestFolder dir;
    dir.Write("Dir/Source.txt", "data");
    EXPECT_TRUE(CopyFile(dir.Engine("dir\\source.txt"), dir.Engine("dir\\copy.txt"), true));
    EXPECT_EQ(dir.ReadBytes("Dir/copy.txt"), "data");
    // With true an existing target makes the copy fail, while false below lets it be replaced.
    EXPECT_FALSE(CopyFile(dir.Engine("dir\\source.txt"), dir.Engine("dir\\copy.txt"), true));
    EXPECT_TRUE(CopyFile(dir.Engine("dir\\source.txt"), dir.Engine("dir\\copy.txt"), false));
    EXPECT_FALSE(RemoveDirectory(dir.Engine("dir"))); // not empty
    EXPECT_TRUE(DeleteFile(dir.Engine("DIR\\SOURCE.TXT")));
    EXPECT_TRUE(DeleteFile(dir.Engine("dir\\copy.txt")));
    EXPECT_FALSE(DeleteFile(dir.Engine("dir\\copy.txt")));
    EXPECT_FALSE(DeleteFile(dir.Engine("dir"))); // a folder is no file
    // This works only now that both files are gone.
    EXPECT_TRUE(RemoveDirectory(dir.Engine("dir")));
}

TEST(FileAccess, WriteFileSafelyReplacesWholeFiles)
{
    TestFolder dir;
    dir.Write("Saves/Options.dat", "old old old");
    ASSERT_TRUE(WriteFileSafely(dir.Engine("saves\\options.dat"), "new", 3));
    EXPECT_EQ(dir.ReadBytes("Saves/Options.dat"), "new");
    // One entry means that no helper file stays behind and that no second file appeared under the
    // lower-cased name. The {} is the end iterator.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "Saves"), {}), 1);
}

TEST(FileAccess, ListingsComeInCaseBlindNameOrder)
{
    TestFolder dir;
    dir.Write("list/b.txt", "12");
    dir.Write("list/A.txt", "1");
    dir.Write("list/a.TXT", "123");
    dir.Write("list/Sub/c.txt", "");
    std::vector<FileListEntry> entries;
    ASSERT_TRUE(ListFolder(dir.Engine("LIST"), entries));
    std::vector<std::u16string> names;
    for (const FileListEntry& e : entries)
        names.emplace_back(e.name.c_str());
    // A.txt and a.TXT are equal when case is ignored, so their sizes decide, 1 before 3. An order
    // by character code would have put Sub ahead of a.TXT.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"A.txt", u"a.TXT", u"b.txt", u"Sub"}));
    EXPECT_EQ(entries[1].size, 3u);
    EXPECT_TRUE(entries[3].isFolder);
    EXPECT_GT(entries[0].lastWriteTime, 1600000000u);
    EXPECT_FALSE(ListFolder(dir.Engine("none"), entries));
}

TEST(FileAccess, ListEntryOrder)
{
    auto entry = [](const char16_t* name, uint64_t size, uint64_t time) {
        FileListEntry e;
        e.name = name;
        e.size = size;
        e.lastWriteTime = time;
        return e;
    };
    // Size and time are larger on the left, which shows that the name outranks both.
    EXPECT_TRUE(FileListEntryLess(entry(u"A.txt", 9, 9), entry(u"b.txt", 1, 1)));
    EXPECT_FALSE(FileListEntryLess(entry(u"b.txt", 1, 1), entry(u"A.txt", 9, 9)));
    EXPECT_TRUE(FileListEntryLess(entry(u"ab", 9, 9), entry(u"abc", 1, 1))); // shorter name first
    // Names equal but for case fall through to the size, compared as a number: 5 is less than 10,
    // and the later time no longer matters.
    EXPECT_TRUE(FileListEntryLess(entry(u"same", 5, 9), entry(u"SAME", 10, 1)));
    EXPECT_TRUE(FileListEntryLess(entry(u"same", 5, 1), entry(u"same", 5, 2)));
    // An entry must not be less than its equal, because std::sort requires a strict ordering.
    EXPECT_FALSE(FileListEntryLess(entry(u"same", 5, 2), entry(u"same", 5, 2)));
}
