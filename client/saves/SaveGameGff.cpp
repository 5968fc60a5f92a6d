/*
 * Keeps one save as a GFF4 document and moves it between the PLAYERS folder and memory. A load
 * goes through LoadFromFile, which checks the file and keeps only its raw bytes; PeekModuleName
 * and ReadAddInList read those bytes, until OpenDocument turns them into the document and lets
 * them go. A save starts with NewSaveDocument, has its structs filled through the getters, then
 * needs BuildMetadata before WriteSaveFiles puts both documents on the disk. The hero folder name
 * is shared by both ways: a load takes it from the path, and a save without one chooses it.
 */
#include "client/SaveGameGff.h"

#include "client/saves/SaveParticipants.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/binary/LittleEndian.h"
#include "base/core/CoreServices.h"
#include "base/files/FileAccess.h"
#include "base/files/PathCategories.h"
#include "base/log/Log.h"
#include "resources/gff4/GFF4Block.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/manager/FolderListing.h"

#include <algorithm>

using YDBase::YDString;

namespace
{
// The save's own header words.
constexpr uint32_t kSaveFileType = YDBase::FourCC("SAVE");
constexpr uint32_t kMetadataFileType = YDBase::FourCC("SVMT");
constexpr uint32_t kFileTypeVersion = YDBase::FourCC("V1.1");

// A hero folder name counter that runs this far finds no free name: something is wrong with the
// folder, and the hero gets none rather than a search without end.
constexpr int32_t kMaxHeroNumber = 9999;
// Room for the counter in a numbered hero folder name.
constexpr uint32_t kMaxHeroBaseLength = 64;

// Struct types that saves of format 0 hold and the world systems create structs of; a reopened
// old save publishes their indices by looking them up.
constexpr uint32_t kFormatZeroStructTypes[] = {
    YDBase::FourCC("ARE1"), YDBase::FourCC("SMPL"), YDBase::FourCC("ATTR"), YDBase::FourCC("DPLT"),
    YDBase::FourCC("EBAS"), YDBase::FourCC("ESCR"), YDBase::FourCC("TRGR"), YDBase::FourCC("TRTP"),
    YDBase::FourCC("TRAT"), YDBase::FourCC("TRAR"), YDBase::FourCC("TRAV"), YDBase::FourCC("TRAM"),
    YDBase::FourCC("SVI1"), YDBase::FourCC("SVF1"), YDBase::FourCC("SVS1"), YDBase::FourCC("SVO1"),
    YDBase::FourCC("SVR1"),
};

bool IsAsciiAlnum(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// The limit counts the kept characters, not the ones read: "Zoë 2" becomes "Zo2" and uses three
// places. Text without an ASCII letter or digit gives an empty string, so both callers have a
// fixed name to fall back on.
YDString KeepLettersAndDigits(const YDString& text, uint32_t maxLength)
{
    YDString out;
    for (char16_t c : text)
    {
        if (out.Length() >= maxLength)
            break;
        if (IsAsciiAlnum(c))
            out.push_back(c);
    }
    return out;
}

// The length test comes first because the subtraction would go below zero for a text shorter than
// the suffix.
bool EndsWithNoCase(const YDString& text, const char16_t* suffix)
{
    const YDString tail(suffix);
    return text.Length() >= tail.Length() && text.Mid(text.Length() - tail.Length()).EqualsNoCase(tail);
}

// The folder part of a path, up to its last backslash (not included); empty without one.
YDString FolderOf(const YDString& path)
{
    // "C:\a\b.das" gives "C:\a".
    const int slash = path.ReverseFind(u'\\');
    return slash < 0 ? YDString() : path.Left(static_cast<uint32_t>(slash));
}

// The field entry of a struct view by label, when it is an embedded struct.
GFF4StructView EmbeddedStructView(const GFF4StructView& owner, uint32_t label)
{
    // The field's kind comes from the file, not from this build's schema, so it is tested before
    // the field is viewed as a struct. A missing field and one of another kind both give an empty
    // view, which callers treat as not present.
    if (owner.IsEmpty())
        return {};
    const GFF4FieldRef entry = owner.GetStructDef().FindField(label);
    if (!entry || !GFF4::IsEmbeddedStruct(entry->typeAndFlags))
        return {};
    return owner.GetFieldView(entry);
}

// Whether the file declares a version record that its bytes end before (a save cut short), as
// against one whose record is whole and names a build or format this one cannot read.
bool IsVersionRecordCutOff(const uint8_t* bytes, size_t length)
{
    // Called only after CheckVersion has failed, to choose the message for the log. An unreadable
    // root counts as cut short; a root that simply has no embedded version record does not.
    const GFF4StructView root = GFF4StructView::GetRootStruct(bytes, length);
    if (root.IsEmpty())
        return true;
    const GFF4FieldRef entry = root.GetStructDef().FindField(SaveGameGff::kVersionLabel);
    if (!entry || !GFF4::IsEmbeddedStruct(entry->typeAndFlags))
        return false;
    const GFF4StructView version = root.GetFieldView(entry);
    if (version.IsEmpty())
        return true;
    // The record's offset in the file plus its declared size, summed in 64 bits: a record of 12
    // bytes at offset 100 ends at 112, so a file of 110 bytes is cut off and one of 112 is whole.
    const uint64_t end = static_cast<uint64_t>(version.GetAddress() - bytes) + version.GetStructDef().GetStructSize();
    return end > length;
}

// Writes the whole buffer to a new file and pushes it to the disk: true only when every byte was
// taken and flushed.
bool WriteWholeFile(const YDString& path, const std::vector<uint8_t>& bytes)
{
    YDFileAccess::FileAccess file(path, YDFileAccess::kGenericWrite, YDFileAccess::kCreateAlways,
                                  YDFileAccess::kHintSequential);
    if (!file.IsOpen())
    {
        QM_LOG(Error, u"Save: cannot create %ls", path.c_str());
        return false;
    }
    // An empty buffer skips the call, since data() of an empty vector may be null; the count of 0
    // then matches and the file stands empty.
    const size_t written = bytes.empty() ? 0 : file.Write(bytes.data(), 1, bytes.size());
    if (written != bytes.size())
    {
        QM_LOG(Error, u"Save: %ls took %u of %u bytes", path.c_str(), static_cast<uint32_t>(written),
               static_cast<uint32_t>(bytes.size()));
        return false;
    }
    // The flush is part of success: WriteSaveFiles lets the new folder take the slot's place only
    // after this, so the old save is not given up for bytes that are still in a cache.
    if (!file.Flush())
    {
        QM_LOG(Error, u"Save: %ls could not be flushed", path.c_str());
        return false;
    }
    return true;
}

// An empty name is refused here, so a path that could not be built ends as a logged failure.
bool CreateFolder(const YDString& folder)
{
    if (folder.IsEmpty() || !YDFileAccess::CreateDirectoryPath(folder, true))
    {
        QM_LOG(Error, u"Save: cannot create the folder %ls", folder.c_str());
        return false;
    }
    return true;
}

// Reached by a load that passed its checks and by a save that is in its slot, so the option names
// the file last read or written. A failure to store it is logged and fails neither.
void RememberLastPlayedGame(const YDString& path)
{
    Ydrin::IClientOptions& options = Ydrin::GetOptions();
    options.SetString(u"LastPlayedGame", path);
    // The save itself stands; a resume that finds the record older takes the hero's newest save.
    if (!options.Save())
        QM_LOG(Error, u"Save: the record of the last played game (%ls) could not be written to the options file",
               path.c_str());
}

// A save killed on its way leaves its staging folder ("~<slot>.new") beside the slots and the
// temporary file of a whole-file replacement ("<file>.tmp" and six characters) in a slot folder;
// the next save of the hero clears them, whichever slot they belong to.
void ClearSaveLeftovers(const YDString& savesFolder)
{
    std::vector<YDFileAccess::FileListEntry> items;
    if (!YDFileAccess::FindFiles(savesFolder, YDString(u"*"), items, true))
        return;
    for (const YDFileAccess::FileListEntry& item : items)
    {
        // Links are passed over, so that the clean-up deletes nothing in a folder that lies
        // elsewhere.
        if (!item.isFolder || item.isLink)
            continue;
        const YDString folder = savesFolder + u"\\" + item.name;
        // "~.new" alone has five characters, so the length test asks for at least one character of
        // a slot name between the mark and the ending. Slot folders start with a letter or digit
        // and never match.
        if (item.name.Length() > 5 && item.name[0] == u'~' && EndsWithNoCase(item.name, u".new"))
        {
            if (!YDFileAccess::DeleteFolderTree(folder, true, true, true, true))
                QM_LOG(Warning, u"Save: the leftover folder %ls cannot be removed", folder.c_str());
            continue;
        }
        std::vector<YDFileAccess::FileListEntry> files;
        if (!YDFileAccess::FindFiles(folder, YDString(u"*.tmp??????"), files, true))
            continue;
        for (const YDFileAccess::FileListEntry& file : files)
        {
            // Whatever the wildcard let through, only an ending of exactly ten characters counts,
            // ".tmp" and six more: "a.das.tmpAB12cd" has 15 characters with its last dot at 5, and
            // 15 - 5 = 10.
            const int dot = file.name.ReverseFind(u'.');
            if (file.isFolder || dot < 0 || file.name.Length() - static_cast<uint32_t>(dot) != 10)
                continue;
            if (!YDFileAccess::DeleteFile(folder + u"\\" + file.name))
                QM_LOG(Warning, u"Save: the leftover file %ls\\%ls cannot be removed", folder.c_str(), file.name.c_str());
        }
    }
}

// The external copy of a save must stay a save file among the saves.
bool IsAcceptableCopyPath(const YDString& normalised, const YDString& playersFolder)
{
    // Both paths must come from NormalisePath, so that no ".." is left to lead out again after the
    // prefix has matched. The folder must end in a backslash, or a sibling such as "PLAYERS2"
    // would match as well.
    return !playersFolder.IsEmpty() && normalised.Length() > playersFolder.Length() &&
           normalised.HeadEqualsNoCase(playersFolder, playersFolder.Length()) && EndsWithNoCase(normalised, u".das");
}
}

SaveGameGff::SaveGameGff() = default;
SaveGameGff::~SaveGameGff() = default;

// --- paths ---

YDString SaveGameGff::GetPlayersFolder()
{
    // Callers append the hero's name directly, so the folder has to end in a backslash. Without
    // path categories the result is empty, which HeroFolderExists tests for before it looks at the
    // disk.
    PathCategories* categories = YDBase::GetPathCategories();
    return categories ? categories->GetFolder(YDString(u"PLAYERS")) : YDString();
}

// A type outside the four gives an empty prefix, and the slot folder is then named by its bare
// number.
YDString SaveGameGff::GetSaveTypePrefix(int32_t saveType)
{
    switch (saveType)
    {
    case Manual: return YDString(u"Slot_");
    case Automatic: return YDString(u"AutoSave_");
    case Quick: return YDString(u"QuickSave_");
    case PostCampaign: return YDString(u"PostCampaign_");
    default: return YDString();
    }
}

YDString SaveGameGff::GetSavesFolder(const YDString& heroFolderName)
{
    return YDString::Formatted(u"%ls%ls\\Saves", GetPlayersFolder().c_str(), heroFolderName.c_str());
}

// Hero "Anna", slot 3 and Manual give "Anna\Saves\Slot_3" below PLAYERS. The part before the last
// backslash must stay equal to GetSavesFolder, because WriteSaveFiles cuts the slot's name out by
// that length.
YDString SaveGameGff::GetSlotFolder(const YDString& heroFolderName, int32_t slot, int32_t saveType)
{
    return YDString::Formatted(u"%ls%ls\\Saves\\%ls%d", GetPlayersFolder().c_str(), heroFolderName.c_str(),
                               GetSaveTypePrefix(saveType).c_str(), slot);
}

// Different names can give the same file name, as "My save!" and "My-save" both become "Mysave";
// they do not collide between slots, since each slot has a folder of its own.
YDString SaveGameGff::MakeSaveFileName(const YDString& saveName)
{
    YDString name = KeepLettersAndDigits(saveName, kMaxSaveFileNameLength);
    return name.IsEmpty() ? YDString(u"savegame") : name;
}

// Works on the text alone and does not ask the disk. Both kinds of slash separate, and empty parts
// and "." fall away: "C:\Games\..\Saves/./a.das" becomes "C:\Saves\a.das". A ".." with nothing
// left to take back is dropped, so "C:\..\x" becomes "C:\x" and the result never holds a "..".
YDString SaveGameGff::NormalisePath(const YDString& path)
{
    std::vector<YDString> parts;
    YDString part;
    // Noted before the split, because the empty part in front of a leading slash is dropped and
    // the root would be lost with it.
    const bool rooted = !path.IsEmpty() && (path[0] == u'\\' || path[0] == u'/');
    auto flush = [&] {
        if (part.IsEmpty() || part == u".")
        {
        }
        else if (part == u"..")
        {
            // Never above the first component: a path cannot climb out of where it starts.
            if (parts.size() > 1)
                parts.pop_back();
        }
        else
        {
            parts.push_back(part);
        }
        part.clear();
    };
    for (char16_t c : path)
    {
        if (c == u'\\' || c == u'/')
            flush();
        else
            part.push_back(c);
    }
    // The last component has no separator behind it, so it is still waiting in part.
    flush();
    YDString out;
    if (rooted)
        out.push_back(u'\\');
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i)
            out.push_back(u'\\');
        out += parts[i];
    }
    return out;
}

// Depends on the player being in the world: without a describePlayer participant or a creature
// there is no name to build on, and the empty result makes the calling save step fail.
YDString SaveGameGff::ChooseHeroFolderName()
{
    SaveMetadataFacts facts;
    const SaveParticipants& participants = GetSaveParticipants();
    if (!participants.describePlayer || !participants.describePlayer(facts) || !facts.hasCreature)
        return {};
    YDString base = KeepLettersAndDigits(facts.creatureName, kMaxHeroBaseLength);
    if (base.IsEmpty())
        base = u"Hero";
    const YDString players = GetPlayersFolder();
    YDString candidate = base;
    // Each pass tests the candidate made by the pass before: the first tests "Anna", the second
    // "Anna1", and pass 10000 tests "Anna9999". That is why the bound is one above the highest
    // number.
    for (int32_t number = 1; number <= kMaxHeroNumber + 1; ++number)
    {
        const YDString folder = players + candidate;
        // A listing that fails counts as taken, not as empty: both searches must succeed and find
        // nothing before an existing folder is handed out, so a folder that cannot be read is not
        // mistaken for a free one.
        std::vector<YDFileAccess::FileListEntry> inside;
        if (!YDFileAccess::PathExists(folder))
            return candidate;
        // An existing folder is reused while it holds no saves and no hero file; a file of that
        // name can never become the hero's folder.
        if (YDFileAccess::FindFiles(folder, YDString(u"Saves"), inside, false) && inside.empty() &&
            YDFileAccess::FindFiles(folder, YDString(u"*.gff"), inside, false) && inside.empty())
            return candidate;
        candidate = YDString::Formatted(u"%ls%d", base.c_str(), number);
    }
    QM_LOG(Error, u"Save: no free hero folder for %ls", base.c_str());
    return {};
}

YDString SaveGameGff::FindSaveFile(const YDString& heroFolderName, int32_t slot, int32_t saveType)
{
    // The name becomes part of a path, so it must be a single plain component before any folder is
    // built from it.
    if (!YDFileAccess::IsSafePathComponent(heroFolderName))
        return {};
    const YDString folder = GetSlotFolder(heroFolderName, slot, saveType);
    std::vector<YDFileAccess::FileListEntry> found;
    if (!YDFileAccess::FindFiles(folder, YDString(u"*.das"), found, true) || found.empty())
        return {};
    // Only the first match is looked at. WriteSaveFiles replaces the slot folder as a whole, so a
    // slot it wrote holds one save file; a folder, a link or an empty file in that place means the
    // slot has no usable save.
    const YDFileAccess::FileListEntry& first = found.front();
    if (first.isFolder || first.isLink || first.size == 0)
        return {};
    return folder + u"\\" + first.name;
}

// Reads the raw bytes, so a file can be refused before a document is built from it. The default of
// -1 makes a missing number fail its test. Format 0 passes, and the build has a lower bound only.
bool SaveGameGff::CheckVersion(const uint8_t* bytes, size_t length)
{
    const GFF4StructView version = EmbeddedStructView(GFF4StructView::GetRootStruct(bytes, length), kVersionLabel);
    if (version.IsEmpty())
        return false;
    return version.GetInt32ByLabel(kFormatVersionLabel, -1) >= 0 &&
           version.GetInt32ByLabel(kBuildNumberLabel, -1) >= kOldestReadableBuild;
}

// --- the save document ---

bool SaveGameGff::NewSaveDocument()
{
    // The hero's name goes with the old document, so SetHeroFolderName has to follow this call;
    // otherwise the save chooses a folder as for a new hero.
    m_document.reset();
    m_heroFolderName.clear();
    // Built in a local and handed over only once the schema is applied, so a failure leaves no
    // document at all rather than one without its structs.
    auto document = std::make_unique<GFF4Document>();
    document->SetPlatform(GFF4::PlatformPC);
    document->SetFileType(kSaveFileType, kFileTypeVersion);
    if (!SaveSchema::DeclareSaveSchema(*document) || !document->ApplySchema())
    {
        QM_LOG(Error, u"Save: the save document could not be set up");
        return false;
    }
    m_document = std::move(document);

    // The player record's creature struct exists from the start, so that the player's restore and
    // save always find it.
    const GFF4Struct player = GetPlayerStruct();
    // Only a single typed reference that points nowhere yet gets a block. An embedded creature
    // already lies inside the player record, and the list and generic forms are left alone.
    if (const GFF4FieldEntry* entry = player.FindField(kPlayerCreatureLabel);
        entry && GFF4::IsStruct(entry->typeAndFlags) && GFF4::IsReference(entry->typeAndFlags) &&
        !GFF4::IsList(entry->typeAndFlags) && !GFF4::IsGeneric(entry->typeAndFlags) &&
        !player.GetBlock()->GetChildBlock(player.GetOffset() + entry->offset))
    {
        // The block must be of the very struct type that the field declares, so the index is taken
        // from the field's own type word.
        const uint32_t index = GFF4::TypeIdOf(entry->typeAndFlags);
        std::unique_ptr<GFF4Block> creature = m_document->CreateBlock(GFF4::StructFlag | index, 0);
        if (creature)
            player.GetBlock()->SetChildBlock(player.GetOffset() + entry->offset, std::move(creature));
    }

    // CheckVersion reads these two numbers when the file comes back, so a document that is written
    // without them could not be loaded again. The cheat mark starts at 0 and SetCheatUsedFlag
    // raises it.
    GFF4Struct version = GetVersionStruct();
    version.SetInt32Field(kBuildNumberLabel, kBuildNumber);
    version.SetInt32Field(kFormatVersionLabel, kFormatVersion);
    version.SetByteField(kCheatUsedLabel, 0);
    return true;
}

// Having no document counts as valid, so a caller that must have one has to ask for it separately.
bool SaveGameGff::IsDocumentValid() const
{
    return !m_document || m_document->Validate();
}

// --- reading a save ---

bool SaveGameGff::LoadFromFile(const YDString& path)
{
    // The file is read into a local, and nothing of the object changes until every check has
    // passed: a refused file leaves the current document, bytes and hero name as they were. The
    // inner block closes the file before its contents are judged.
    std::vector<uint8_t> bytes;
    {
        YDFileAccess::FileAccess file(path, YDFileAccess::kGenericRead, YDFileAccess::kOpenExisting,
                                      YDFileAccess::kHintSequential);
        if (!file.IsOpen())
        {
            QM_LOG(Error, u"Load: cannot open %ls", path.c_str());
            return false;
        }
        // The size is tested before the buffer is made, so a wrong or negative size cannot turn
        // into a huge allocation.
        const int64_t size = file.GetSize();
        if (size < 0 || static_cast<uint64_t>(size) > kMaxSaveFileSize)
        {
            QM_LOG(Error, u"Load: %ls is too large to be a save (%lld bytes)", path.c_str(), size);
            return false;
        }
        bytes.resize(static_cast<size_t>(size));
        if (!bytes.empty() && file.Read(bytes.data(), 1, bytes.size()) != bytes.size())
        {
            QM_LOG(Error, u"Load: %ls could not be read whole", path.c_str());
            return false;
        }
    }
    // The length comes first in the condition because the three words at offsets 0, 4 and 8 are
    // read straight from the buffer. A file of nothing but a header is refused too.
    if (bytes.size() <= GFF4::HeaderSize || YDBase::LoadLE<uint32_t>(bytes.data()) != GFF4::Magic ||
        YDBase::LoadLE<uint32_t>(bytes.data() + 4) != GFF4::Version ||
        YDBase::LoadLE<uint32_t>(bytes.data() + 8) != GFF4::PlatformPC)
    {
        QM_LOG(Error, u"Load: %ls is no save file of this platform", path.c_str());
        return false;
    }
    if (!CheckVersion(bytes.data(), bytes.size()))
    {
        if (IsVersionRecordCutOff(bytes.data(), bytes.size()))
            QM_LOG(Error, u"Load: %ls is damaged: it is cut short before the end of its version record", path.c_str());
        else
            QM_LOG(Error, u"Load: %ls was written by a build this one cannot read", path.c_str());
        return false;
    }

    // From here until OpenDocument succeeds the save exists as bytes only, and the struct getters
    // return empty structs.
    m_document.reset();
    m_fileBytes = std::move(bytes);
    RememberLastPlayedGame(path);

    // The hero folder is the first component below PLAYERS, after the path has been normalised,
    // so that no ".." can make it another folder.
    const YDString normalised = NormalisePath(path);
    // The added backslash makes the match end at a folder boundary. When the folder is unknown
    // only that backslash is left, which the test for a length above 1 turns away.
    const YDString players = NormalisePath(GetPlayersFolder()) + u"\\";
    m_heroFolderName.clear();
    if (players.Length() > 1 && normalised.Length() > players.Length() &&
        normalised.HeadEqualsNoCase(players, players.Length()))
    {
        // With "C:\P\PLAYERS\" as the folder, "C:\P\PLAYERS\Anna\Saves\Slot_3\a.das" leaves
        // "Anna\Saves\Slot_3\a.das"; the slash is at 4 and the hero is "Anna". A file directly in
        // PLAYERS has no slash left and gives no hero, yet it still loads.
        const YDString rest = normalised.Mid(players.Length());
        const int slash = rest.Find(u'\\');
        if (slash > 0)
        {
            const YDString hero = rest.Left(static_cast<uint32_t>(slash));
            if (YDFileAccess::IsSafePathComponent(hero))
                m_heroFolderName = hero;
        }
    }
    if (!m_heroFolderName.IsEmpty())
    {
        // The way back of the picture copy in WriteSaveFiles: the picture kept with the save
        // becomes the hero's again. The result is not looked at, since a save without a picture
        // loads just as well.
        const YDString copy = YDString::Formatted(u"%ls\\%ls.jpg", FolderOf(normalised).c_str(), m_heroFolderName.c_str());
        const YDString picture = YDString::Formatted(u"%ls%ls\\%ls.jpg", GetPlayersFolder().c_str(),
                                                     m_heroFolderName.c_str(), m_heroFolderName.c_str());
        YDFileAccess::CopyFile(copy, picture, false);
    }
    return true;
}

bool SaveGameGff::LoadFromSlot(const YDString& heroFolderName, int32_t slot, int32_t saveType)
{
    if (heroFolderName.IsEmpty())
        return false;
    const YDString path = FindSaveFile(heroFolderName, slot, saveType);
    if (path.IsEmpty() || !LoadFromFile(path))
        return false;
    // Set again after LoadFromFile, which clears the name and derives it from the path; the name
    // the caller asked for stands even where the path gave none.
    m_heroFolderName = heroFolderName;
    return true;
}

// Answers only between LoadFromFile and OpenDocument, because the bytes are gone afterwards; the
// name is then read through GetModuleStruct.
YDString SaveGameGff::PeekModuleName() const
{
    if (m_fileBytes.empty())
        return {};
    const GFF4StructView module =
        EmbeddedStructView(GFF4StructView::GetRootStruct(m_fileBytes.data(), m_fileBytes.size()), kModuleLabel);
    return module.IsEmpty() ? YDString() : module.GetStringByLabel(kModuleNameLabel, YDString());
}

// Needs the bytes of a LoadFromFile. On failure there is no document, but the bytes stay; on
// success they are gone, so a second call without a new load fails and also drops the open
// document.
bool SaveGameGff::OpenDocument()
{
    m_document.reset();
    auto document = std::make_unique<GFF4Document>();
    if (m_fileBytes.empty() || !document->Load(m_fileBytes.data(), m_fileBytes.size()) || !document->Validate())
    {
        QM_LOG(Error, u"Load: the save document could not be read");
        return false;
    }
    // Handed over before the types are resolved, because ResolveStructTypes works on the member; a
    // failure there takes it back.
    m_document = std::move(document);
    if (!ResolveStructTypes())
    {
        m_document.reset();
        return false;
    }
    m_fileBytes.clear();
    // clear() alone would keep the capacity, and with it a second copy of the whole save during
    // play.
    m_fileBytes.shrink_to_fit();
    return true;
}

bool SaveGameGff::ResolveStructTypes()
{
    // Decides whether the document moves to the current schema (1 and above) or keeps its own (0).
    // The default of 0 treats a missing number as the old format, though CheckVersion has already
    // refused such files.
    const int32_t format = GetVersionStruct().GetInt32Field(kFormatVersionLabel, 0);
    if (format >= 1)
    {
        // The current schema is declared again; the document's root moves into it, and the
        // structs the world creates from now on use the current indices.
        if (!SaveSchema::DeclareSaveSchema(*m_document) || !m_document->ApplySchema())
        {
            QM_LOG(Error, u"Load: the save could not be brought into the current schema");
            return false;
        }
        return true;
    }
    // Older saves keep their own schema; the struct types are found by their codes.
    for (uint32_t type : kFormatZeroStructTypes)
    {
        // A missing type is only a warning and the load goes on.
        if (m_document->FindStructIndex(type) < 0)
            QM_LOG(Warning, u"Load: the save holds no struct of type 0x%08x", type);
    }
    return true;
}

// Reads the raw bytes, so it has to run before OpenDocument. The list comes in two forms, structs
// with an id and names by language, or plain strings; for anything else the answer is false and
// the output is left as it was.
bool SaveGameGff::ReadAddInList(YDBase::YDDynArray<SavedAddIn>& out) const
{
    static constexpr struct
    {
        const char16_t* locale;
        uint32_t label;
    } kNameLabels[] = {
        {u"fr-fr", 16422}, {u"it-it", 16423}, {u"de-de", 16424}, {u"es-es", 16425}, {u"pl-pl", 16426},
        {u"ru-ru", 16427}, {u"pseudo", 16428}, {u"cs-cz", 16429}, {u"hu-hu", 16430},
    };
    // The table is in lower case, so the option is lowered before the comparison: "fr-FR" finds
    // 16422. A locale that is not in the table keeps 16421.
    const YDString locale = Ydrin::GetOptions().GetString(u"Locale").ToLower();
    uint32_t nameLabel = 16421;
    for (const auto& entry : kNameLabels)
    {
        if (locale == entry.locale)
            nameLabel = entry.label;
    }

    const uint8_t* bytes = m_fileBytes.data();
    const size_t length = m_fileBytes.size();
    if (length <= GFF4::HeaderSize || YDBase::LoadLE<uint32_t>(bytes) != GFF4::Magic ||
        YDBase::LoadLE<uint32_t>(bytes + 4) != GFF4::Version)
        return false;
    const GFF4StructView root = GFF4StructView::GetRootStruct(bytes, length);
    const GFF4FieldRef field = root.IsEmpty() ? GFF4FieldRef() : root.GetStructDef().FindField(kAddInsLabel);
    if (!field || !GFF4::IsList(field->typeAndFlags))
        return false;
    const GFF4ListView list = root.GetListByLabel(kAddInsLabel);
    const uint32_t count = list.GetCount();
    // The list flag is masked off so that the test sees the kind of the elements instead of the
    // list itself.
    if (GFF4::IsEmbeddedStruct(field->typeAndFlags & ~GFF4::ListFlag))
    {
        out.Resize(static_cast<int32_t>(count));
        for (uint32_t i = 0; i < count; ++i)
        {
            const GFF4StructView element = list.GetElement(i);
            out[i].id = element.GetStringByLabel(16420, YDString());
            out[i].name = element.GetStringByLabel(nameLabel, YDString());
            // An add-in without a name in the chosen language is shown by its id, so no entry ends
            // up nameless.
            if (out[i].name.IsEmpty())
                out[i].name = out[i].id;
        }
        return true;
    }
    if (GFF4::IsPlain(field->typeAndFlags & ~GFF4::ListFlag) && GFF4::TypeIdOf(field->typeAndFlags) == GFF4::String)
    {
        out.Resize(static_cast<int32_t>(count));
        for (uint32_t i = 0; i < count; ++i)
        {
            // A string element holds the offset of its characters, not the characters. An element
            // that cannot be read gives NoOffset instead of 0, which could pass for a real
            // position.
            const uint32_t offset = list.GetValueView(i).ReadValue<uint32_t>(0, GFF4::NoOffset);
            out[i].id = root.GetStringChars(offset);
            out[i].name = out[i].id;
        }
        return true;
    }
    return false;
}

// --- writing a save ---

bool SaveGameGff::SetHeroFolderName(const YDString& name)
{
    // An empty name is allowed and means that the next save chooses one. A refused name leaves the
    // earlier one in place.
    if (!name.IsEmpty() && !YDFileAccess::IsSafePathComponent(name))
    {
        QM_LOG(Error, u"Save: \"%ls\" cannot name a hero folder", name.c_str());
        return false;
    }
    m_heroFolderName = name;
    return true;
}

bool SaveGameGff::EnsureHeroFolder()
{
    // The choice is kept in the member, so later saves of this document go to the same folder
    // instead of each finding a new one.
    if (m_heroFolderName.IsEmpty())
        m_heroFolderName = ChooseHeroFolderName();
    if (m_heroFolderName.IsEmpty())
        return false;
    return CreateFolder(GetPlayersFolder() + m_heroFolderName);
}

bool SaveGameGff::HeroFolderExists() const
{
    // The name is checked again: only a plain folder name may be looked for below PLAYERS.
    return !m_heroFolderName.IsEmpty() && YDFileAccess::IsSafePathComponent(m_heroFolderName) &&
           !GetPlayersFolder().IsEmpty() && YDFileAccess::PathExists(GetPlayersFolder() + m_heroFolderName);
}

bool SaveGameGff::EnsureSlotFolder(int32_t slot, int32_t saveType)
{
    if (m_heroFolderName.IsEmpty())
        m_heroFolderName = ChooseHeroFolderName();
    if (m_heroFolderName.IsEmpty())
        return false;
    return CreateFolder(GetSlotFolder(m_heroFolderName, slot, saveType));
}

// Returns nothing: when the schema fails, no metadata is left and WriteSaveFiles refuses to write.
// It has to run before each save, because a successful write drops the document.
void SaveGameGff::BuildMetadata(const YDString& saveName)
{
    m_metadata.reset();
    auto metadata = std::make_unique<GFF4Document>();
    metadata->SetPlatform(GFF4::PlatformPC);
    metadata->SetFileType(kMetadataFileType, kFileTypeVersion);
    if (!SaveSchema::DeclareMetadataSchema(*metadata) || !metadata->ApplySchema())
    {
        QM_LOG(Error, u"Save: the metadata document could not be set up");
        return;
    }
    m_metadata = std::move(metadata);
    GFF4Struct root = m_metadata->GetRootStruct();

    // Without a participant the facts keep their initial values, and the record still gets the
    // save's name.
    SaveMetadataFacts facts;
    const SaveParticipants& participants = GetSaveParticipants();
    if (participants.describePlayer)
        participants.describePlayer(facts);
    root.SetStringField(16800, facts.areaName);
    root.SetStringField(16511, facts.storyText);
    root.SetInt32Field(16801, facts.secondsPlayed);
    root.SetStringField(16808, saveName);
    // Without a creature the record ends here; the area, story, time and save name above are
    // already in it. The groups below are guarded in the same way, so facts that are not known are
    // not written.
    if (!facts.hasCreature)
        return;
    root.SetStringField(16807, facts.creatureName);
    root.SetInt32Field(16802, facts.level);
    root.SetInt32Field(16805, facts.race);
    if (facts.hasStats)
    {
        root.SetInt32Field(16803, facts.heroClass);
        root.SetInt32Field(16806, facts.background);
    }
    if (facts.hasGenderRecord)
        root.SetInt32Field(16804, facts.gender);
    if (facts.hasAbilitySet && facts.hasModule)
    {
        // The lists name every module the hero has played; the current one joins them.
        auto appendMissing = [](YDString list, const YDString& item) {
            // Whole entries are compared, so "North" is not taken as present because of
            // "Northern". "Core;North" and "South" give "Core;North;South", a list that already
            // ends in ";" gets no second one, and an empty item changes nothing.
            std::vector<YDString> parts;
            list.Split(u";", parts);
            if (!item.IsEmpty() && std::find(parts.begin(), parts.end(), item) == parts.end())
            {
                if (!list.IsEmpty() && list[list.Length() - 1] != u';')
                    list.push_back(u';');
                list += item;
            }
            return list;
        };
        root.SetStringField(16809, appendMissing(facts.moduleNames, facts.moduleName));
        root.SetStringField(16810, appendMissing(facts.moduleOverrides, facts.moduleOverride));
    }
}

bool SaveGameGff::WriteSaveFiles(int32_t slot, int32_t saveType, const YDString& saveName,
                                 const YDString& externalCopyPath)
{
    std::vector<uint8_t> saveBytes;
    std::vector<uint8_t> metadataBytes;
    if (!m_document || !m_metadata)
    {
        QM_LOG(Error, u"Save: there is no %ls to write", m_document ? u"metadata" : u"save document");
        return false;
    }
    // Both documents are turned into bytes before anything on the disk is touched, so a document
    // that cannot be written costs no existing save.
    if (!m_document->Serialize(saveBytes) || !m_metadata->Serialize(metadataBytes))
    {
        QM_LOG(Error, u"Save: the documents could not be serialised");
        return false;
    }
    if (m_heroFolderName.IsEmpty())
        m_heroFolderName = ChooseHeroFolderName();
    if (m_heroFolderName.IsEmpty() || !CreateFolder(GetSavesFolder(m_heroFolderName)))
        return false;

    // The new files go into a sibling folder whose name matches no slot pattern, so that a
    // leftover of a crash is never listed as a save; it takes the slot folder's place in one step.
    const YDString slotFolder = GetSlotFolder(m_heroFolderName, slot, saveType);
    const YDString savesFolder = GetSavesFolder(m_heroFolderName);
    // One more than the length of the saves folder skips the backslash: "Slot_3" remains, and the
    // staging folder becomes "~Slot_3.new".
    const YDString slotName = slotFolder.Mid(savesFolder.Length() + 1);
    const YDString staging = savesFolder + u"\\~" + slotName + u".new";
    ClearSaveLeftovers(savesFolder);
    // ClearSaveLeftovers only warns about what it cannot remove, but here a remaining folder is an
    // error: its stale files would move into the slot together with the new save.
    if (YDFileAccess::PathExists(staging) && !YDFileAccess::DeleteFolderTree(staging, true, true, true, true))
    {
        QM_LOG(Error, u"Save: the leftover folder %ls cannot be removed", staging.c_str());
        return false;
    }
    if (!CreateFolder(staging))
        return false;

    const YDString fileName = MakeSaveFileName(saveName) + u".das";
    const YDString stagedSave = staging + u"\\" + fileName;
    // Both files must be whole before the slot is touched. If either fails the staging folder
    // goes, and the slot still holds its previous save.
    if (!WriteWholeFile(stagedSave, saveBytes) || !WriteWholeFile(stagedSave + u".met", metadataBytes))
    {
        YDFileAccess::DeleteFolderTree(staging, true, true, true, true);
        return false;
    }
    // The picture is a nicety of the save list; a save without it is still whole.
    const YDString picture = YDString::Formatted(u"%ls%ls\\%ls.jpg", GetPlayersFolder().c_str(),
                                                 m_heroFolderName.c_str(), m_heroFolderName.c_str());
    YDFileAccess::CopyFile(picture, YDString::Formatted(u"%ls\\%ls.jpg", staging.c_str(), m_heroFolderName.c_str()),
                           false);

    // Also true for the empty folder that EnsureSlotFolder makes, which is then exchanged like an
    // old save.
    const bool replacing = YDFileAccess::PathExists(slotFolder);
    if (!YDFileAccess::MoveFolder(staging, slotFolder, replacing))
    {
        QM_LOG(Error, u"Save: the new save could not take the place of %ls", slotFolder.c_str());
        YDFileAccess::DeleteFolderTree(staging, true, true, true, true);
        return false;
    }
    // The staging name now holds the slot's old contents.
    if (replacing && !YDFileAccess::DeleteFolderTree(staging, true, true, true, true))
        QM_LOG(Warning, u"Save: the previous contents of %ls remain in %ls", slotFolder.c_str(), staging.c_str());

    // Built from the slot folder, not from stagedSave, whose path no longer leads to the new file
    // after the move.
    const YDString savePath = slotFolder + u"\\" + fileName;
    RememberLastPlayedGame(savePath);

    // The save is complete at this point, so a copy that is refused or fails is logged and the
    // result stays true. The path is checked in its normalised form, and that same form is written
    // to.
    if (!externalCopyPath.IsEmpty())
    {
        const YDString target = NormalisePath(externalCopyPath);
        if (!IsAcceptableCopyPath(target, NormalisePath(GetPlayersFolder()) + u"\\"))
            QM_LOG(Error, u"Save: the copy path %ls is no save file among the saves; no copy made",
                   externalCopyPath.c_str());
        else if (!YDFileAccess::WriteFileSafely(target, saveBytes.data(), saveBytes.size()))
            QM_LOG(Error, u"Save: the copy %ls could not be written", target.c_str());
    }
    // The metadata describes this one save. It is dropped only on success, so after a failure
    // WriteSaveFiles can be called again without building it anew.
    m_metadata.reset();
    return true;
}

// --- reading the document ---

void SaveGameGff::ForgetAreas()
{
    // The area list can hold generic references or structs, and the first form that has entries is
    // emptied. FindAreaEntry looks in the same order, so the two must agree on it.
    const GFF4Struct root = GetRootStruct();
    if (root.IsEmpty())
        return;
    if (GFF4List references = root.GetGenericList(kAreasLabel); !references.IsEmpty())
        references.Resize(0);
    else if (GFF4List structs = root.GetList(kAreasLabel); !structs.IsEmpty())
        structs.Resize(0);
}

GFF4Struct SaveGameGff::FindAreaEntry(const YDString& areaName) const
{
    const GFF4Struct root = GetRootStruct();
    if (root.IsEmpty())
        return {};
    // Once the reference form has entries the struct form is not searched, even when the name is
    // not found. If two entries carry the same name, the first one counts.
    if (const GFF4List references = root.GetGenericList(kAreasLabel); !references.IsEmpty())
    {
        const uint32_t count = references.GetCount();
        for (uint32_t i = 0; i < count; ++i)
        {
            const GFF4Struct entry = references.GetElement(i).GetStruct();
            // References that lead to no struct are skipped, so one empty entry does not end the
            // search. The name is the string in field 1.
            if (!entry.IsEmpty() && entry.ReadStringField(1, YDString()) == areaName)
                return entry;
        }
        return {};
    }
    if (const GFF4List structs = root.GetList(kAreasLabel); !structs.IsEmpty())
    {
        const uint32_t count = structs.GetCount();
        for (uint32_t i = 0; i < count; ++i)
        {
            const GFF4Struct entry = structs.GetStructElement(i);
            if (!entry.IsEmpty() && entry.ReadStringField(1, YDString()) == areaName)
                return entry;
        }
    }
    return {};
}

void SaveGameGff::SetCheatUsedFlag()
{
    GetVersionStruct().SetByteField(kCheatUsedLabel, 1);
}

GFF4Struct SaveGameGff::GetRootStruct() const
{
    // Without a document this is an empty struct, and the getters below hand that emptiness on;
    // callers test IsEmpty instead of asking whether a save is open.
    return m_document ? m_document->GetRootStruct() : GFF4Struct();
}

GFF4Struct SaveGameGff::GetModuleStruct() const
{
    return GetRootStruct().IsEmpty() ? GFF4Struct() : GetRootStruct().GetStruct(kModuleLabel);
}

GFF4Struct SaveGameGff::GetPlayerStruct() const
{
    return GetRootStruct().IsEmpty() ? GFF4Struct() : GetRootStruct().GetStruct(kPlayerLabel);
}

GFF4Struct SaveGameGff::GetPlayerCreatureStruct() const
{
    const GFF4Struct player = GetPlayerStruct();
    // The creature field has three possible forms, and its type word decides how it is followed:
    // embedded in the player record, a generic reference, or a typed reference to a block of its
    // own. Other kinds give an empty struct.
    const GFF4FieldEntry* entry = player.IsEmpty() ? nullptr : player.FindField(kPlayerCreatureLabel);
    if (!entry)
        return {};
    if (GFF4::IsEmbeddedStruct(entry->typeAndFlags))
        return player.GetStruct(kPlayerCreatureLabel);
    if (entry->typeAndFlags == GFF4::GenericReference)
        return player.GetGenericSlot(kPlayerCreatureLabel).GetStruct();
    if (GFF4::IsStruct(entry->typeAndFlags) && GFF4::IsReference(entry->typeAndFlags) && !GFF4::IsList(entry->typeAndFlags))
    {
        // The child block is filed under the field's position in its block, the record's offset
        // plus the field's own. NewSaveDocument stores the block under the same sum, so the two
        // must stay alike.
        GFF4Block* target = player.GetBlock()->GetChildBlock(player.GetOffset() + entry->offset);
        return target ? GFF4Struct(target, 0, GFF4::TypeIdOf(entry->typeAndFlags)) : GFF4Struct();
    }
    return {};
}

GFF4Struct SaveGameGff::GetPartyStruct() const
{
    return GetRootStruct().IsEmpty() ? GFF4Struct() : GetRootStruct().GetStruct(kPartyLabel);
}

GFF4Struct SaveGameGff::GetVersionStruct() const
{
    return GetRootStruct().IsEmpty() ? GFF4Struct() : GetRootStruct().GetStruct(kVersionLabel);
}

GFF4Struct SaveGameGff::GetGameStateStruct() const
{
    return GetRootStruct().IsEmpty() ? GFF4Struct() : GetRootStruct().GetStruct(kGameStateLabel);
}

GFF4Struct SaveGameGff::GetStoryStruct() const
{
    return GetRootStruct().IsEmpty() ? GFF4Struct() : GetRootStruct().GetStruct(kStoryLabel);
}

GFF4Struct SaveGameGff::GetMetadataRoot() const
{
    // Empty before BuildMetadata and again after a successful WriteSaveFiles.
    return m_metadata ? m_metadata->GetRootStruct() : GFF4Struct();
}

// -1 stands for no document as well as for an unknown type. The indices belong to the current
// document, so one taken before a load or a new save may not fit afterwards.
int32_t SaveGameGff::GetStructIndex(uint32_t structType) const
{
    return m_document ? m_document->FindStructIndex(structType) : -1;
}
