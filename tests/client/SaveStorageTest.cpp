// The save storage: folder, slot and file names, hero folder numbering, the checks a save file
// must pass, writing over a slot (also when a write fails or a link lies in it) and reading the
// written save back.
#include "SaveTestSupport.h"

#include "base/binary/LittleEndian.h"
#include "resources/gff4/GFF4Block.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4StructDefinition.h"

#include <fstream>
#include <optional>

namespace SaveStorageTestLocal
{
using namespace SaveTest;
using YDBase::YDString;

namespace
{
namespace fs = std::filesystem;

// A save file of the given header and version record, for the read checks: a root holding only
// VERS, with the fields that are given.
std::vector<uint8_t> VersionedBytes(std::optional<int32_t> build, std::optional<int32_t> format,
                                    uint32_t platform = GFF4::PlatformPC, bool withVersion = true)
{
    GFF4Document document;
    document.SetPlatform(platform);
    document.SetFileType(YDBase::FourCC("SAVE"), YDBase::FourCC("V1.1"));
    GFF4StructDefinition version(YDBase::FourCC("VERS"));
    // Each optional is looked at twice, here to decide whether the schema has the field and below
    // to give it a value. A field left out of the definition is absent from the file, which is not
    // the same as a field holding 0, and the "no build number" and "no format version" cases
    // depend on that.
    if (build)
        version.AddField(SaveGameGff::kBuildNumberLabel, GFF4::Int32);
    if (format)
        version.AddField(SaveGameGff::kFormatVersionLabel, GFF4::Int32);
    // The root refers to the VERS definition by this index, OR-ed into the field type together
    // with StructFlag, so VERS has to be added before the root is described.
    const int32_t index = document.AddStructDefinition(version);
    GFF4StructDefinition root;
    // Field 1 is there in either case, so the root still has a field when the version record is
    // left out.
    root.AddField(1, GFF4::Int32);
    if (withVersion)
        root.AddField(SaveGameGff::kVersionLabel, GFF4::StructFlag | static_cast<uint32_t>(index));
    document.SetRootStructDefinition(root);
    EXPECT_TRUE(document.ApplySchema());
    // When the version record is left out the root has no such field, yet the setters below still
    // run on what GetStruct returns, and Serialize is expected to succeed all the same.
    GFF4Struct vers = document.GetRootStruct().GetStruct(SaveGameGff::kVersionLabel);
    if (build)
        vers.SetInt32Field(SaveGameGff::kBuildNumberLabel, *build);
    if (format)
        vers.SetInt32Field(SaveGameGff::kFormatVersionLabel, *format);
    std::vector<uint8_t> bytes;
    // EXPECT rather than ASSERT, because the fatal gtest macros return without a value and cannot
    // be used in a function that returns the bytes.
    EXPECT_TRUE(document.Serialize(bytes));
    return bytes;
}

// Missing parent folders are made first, since an ofstream does not create them. Opening truncates
// an existing file, so a shorter content never keeps the tail of a longer one written to the same
// path before. The stream is a temporary that closes at the end of its statement, so the file is
// complete when the function returns. With no bytes it leaves a file of length zero.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A running game's save: module "mod_a", two visited areas, the metadata of "My save #3".
void FillSave(SaveGameGff& storage, const char16_t* module = u"mod_a")
{
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(storage.NewSaveDocument());
    storage.GetModuleStruct().SetStringField(SaveGameGff::kModuleNameLabel, YDString(module));
    // The areas list is generic: its elements carry no struct type of their own until CreateStruct
    // gives them one. The index for that is looked up by the code ARE1, because indices belong to
    // the schema of the particular document.
    GFF4List areas = storage.GetRootStruct().GetGenericList(SaveGameGff::kAreasLabel);
    ASSERT_TRUE(areas.Resize(2));
    const int32_t entryIndex = storage.GetStructIndex(YDBase::FourCC("ARE1"));
    ASSERT_GE(entryIndex, 0);
    // The id serves as both value and position: "den" goes to element 70 - 70 = 0 with 70 in field
    // 23, "road" to element 1 with 71. The increment comes in the last use of the round. The
    // read-back tests look for exactly these two numbers.
    int32_t id = 70;
    for (const char16_t* name : {u"den", u"road"})
    {
        GFF4Struct entry = areas.GetElement(static_cast<uint32_t>(id - 70)).CreateStruct(static_cast<uint32_t>(entryIndex));
        entry.SetStringField(1, YDString(name));
        entry.SetInt32Field(23, id++);
    }
    // The metadata draws on the fixture's hero as it is at this moment, so a test that cares about
    // those fields fills in hero before it calls FillSave.
    storage.BuildMetadata(YDString(u"My save #3"));
}
}

TEST_F(SaveFixture, FolderAndFileNames)
{
    const std::string players = Narrow(SaveGameGff::GetPlayersFolder());
    EXPECT_EQ(players, scratch / "Characters/");
    // The type picks the prefix of the slot folder: 0 gives Slot_, 1 AutoSave_, 2 QuickSave_ and 3
    // PostCampaign_, while type 7 has none and leaves the bare number. The players folder ends in
    // a forward slash and the parts below it are joined with backslashes, so the expected paths
    // mix both.
    const struct
    {
        const char16_t* hero;
        int32_t slot;
        int32_t type;
        const char* folder;
    } slots[] = {
        {u"Alda", 12, 0, "Alda\\Saves\\Slot_12"},      {u"Alda", 1, 2, "Alda\\Saves\\QuickSave_1"},
        {u"Alda", 4, 1, "Alda\\Saves\\AutoSave_4"},    {u"Alda", 1, 3, "Alda\\Saves\\PostCampaign_1"},
        {u"Alda", 7, 7, "Alda\\Saves\\7"},             {u"Hero2", 500, 0, "Hero2\\Saves\\Slot_500"},
    };
    for (const auto& c : slots)
        EXPECT_EQ(Narrow(SaveGameGff::GetSlotFolder(YDString(c.hero), c.slot, c.type)), players + c.folder);
    EXPECT_EQ(Narrow(SaveGameGff::GetSavesFolder(YDString(u"Alda"))), players + "Alda\\Saves");

    // Spaces, punctuation and non-ASCII letters are dropped: "My save #3" becomes "Mysave3". Dots
    // and separators go too, so "a/../../b" turns into the plain name "ab" and cannot lead into
    // another folder. When nothing is left, as with "!!! ...", the name falls back to "savegame".
    const struct
    {
        const char16_t* name;
        const char* file;
    } files[] = {
        {u"My save #3", "Mysave3"}, {u"", "savegame"}, {u"!!! ...", "savegame"}, {u"\u00c9lise", "lise"},
        {u"a/../../b", "ab"},
    };
    for (const auto& c : files)
        EXPECT_EQ(Narrow(SaveGameGff::MakeSaveFileName(YDString(c.name))), c.file);
    // A name of 100 usable letters is cut to exactly the limit, not refused.
    const YDString longName(std::string(100, 'x').c_str());
    EXPECT_EQ(SaveGameGff::MakeSaveFileName(longName).Length(), SaveGameGff::kMaxSaveFileNameLength);

    // Forward slashes become backslashes, "." parts, doubled separators and a trailing separator
    // vanish, and ".." takes the part before it along, so \a\b\..\c ends as \a\c.
    const struct
    {
        const char16_t* path;
        const char16_t* normalised;
    } paths[] = {
        {u"a/b\\c", u"a\\b\\c"},
        {u"\\a\\.\\b\\\\c\\", u"\\a\\b\\c"},
        {u"\\a\\b\\..\\c", u"\\a\\c"},
        {u"\\a\\..\\..\\..\\c", u"\\a\\c"},
    };
    for (const auto& c : paths)
        EXPECT_EQ(Narrow(SaveGameGff::NormalisePath(YDString(c.path))), Narrow(YDString(c.normalised))) << Narrow(YDString(c.path));
}

TEST_F(SaveFixture, HeroFolderNamesAreNumberedPastFoldersInUse)
{
    // Creature names are filtered like save names, but the fallback when no character survives is
    // "Hero".
    const struct
    {
        const char16_t* name;
        const char* expected;
    } names[] = {{u"!!!", "Hero"}, {u"\u00c9lise d'Arc", "lisedArc"}, {u"Alda", "Alda"}};
    for (const auto& c : names)
    {
        hero.creatureName = c.name;
        EXPECT_EQ(Narrow(SaveGameGff::ChooseHeroFolderName()), c.expected);
    }

    // The steps below build on each other's files, so their order matters. An empty Hero folder is
    // still free. With a Saves folder inside it counts as in use and the number 1 is tried; Hero1
    // is taken by its hero.GFF alone, without any Saves folder; and a plain file called Hero2
    // blocks that name as well, which leaves Hero3.
    hero.creatureName = u"Hero";
    fs::create_directories(Players("Hero"));
    EXPECT_EQ(Narrow(SaveGameGff::ChooseHeroFolderName()), "Hero") << "an unused folder is reused";
    fs::create_directories(Players("Hero/Saves"));
    EXPECT_EQ(Narrow(SaveGameGff::ChooseHeroFolderName()), "Hero1");
    scratch.Write("Characters/Hero1/hero.GFF", "x");
    EXPECT_EQ(Narrow(SaveGameGff::ChooseHeroFolderName()), "Hero2");
    scratch.Write("Characters/Hero2", "a file, not a folder");
    EXPECT_EQ(Narrow(SaveGameGff::ChooseHeroFolderName()), "Hero3");

    // Without a creature there is no fallback to "Hero": the result is empty, which callers can
    // tell from a real name.
    hero.hasCreature = false;
    EXPECT_TRUE(SaveGameGff::ChooseHeroFolderName().IsEmpty());

    SaveGameGff storage;
    // The name becomes one part of a path below the players folder, so a parent reference, either
    // separator or a drive colon is refused, and the storage keeps having no name.
    for (const char16_t* unsafe : {u"..", u"a\\b", u"a/b", u"c:"})
    {
        EXPECT_FALSE(storage.SetHeroFolderName(YDString(unsafe)));
        EXPECT_TRUE(storage.GetHeroFolderName().IsEmpty());
    }
    EXPECT_FALSE(storage.HeroFolderExists()) << "no name, no folder";
    // Setting a name touches nothing on disk. HeroFolderExists looks at the disk and stays false
    // until EnsureHeroFolder has made the folder.
    EXPECT_TRUE(storage.SetHeroFolderName(YDString(u"Alda")));
    EXPECT_FALSE(storage.HeroFolderExists()) << "a hero never saved";
    EXPECT_TRUE(storage.EnsureHeroFolder());
    EXPECT_TRUE(storage.HeroFolderExists());
    EXPECT_TRUE(fs::is_directory(Players("Alda")));
}

TEST_F(SaveFixture, ReadChecksRefuseForeignShortAndOldFiles)
{
    // The rows sit on both sides of the limits: build 8183 is accepted and 8182 is not, format 0
    // is accepted and -1 is not. Each refused row otherwise keeps to values that pass, so that one
    // property alone accounts for the refusal.
    const struct
    {
        const char* what;
        // The damaged rows start from a file that would be accepted and spoil a few bytes. The
        // header begins with the text "GFF V4.0", so byte 0 breaks the signature, and bytes 5 and
        // 7 are the two version digits: '3' and '2' there make it "GFF V3.2".
        std::vector<uint8_t> bytes;
        bool accepted;
    } cases[] = {
        {"build 8183, format 0", VersionedBytes(8183, 0), true},
        {"build 13263, format 1", VersionedBytes(13263, 1), true},
        {"build 8182", VersionedBytes(8182, 1), false},
        {"no build number", VersionedBytes(std::nullopt, 1), false},
        {"no format version", VersionedBytes(13263, std::nullopt), false},
        {"format -1", VersionedBytes(13263, -1), false},
        {"no version record", VersionedBytes(13263, 1, GFF4::PlatformPC, false), false},
        {"platform X360", VersionedBytes(13263, 1, GFF4::PlatformX360), false},
        {"28 bytes", [] { auto b = VersionedBytes(13263, 1); b.resize(28); return b; }(), false},
        {"not GFF", [] { auto b = VersionedBytes(13263, 1); b[0] = 'X'; return b; }(), false},
        {"GFF V3.2", [] { auto b = VersionedBytes(13263, 1); b[5] = '3'; b[7] = '2'; return b; }(), false},
        {"empty", {}, false},
    };
    const std::string path = Players("Alda/Saves/Slot_1/a.das");
    for (const auto& c : cases)
    {
        WriteFile(path, c.bytes);
        SaveGameGff storage;
        // The name set beforehand shows which way the load went: an accepted file replaces it with
        // "Alda", taken from the path, and a refused one must leave "Kept" standing.
        ASSERT_TRUE(storage.SetHeroFolderName(YDString(u"Kept")));
        EXPECT_EQ(storage.LoadFromFile(Wide(path)), c.accepted) << c.what;
        // A refused file leaves the storage as it was.
        EXPECT_EQ(Narrow(storage.GetHeroFolderName()), c.accepted ? "Alda" : "Kept") << c.what;
        EXPECT_EQ(storage.GetFileBytesLength(), c.accepted ? c.bytes.size() : 0u) << c.what;
    }
    SaveGameGff storage;
    EXPECT_FALSE(storage.LoadFromFile(Wide(Players("missing.das"))));
}

TEST_F(SaveFixture, TheHeroFolderOfALoadedPathIsTakenOnlyBelowPlayers)
{
    const std::vector<uint8_t> bytes = VersionedBytes(13263, 1);
    // Both trees hold a valid save and an Alda.jpg, and the pictures differ in content, so a
    // picture taken from the wrong tree can be recognised.
    WriteFile(Players("Alda/Saves/Slot_3/x.das"), bytes);
    scratch.Write("Characters/Alda/Saves/Slot_3/Alda.jpg", "slot picture");
    WriteFile(scratch / "elsewhere/Alda/x.das", bytes);
    scratch.Write("elsewhere/Alda/Alda.jpg", "foreign picture");

    const struct
    {
        // The second row shows that the comparison with the players folder ignores case and
        // accepts backslashes, while the hero name keeps the spelling of the path. The third row
        // starts with the players folder as text but climbs out of it:
        // Characters/Alda/../../elsewhere is the elsewhere folder beside Characters. The ".."
        // parts must therefore be resolved before the path is compared.
        std::string path;
        const char* hero;
        const char* picture; // where the hero picture lands (the file layer keeps a new name's case)
    } cases[] = {
        {Players("Alda/Saves/Slot_3/x.das"), "Alda", "Alda.jpg"},
        {Players("alda\\saves\\slot_3\\x.das"), "alda", "alda.jpg"},
        {Players("Alda/../../elsewhere/Alda/x.das"), "", nullptr},
        {scratch / "elsewhere/Alda/x.das", "", nullptr},
    };
    for (const auto& c : cases)
    {
        // The round before may have left a picture in either spelling, and where file names are
        // case-sensitive those are two files. Removing a file that does not exist is no error for
        // fs::remove.
        fs::remove(Players("Alda/Alda.jpg"));
        fs::remove(Players("Alda/alda.jpg"));
        SaveGameGff storage;
        ASSERT_TRUE(storage.LoadFromFile(Wide(c.path))) << c.path;
        EXPECT_EQ(Narrow(storage.GetHeroFolderName()), c.hero) << c.path;
        // The path is recorded as it was given, with its ".." parts and even when no hero is taken
        // from it.
        EXPECT_EQ(options.strings["LastPlayedGame"], c.path);
        // The slot's picture becomes the hero picture again; nothing comes from elsewhere.
        std::set<std::string> expected{"Saves"};
        if (c.picture)
            expected.insert(c.picture);
        EXPECT_EQ(Listing("Alda"), expected) << c.path;
        if (c.picture)
        {
            // The listing only proves that a picture of the right name is there; the content
            // proves that it came from the slot.
            EXPECT_EQ(scratch.ReadBytes(std::string("Characters/Alda/") + c.picture), "slot picture");
        }
    }
}

TEST_F(SaveFixture, ASlotLoadsOnlyWhenItsFirstSaveFileHasBytes)
{
    const std::vector<uint8_t> bytes = VersionedBytes(13263, 1);
    SaveGameGff storage;
    EXPECT_FALSE(storage.LoadFromSlot(YDString(u"Alda"), 1, 0)) << "no slot folder";
    fs::create_directories(Players("Alda/Saves/Slot_1"));
    EXPECT_FALSE(storage.LoadFromSlot(YDString(u"Alda"), 1, 0)) << "no save file";
    // Only the first save file of a slot counts. The empty a.das is not passed over in favour of
    // b.das, although b.das would load, so the slot is refused until a.das itself has bytes.
    WriteFile(Players("Alda/Saves/Slot_1/a.das"), {});
    WriteFile(Players("Alda/Saves/Slot_1/b.das"), bytes);
    EXPECT_TRUE(SaveGameGff::FindSaveFile(YDString(u"Alda"), 1, 0).IsEmpty()) << "the first is empty";
    EXPECT_FALSE(storage.LoadFromSlot(YDString(u"Alda"), 1, 0));
    WriteFile(Players("Alda/Saves/Slot_1/a.das"), bytes);
    // The slot is loadable by now, so these two refusals are due to the hero name alone.
    EXPECT_FALSE(storage.LoadFromSlot(YDString(), 1, 0));
    EXPECT_FALSE(storage.LoadFromSlot(YDString(u".."), 1, 0));
    ASSERT_TRUE(storage.LoadFromSlot(YDString(u"Alda"), 1, 0));
    EXPECT_EQ(Narrow(storage.GetHeroFolderName()), "Alda");
    EXPECT_EQ(options.strings["LastPlayedGame"], Narrow(SaveGameGff::GetSlotFolder(YDString(u"Alda"), 1, 0)) + "\\a.das");
}

TEST_F(SaveFixture, AWrittenSaveReadsBackWithItsModuleAreasAndMetadata)
{
    hero.creatureName = u"Alda the Bold";
    hero.areaName = u"The Den";
    hero.secondsPlayed = 3600;
    hero.level = 7;
    hero.race = 2;
    hero.hasStats = true;
    hero.heroClass = 3;
    hero.background = 5;
    hero.hasAbilitySet = true;
    hero.hasModule = true;
    hero.moduleNames = u"core;mod_b";
    hero.moduleName = u"mod_a";
    hero.moduleOverrides = u"x";
    hero.moduleOverride = u"x";
    // The folder is the creature name with its spaces dropped. No SetHeroFolderName call follows
    // in this test, so the storage has to arrive at "AldatheBold" by itself to find this picture
    // and copy it into the slot.
    scratch.Write("Characters/AldatheBold/AldatheBold.jpg", "picture");

    SaveGameGff storage;
    FillSave(storage);
    const GFF4Struct metadata = storage.GetMetadataRoot();
    EXPECT_EQ(Narrow(metadata.ReadStringField(16807, YDString())), "Alda the Bold");
    EXPECT_EQ(Narrow(metadata.ReadStringField(16800, YDString())), "The Den");
    EXPECT_EQ(Narrow(metadata.ReadStringField(16808, YDString())), "My save #3");
    // The module's own name is joined to the list with a semicolon: "core;mod_b" and "mod_a" give
    // "core;mod_b;mod_a". The override "x" is already in its list and is not repeated.
    EXPECT_EQ(Narrow(metadata.ReadStringField(16809, YDString())), "core;mod_b;mod_a");
    EXPECT_EQ(Narrow(metadata.ReadStringField(16810, YDString())), "x");
    EXPECT_EQ(metadata.GetInt32Field(16801, -1), 3600);
    EXPECT_EQ(metadata.GetInt32Field(16803, -1), 3);
    // A value the hero does not supply stays unset instead of being written as 0, so a reader can
    // tell the two apart.
    EXPECT_TRUE(metadata.IsFieldUnset(16804)) << "no gender record";
    storage.SetCheatUsedFlag();

    ASSERT_TRUE(storage.WriteSaveFiles(12, 0, YDString(u"My save #3"), YDString()));
    EXPECT_EQ(Listing("AldatheBold/Saves/Slot_12"),
              (std::set<std::string>{"Mysave3.das", "Mysave3.das.met", "AldatheBold.jpg"}));
    // A finished save leaves no working folder beside the slot.
    EXPECT_EQ(Listing("AldatheBold/Saves"), (std::set<std::string>{"Slot_12"}));
    EXPECT_EQ(options.strings["LastPlayedGame"],
              Narrow(SaveGameGff::GetSlotFolder(YDString(u"AldatheBold"), 12, 0)) + "\\Mysave3.das");
    // A successful write uses the metadata up. The next one needs BuildMetadata again, since
    // WriteSaveFiles refuses to run without it.
    EXPECT_TRUE(storage.GetMetadataRoot().IsEmpty());

    SaveGameGff loaded;
    ASSERT_TRUE(loaded.LoadFromSlot(YDString(u"AldatheBold"), 12, 0));
    // A loaded save passes through two states. After LoadFromSlot the storage holds the raw file
    // bytes, and the module name can be peeked from them. OpenDocument turns the bytes into a
    // document and lets them go, so from then on the peek is empty, the byte length is 0, and the
    // module name is read from the module struct.
    EXPECT_EQ(Narrow(loaded.PeekModuleName()), "mod_a");
    ASSERT_TRUE(loaded.OpenDocument());
    EXPECT_TRUE(loaded.PeekModuleName().IsEmpty());
    EXPECT_EQ(loaded.GetFileBytesLength(), 0u);
    EXPECT_EQ(Narrow(loaded.GetModuleStruct().ReadStringField(SaveGameGff::kModuleNameLabel, YDString())), "mod_a");
    EXPECT_EQ(loaded.FindAreaEntry(YDString(u"road")).GetInt32Field(23, 0), 71);
    EXPECT_EQ(loaded.FindAreaEntry(YDString(u"den")).GetInt32Field(23, 0), 70);
    // Area names are matched with their case, unlike the paths of the players folder.
    EXPECT_TRUE(loaded.FindAreaEntry(YDString(u"Road")).IsEmpty());
    // A hero taken from the save leaves its areas behind; the rest of the document stays.
    {
        // A storage of its own loads the slot afresh, so that dropping the areas leaves the
        // document in loaded alone.
        SaveGameGff imported;
        ASSERT_TRUE(imported.LoadFromSlot(YDString(u"AldatheBold"), 12, 0));
        ASSERT_TRUE(imported.OpenDocument());
        imported.ForgetAreas();
        EXPECT_TRUE(imported.FindAreaEntry(YDString(u"den")).IsEmpty());
        EXPECT_TRUE(imported.FindAreaEntry(YDString(u"road")).IsEmpty());
        EXPECT_EQ(Narrow(imported.GetModuleStruct().ReadStringField(SaveGameGff::kModuleNameLabel, YDString())),
                  "mod_a");
        EXPECT_TRUE(imported.IsDocumentValid());
    }
    // FillSave sets none of these fields. Build and format come from the storage itself and lie
    // within what the read checks accept; the cheat byte is the trace of SetCheatUsedFlag above.
    const GFF4Struct version = loaded.GetVersionStruct();
    EXPECT_EQ(version.GetInt32Field(SaveGameGff::kBuildNumberLabel, 0), 13263);
    EXPECT_EQ(version.GetInt32Field(SaveGameGff::kFormatVersionLabel, 0), 1);
    EXPECT_EQ(version.GetByteField(SaveGameGff::kCheatUsedLabel, 0), 1);
    for (GFF4Struct s : {loaded.GetPlayerStruct(), loaded.GetPartyStruct(), loaded.GetGameStateStruct(),
                         loaded.GetStoryStruct()})
        EXPECT_FALSE(s.IsEmpty());

    std::ifstream met(Players("AldatheBold/Saves/Slot_12/Mysave3.das.met"), std::ios::binary);
    // The sixteen bytes are three parts: "GFF V4.0", the platform "PC" padded with two spaces to
    // four characters, and the file type SVMT, which differs from the SAVE type of the main file.
    std::string header(16, '\0');
    met.read(header.data(), 16);
    EXPECT_EQ(header, std::string("GFF V4.0PC  SVMT", 16));
}

TEST_F(SaveFixture, SavingOverASlotLeavesOnlyTheNewFiles)
{
    scratch.Write("Characters/Alda/Saves/Slot_2/old.das", "old");
    scratch.Write("Characters/Alda/Saves/Slot_2/old.das.met", "old");
    scratch.Write("Characters/Alda/Saves/Slot_2/screen.dds", "old");
    scratch.Write("Characters/Alda/Saves/Slot_2/sub/deeper/file.txt", "old");
    scratch.Write("Characters/outside/keep.txt", "keep");
    // Clearing the slot must remove the link itself and not follow it, or keep.txt outside the
    // slot would be deleted with the old files.
    fs::create_directory_symlink(Players("outside"), Players("Alda/Saves/Slot_2/linked"));
    // What saves killed on their way left in other slots goes with the next save of the hero.
    scratch.Write("Characters/Alda/Saves/~AutoSave_3.new/savegame.das", "half");
    // Slot_5 holds a whole save next to a leftover temporary file. The cleanup must take just the
    // leftover here, whereas the unfinished ~AutoSave_3.new folder goes altogether.
    scratch.Write("Characters/Alda/Saves/Slot_5/savegame.das", "whole");
    scratch.Write("Characters/Alda/Saves/Slot_5/savegame.das.met.tmpAb3dEf", "half");

    SaveGameGff storage;
    FillSave(storage);
    // Without this call the folder would be chosen from the hero's name, as in the AldatheBold
    // test.
    ASSERT_TRUE(storage.SetHeroFolderName(YDString(u"Alda")));
    ASSERT_TRUE(storage.WriteSaveFiles(2, 0, YDString(), YDString()));
    EXPECT_EQ(Listing("Alda/Saves/Slot_2"), (std::set<std::string>{"savegame.das", "savegame.das.met"}));
    EXPECT_EQ(Listing("Alda/Saves"), (std::set<std::string>{"Slot_2", "Slot_5"}));
    EXPECT_EQ(Listing("Alda/Saves/Slot_5"), (std::set<std::string>{"savegame.das"}));
    EXPECT_EQ(scratch.ReadBytes("Characters/outside/keep.txt"), "keep");
}

TEST_F(SaveFixture, AFailedWriteKeepsThePreviousSaveAndTheLastPlayedGame)
{
    SaveGameGff first;
    FillSave(first, u"first_module");
    ASSERT_TRUE(first.SetHeroFolderName(YDString(u"Alda")));
    ASSERT_TRUE(first.WriteSaveFiles(1, 2, YDString(), YDString()));
    const std::string lastPlayed = options.strings["LastPlayedGame"];
    const std::set<std::string> before = Listing("Alda/Saves/QuickSave_1");

    // The faults strike the metadata file, the main file and, with the last pattern, names
    // containing ".das" in either case. Whichever file fails, the slot must come out unchanged, so
    // neither file may replace its predecessor before both are written.
    for (const char* fault : {"*.met", "savegame.das", "*.DAS*"})
    {
        Win32::SetWriteFault(fault);
        SaveGameGff second;
        FillSave(second, u"second_module");
        ASSERT_TRUE(second.SetHeroFolderName(YDString(u"Alda")));
        EXPECT_FALSE(second.WriteSaveFiles(1, 2, YDString(), YDString())) << fault;
        Win32::SetWriteFault("");

        EXPECT_EQ(Listing("Alda/Saves/QuickSave_1"), before) << fault;
        EXPECT_EQ(Listing("Alda/Saves"), (std::set<std::string>{"QuickSave_1"})) << fault;
        EXPECT_EQ(options.strings["LastPlayedGame"], lastPlayed) << fault;
        SaveGameGff loaded;
        ASSERT_TRUE(loaded.LoadFromSlot(YDString(u"Alda"), 1, 2)) << fault;
        // The two module names tell whose save lies in the slot. An unchanged listing would not,
        // because both saves use the same file names.
        EXPECT_EQ(Narrow(loaded.PeekModuleName()), "first_module") << fault;
    }
}

TEST_F(SaveFixture, ASaveNeedsBothDocuments)
{
    SaveGameGff storage;
    ASSERT_TRUE(storage.SetHeroFolderName(YDString(u"Alda")));
    EXPECT_FALSE(storage.WriteSaveFiles(1, 0, YDString(), YDString()));
    ASSERT_TRUE(storage.NewSaveDocument());
    // The name is set again after NewSaveDocument, so the refusal below is due to the missing
    // metadata and not to the hero folder.
    ASSERT_TRUE(storage.SetHeroFolderName(YDString(u"Alda")));
    EXPECT_FALSE(storage.WriteSaveFiles(1, 0, YDString(), YDString())) << "no metadata";
    // Both refusals come before anything is created on disk, even the hero folder.
    EXPECT_FALSE(fs::exists(Players("Alda")));
}

TEST_F(SaveFixture, TheExternalCopyMustBeASaveFileAmongTheSaves)
{
    const struct
    {
        // The target has to end in .das and, once its ".." parts are resolved, lie below the
        // players folder. Directly in the hero folder is enough; it need not be in Saves.
        std::string path;
        const char* written; // below the scratch folder, or null when refused
    } cases[] = {
        {Players("Alda/copy.das"), "Characters/Alda/copy.das"},
        {Players("Alda/copy.txt"), nullptr},
        {Players("Alda/../../escaped.das"), nullptr},
        {scratch / "elsewhere.das", nullptr},
    };
    for (const auto& c : cases)
    {
        SaveGameGff storage;
        FillSave(storage);
        ASSERT_TRUE(storage.SetHeroFolderName(YDString(u"Alda")));
        // The result speaks for the slot alone: a refused copy does not turn a written save into a
        // failure.
        EXPECT_TRUE(storage.WriteSaveFiles(1, 0, YDString(), Wide(c.path))) << "the save stands: " << c.path;
        if (c.written)
            EXPECT_EQ(scratch.ReadBytes(c.written), scratch.ReadBytes("Characters/Alda/Saves/Slot_1/savegame.das"));
        else
            EXPECT_FALSE(fs::exists(c.path)) << c.path;
    }
}

TEST_F(SaveFixture, AFormatZeroSaveOpensByStructCodes)
{
    // An old save: its own schema, struct indices unlike today's, areas as a list of structs.
    GFF4Document document;
    document.SetFileType(YDBase::FourCC("SAVE"), YDBase::FourCC("V1.0"));
    // No field uses SVR1. As the first definition added it takes index 1 and pushes the later ones
    // back.
    document.AddStructDefinition(GFF4StructDefinition(YDBase::FourCC("SVR1")));
    GFF4StructDefinition area(YDBase::FourCC("ARE1"));
    area.AddField(1, GFF4::String);
    area.AddField(23, GFF4::UInt32);
    // Here the element type is part of the list's field type, so the elements are structs as soon
    // as the list is resized. FillSave, with its generic list, has to create each one.
    const int32_t areaIndex = document.AddStructDefinition(area);
    GFF4StructDefinition module(YDBase::FourCC("MODU"));
    module.AddField(SaveGameGff::kModuleNameLabel, GFF4::String);
    const int32_t moduleIndex = document.AddStructDefinition(module);
    GFF4StructDefinition version(YDBase::FourCC("VERS"));
    version.AddField(SaveGameGff::kBuildNumberLabel, GFF4::Int32);
    version.AddField(SaveGameGff::kFormatVersionLabel, GFF4::Int32);
    const int32_t versionIndex = document.AddStructDefinition(version);
    GFF4StructDefinition root;
    root.AddField(SaveGameGff::kModuleLabel, GFF4::StructFlag | static_cast<uint32_t>(moduleIndex));
    root.AddField(SaveGameGff::kAreasLabel, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(areaIndex));
    root.AddField(SaveGameGff::kVersionLabel, GFF4::StructFlag | static_cast<uint32_t>(versionIndex));
    document.SetRootStructDefinition(root);
    ASSERT_TRUE(document.ApplySchema());
    GFF4Struct top = document.GetRootStruct();
    top.GetStruct(SaveGameGff::kModuleLabel).SetStringField(SaveGameGff::kModuleNameLabel, YDString(u"old_module"));
    GFF4List areas = top.GetList(SaveGameGff::kAreasLabel);
    ASSERT_TRUE(areas.Resize(1));
    areas.GetStructElement(0).SetStringField(1, YDString(u"den"));
    areas.GetStructElement(0).SetUInt32Field(23, 9);
    // Build 9000 with format 0 passes the read checks and still marks the save as one of the old
    // form.
    top.GetStruct(SaveGameGff::kVersionLabel).SetInt32Field(SaveGameGff::kBuildNumberLabel, 9000);
    top.GetStruct(SaveGameGff::kVersionLabel).SetInt32Field(SaveGameGff::kFormatVersionLabel, 0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(document.Serialize(bytes));
    WriteFile(Players("Old/Saves/Slot_1/old.das"), bytes);

    SaveGameGff storage;
    ASSERT_TRUE(storage.LoadFromSlot(YDString(u"Old"), 1, 0));
    EXPECT_EQ(Narrow(storage.PeekModuleName()), "old_module");
    ASSERT_TRUE(storage.OpenDocument());
    // The index must come from this document's own schema. FindAreaEntry depends on the same
    // tolerance: it has to find "den" in a list of structs as well as in the generic list of newer
    // saves.
    EXPECT_EQ(storage.GetStructIndex(YDBase::FourCC("ARE1")), areaIndex);
    EXPECT_EQ(storage.GetStructIndex(YDBase::FourCC("SVR1")), 1);
    EXPECT_EQ(storage.FindAreaEntry(YDString(u"den")).GetUInt32Field(23, 0), 9u);

    // Today's saves are brought into the current schema instead.
    SaveGameGff current;
    FillSave(current);
    ASSERT_TRUE(current.SetHeroFolderName(YDString(u"New")));
    ASSERT_TRUE(current.WriteSaveFiles(1, 0, YDString(), YDString()));
    SaveGameGff reopened;
    ASSERT_TRUE(reopened.LoadFromSlot(YDString(u"New"), 1, 0));
    ASSERT_TRUE(reopened.OpenDocument());
    EXPECT_EQ(reopened.GetStructIndex(YDBase::FourCC("ARE1")), current.GetStructIndex(YDBase::FourCC("ARE1")));
    EXPECT_EQ(reopened.FindAreaEntry(YDString(u"road")).GetInt32Field(23, 0), 71);
}

TEST_F(SaveFixture, TheAddInListReadsBothFormsInTheChosenLanguage)
{
    SaveGameGff storage;
    FillSave(storage);
    GFF4List addIns = storage.GetRootStruct().GetList(SaveGameGff::kAddInsLabel);
    ASSERT_TRUE(addIns.Resize(2));
    // Field 16420 is the id and the titles follow from 16421 on, one per language, with German in
    // 16424. The second add-in gets no German title, which sets up the fallback below.
    addIns.GetStructElement(0).SetStringField(16420, YDString(u"dlc_one"));
    addIns.GetStructElement(0).SetStringField(16421, YDString(u"One"));
    addIns.GetStructElement(0).SetStringField(16424, YDString(u"Eins"));
    addIns.GetStructElement(1).SetStringField(16420, YDString(u"dlc_two"));
    addIns.GetStructElement(1).SetStringField(16421, YDString(u"Two"));
    ASSERT_TRUE(storage.SetHeroFolderName(YDString(u"Alda")));
    ASSERT_TRUE(storage.WriteSaveFiles(1, 0, YDString(), YDString()));

    SaveGameGff loaded;
    // The storage is never opened here: ReadAddInList works from the loaded bytes and can be
    // repeated for each locale.
    ASSERT_TRUE(loaded.LoadFromSlot(YDString(u"Alda"), 1, 0));
    // Locales are matched without regard to case, and an unknown one such as "xx" reads the title
    // in 16421. A known language without a title shows the id instead, so under "DE-DE" the second
    // add-in is "dlc_two" and not "Two".
    const struct
    {
        const char* locale;
        const char* names;
    } cases[] = {{"DE-DE", "dlc_one=Eins dlc_two=dlc_two "}, {"en-us", "dlc_one=One dlc_two=Two "},
                 {"xx", "dlc_one=One dlc_two=Two "}};
    for (const auto& c : cases)
    {
        options.strings["Locale"] = c.locale;
        YDBase::YDDynArray<SavedAddIn> out;
        ASSERT_TRUE(loaded.ReadAddInList(out));
        std::string names;
        for (int32_t i = 0; i < out.Size(); ++i)
            names += Narrow(out[i].id) + "=" + Narrow(out[i].name) + " ";
        EXPECT_EQ(names, c.names) << c.locale;
    }

    // Older saves: a plain list of strings.
    GFF4Document old;
    old.SetFileType(YDBase::FourCC("SAVE"), YDBase::FourCC("V1.0"));
    GFF4StructDefinition version(YDBase::FourCC("VERS"));
    version.AddField(SaveGameGff::kBuildNumberLabel, GFF4::Int32);
    version.AddField(SaveGameGff::kFormatVersionLabel, GFF4::Int32);
    const int32_t versionIndex = old.AddStructDefinition(version);
    GFF4StructDefinition root;
    root.AddField(SaveGameGff::kAddInsLabel, GFF4::ListFlag | GFF4::String);
    root.AddField(SaveGameGff::kVersionLabel, GFF4::StructFlag | static_cast<uint32_t>(versionIndex));
    old.SetRootStructDefinition(root);
    ASSERT_TRUE(old.ApplySchema());
    const GFF4Struct top = old.GetRootStruct();
    top.GetStruct(SaveGameGff::kVersionLabel).SetInt32Field(SaveGameGff::kBuildNumberLabel, 9000);
    top.GetStruct(SaveGameGff::kVersionLabel).SetInt32Field(SaveGameGff::kFormatVersionLabel, 0);
    auto list = old.CreateBlock(GFF4::ListFlag | GFF4::String, 2);
    // Offsets within the list block are in bytes: the two string references lie at 4 and 8, behind
    // the block's first four bytes.
    int slot = 4;
    for (const char16_t* id : {u"dlc_a", u"dlc_b"})
    {
        const YDString text(id);
        // The terminating zero is part of the stored string and of its count: "dlc_a" makes 6
        // units, and at two bytes each 12 bytes.
        std::vector<char16_t> units(text.begin(), text.end());
        units.push_back(0);
        list->SetChildBlock(static_cast<uint32_t>(slot), old.CreateBlock(GFF4::String, static_cast<uint32_t>(units.size()),
                                                                         units.data(), units.size() * 2));
        slot += 4;
    }
    // The list is hung into the root's own block, at the root's offset plus the offset the schema
    // gave the field. The move hands the list over, so its strings have to be in place before this
    // line.
    top.GetBlock()->SetChildBlock(top.GetOffset() + top.FindField(SaveGameGff::kAddInsLabel)->offset, std::move(list));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(old.Serialize(bytes));
    WriteFile(Players("Old/a.das"), bytes);
    SaveGameGff reader;
    ASSERT_TRUE(reader.LoadFromFile(Wide(Players("Old/a.das"))));
    YDBase::YDDynArray<SavedAddIn> out;
    ASSERT_TRUE(reader.ReadAddInList(out));
    ASSERT_EQ(out.Size(), 2);
    EXPECT_EQ(Narrow(out[1].id), "dlc_b");
    // A plain string list has no titles, so the id doubles as the name.
    EXPECT_EQ(Narrow(out[1].name), "dlc_b");

    // Without the field, or without GFF V4.0 bytes, there is no list.
    SaveGameGff none;
    EXPECT_FALSE(none.ReadAddInList(out));
    // This file passes the load checks but its root has no add-in field, so the refusal comes from
    // the missing field and not from the load.
    WriteFile(Players("Old/b.das"), VersionedBytes(13263, 1));
    ASSERT_TRUE(none.LoadFromFile(Wide(Players("Old/b.das"))));
    EXPECT_FALSE(none.ReadAddInList(out));
}
}
