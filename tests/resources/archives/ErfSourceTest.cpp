// ERF archives: the layout read against hand-checked bytes, the names an archive serves (V2.0 and
// V2.2), archives that are broken in various ways, archives found in folder trees, and an archive
// that goes while one of its entries is still held.
#include "ArchiveTestSupport.h"

#include "resources/archives/ErfFormat.h"

using namespace ArchiveTest;
using QmTest::ErfLayout;
using QmTest::ErfWriterOptions;
using QmTest::PatchU32;
using QmTest::WriteErf;
using YDBase::YDString;
using YDResMan::SourceKindERF;

namespace
{
const std::string kLongName = "abcdefghijklmnopqrstuvwxyz01.gda"; // exactly 32 characters

class ErfSourceTest : public ArchiveTest::ArchiveTest
{
protected:
    // Lists one archive file as an ERF source; true when it was listed.
    bool AddArchive(const std::string& label, const std::vector<uint8_t>& bytes)
    {
        const YDString folder = Folder(label, {{"pack.erf", bytes}});
        return Manager().AddSource(folder + u"pack.erf", SourceKindERF, 10);
    }
};

TEST(ErfFormatTest, ReadsTheBytesOfAHandCheckedArchive)
{
    // "ERF V2.0", one entry "A.txt" of 2 bytes: the table starts at 32, the data at 32 + 72.
    std::vector<uint8_t> bytes(106, 0);
    const char* version = "ERF V2.0";
    for (int i = 0; i < 8; ++i)
        bytes[2 * i] = static_cast<uint8_t>(version[i]);
    bytes[16] = 1;
    const char* name = "A.txt";
    for (int i = 0; i < 5; ++i)
        bytes[32 + 2 * i] = static_cast<uint8_t>(name[i]);
    bytes[96] = 104; // offset
    bytes[100] = 2;  // size
    bytes[104] = 'x';
    bytes[105] = 'y';
    EXPECT_EQ(bytes, WriteErf({{"A.txt", "xy"}}));

    YDResMan::ErfFormat::Header header;
    const char16_t* reason = nullptr;
    ASSERT_TRUE(YDResMan::ErfFormat::ParseHeader(bytes.data(), bytes.size(), header, reason));
    EXPECT_EQ(header.entryCount, 1u);
    EXPECT_EQ(header.headerBytes, 32u);
    YDResMan::ErfFormat::TableEntry entry;
    ASSERT_TRUE(YDResMan::ErfFormat::ParseTableEntry(header, bytes.data() + 32, 72, 0, entry));
    EXPECT_EQ(Narrow(entry.name), "a.txt");
    EXPECT_EQ(entry.offset, 104u);
    EXPECT_EQ(entry.storedSize, 2u);
    EXPECT_EQ(entry.loadedSize, 2u);
}

TEST_F(ErfSourceTest, ServesEveryNameOfBothVersionsWithTheFirstOfARepeatedName)
{
    for (const bool v22 : {false, true})
    {
        SCOPED_TRACE(v22 ? "V2.2" : "V2.0");
        const std::vector<ErfWriterEntry> entries = {
            {"First.GDA", "one"},
            {kLongName, "long name"},
            {"twice.gda", "first copy"},
            {"empty.gda", ""},
            {"twice.gda", "second copy"},
        };
        ErfWriterOptions options;
        options.v22 = v22;
        ASSERT_TRUE(AddArchive(v22 ? "v22" : "v20", WriteErf(entries, options)));

        EXPECT_EQ(Read(u"first.gda"), "one");
        EXPECT_EQ(Read(Wide(kLongName)), "long name");
        EXPECT_EQ(Read(u"twice.gda"), "first copy");
        // An entry of no bytes can never load, so it is not offered at all.
        EXPECT_EQ(Read(u"empty.gda"), "<none>");
        TearDown();
        SetUp();
    }
}

TEST_F(ErfSourceTest, AV22EntryReportsItsLoadedSizeAndOneClaimingMoreThanItStoresIsRefused)
{
    ErfWriterOptions options;
    options.v22 = true;
    ASSERT_TRUE(AddArchive("sizes", WriteErf({{"short.gda", "abcdef", 4}, {"over.gda", "abc", 64}}, options)));

    YDResMan::ResourceHandle handle(Manager().GetResource(u"short.gda", 3, nullptr, false));
    ASSERT_TRUE(handle.WaitUntilLoaded());
    EXPECT_EQ(handle.GetSize(), 4u);
    EXPECT_EQ(Bytes(handle.GetData(), 4), "abcd");
    // Its reader would be told of 64 bytes in a buffer of 3.
    EXPECT_EQ(Read(u"over.gda"), "<none>");
}

TEST_F(ErfSourceTest, BrokenArchivesAreNotListedOrOnlyTheirBadEntryFails)
{
    ErfLayout layout;
    const std::vector<uint8_t> good = WriteErf({{"a.gda", "aa"}, {"b.gda", "bb"}}, {}, &layout);

    struct Case
    {
        const char* label;
        std::vector<uint8_t> bytes;
        bool listed;
        const char* a; // what a.gda reads as when listed
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> bytes = good;
        bytes[14] = '9'; // "ERF V2.9"
        cases.push_back({"version", bytes, false, ""});
    }
    {
        std::vector<uint8_t> bytes = good;
        PatchU32(bytes, layout.countOffset, 0x0FFFFFFF); // a table far larger than the file
        cases.push_back({"count", bytes, false, ""});
    }
    {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + layout.tableOffset + layout.entryBytes + 10);
        cases.push_back({"truncated-table", bytes, false, ""});
    }
    cases.push_back({"short-header", std::vector<uint8_t>(good.begin(), good.begin() + 20), false, ""});
    {
        ErfWriterOptions options;
        options.v22 = true;
        options.flags = 0x20000000;
        cases.push_back({"flags", WriteErf({{"a.gda", "aa"}}, options), false, ""});
    }
    {
        std::vector<uint8_t> bytes = good;
        PatchU32(bytes, layout.OffsetField(0), 0xFFFFFFF0); // past the end, and wrapping in 32 bits
        cases.push_back({"entry-past-end", bytes, true, "<failed>"});
    }
    {
        std::vector<uint8_t> bytes = good;
        PatchU32(bytes, layout.SizeField(0), 1000);
        cases.push_back({"entry-too-long", bytes, true, "<failed>"});
    }

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(AddArchive(c.label, c.bytes), c.listed);
        if (c.listed)
        {
            EXPECT_EQ(Read(u"a.gda"), c.a);
            EXPECT_EQ(Read(u"b.gda"), "bb");
        }
        else
        {
            EXPECT_TRUE(Manager().GetSources().empty());
        }
        TearDown();
        SetUp();
    }
}

TEST_F(ErfSourceTest, FolderTreesListTheirErfFilesAndRegisterTheirRimFiles)
{
    const YDString tree = MapCategory(scratch, "tree", "tree");
    scratch.Write("tree/sub/pack.ERF", AsString(WriteErf({{"inpack.gda", "packed"}})));
    scratch.Write("tree/mod_tree.rim", AsString(WriteErf({{"inmod.gda", "module"}})));
    scratch.Write("tree/loose.gda", "loose");
    ASSERT_TRUE(Manager().AddSource(tree, YDResMan::SourceKindFolderTree, 5));

    EXPECT_EQ(Read(u"inpack.gda"), "packed");
    EXPECT_EQ(Read(u"loose.gda"), "loose");
    // A module archive is only registered: its names appear once it is loaded.
    EXPECT_TRUE(Manager().IsRIMRegistered(u"mod_tree.rim"));
    EXPECT_EQ(Read(u"inmod.gda"), "<none>");

    // A plain folder passes archives over.
    const YDString flat = MapCategory(scratch, "flat", "flat");
    scratch.Write("flat/other.erf", AsString(WriteErf({{"inother.gda", "x"}})));
    scratch.Write("flat/flat.gda", "flat");
    ASSERT_TRUE(Manager().AddSource(flat, YDResMan::SourceKindFolder, 5));
    EXPECT_EQ(Read(u"inother.gda"), "<none>");
}

TEST_F(ErfSourceTest, AnArchiveRemovedWhileAnEntryIsHeldKeepsItUntilReleased)
{
    const YDString folder = Folder("held", {{"pack.erf", WriteErf({{"kept.gda", "kept bytes"}, {"other.gda", "o"}})}});
    const YDString name = folder + u"pack.erf";
    ASSERT_TRUE(Manager().AddSource(name, SourceKindERF, 10));

    YDResMan::ResourceHandle handle(Manager().GetResource(u"kept.gda", 3, nullptr, false));
    ASSERT_TRUE(handle.WaitUntilLoaded());
    ASSERT_TRUE(Manager().RemoveSource(name));

    // Disabled: it answers nothing, but the held entry and its bytes stay.
    EXPECT_EQ(Read(u"other.gda"), "<none>");
    EXPECT_EQ(Read(u"kept.gda"), "<none>");
    Manager().Update(0);
    ASSERT_EQ(Manager().GetSources().size(), 1u);
    EXPECT_EQ(Bytes(handle.GetData(), handle.GetSize()), "kept bytes");

    handle.Release();
    Manager().Update(0);
    EXPECT_TRUE(Manager().GetSources().empty());
}

TEST_F(ErfSourceTest, QueuedReadsAndSynchronousReadsOfOneArchiveEachGetTheirOwnBytes)
{
    std::vector<ErfWriterEntry> entries;
    for (int i = 0; i < 8; ++i)
        entries.push_back({"e" + std::to_string(i) + ".gda", std::string(1000 + i, static_cast<char>('a' + i))});
    const YDString folder = Folder("mixed", {{"pack.erf", WriteErf(entries)}});
    ASSERT_TRUE(Manager().AddSource(folder + u"pack.erf", SourceKindERF, 10));

    ManualFileQueue queue;
    std::vector<YDResMan::ResourceHandle> queued;
    for (int i = 0; i < 8; i += 2)
        queued.emplace_back(Manager().GetResource(Wide("e" + std::to_string(i) + ".gda"), 3, nullptr, false));
    // Synchronous reads run here while the queued ones wait; both kinds share the archive.
    queue.RunNext();
    for (int i = 1; i < 8; i += 2)
    {
        YDResMan::ResourceHandle handle(Manager().GetResource(Wide("e" + std::to_string(i) + ".gda"), 1, nullptr, true));
        ASSERT_EQ(handle.GetState(), YDResMan::Resource::StateLoaded);
        EXPECT_EQ(Bytes(handle.GetData(), handle.GetSize()), entries[i].data);
    }
    queue.RunQueued();
    for (size_t k = 0; k < queued.size(); ++k)
    {
        ASSERT_TRUE(queued[k].WaitUntilLoaded());
        EXPECT_EQ(Bytes(queued[k].GetData(), queued[k].GetSize()), entries[2 * k].data);
    }
}
}
