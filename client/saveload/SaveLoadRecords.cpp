/*
 * Fills the records behind the save and hero lists and reads what a slot folder on disk tells
 * about a save. The two record constructors bind fields to attribute names, SaveMetadata loads the
 * document beside a save and then serves fields out of its own byte buffer, and the free functions
 * turn folder names and listings into slot numbers and screenshot states. Nothing is kept between
 * calls. A failed metadata read gives an unreadable object instead of an error, so callers test
 * IsReadable or accept 0 and empty text.
 */
#include "client/saveload/SaveLoadRecords.h"

#include "base/binary/LittleEndian.h"
#include "base/files/FileAccess.h"
#include "base/log/Log.h"
#include "client/SaveGameGff.h"
#include "client/SaveLoadProxy.h"
#include "resources/manager/FolderListing.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Types.h"

#include <algorithm>
#include <climits>

// timeStamp is the one field not declared as an attribute: it is a plain number that
// InsertNewestFirst compares.
SaveFileInfo::SaveFileInfo(int32_t slotNumber, int32_t type, int64_t stamp, const YDBase::YDString& screenshotPath)
    : timeStamp(stamp), slot(slotNumber), saveType(type), screenshot(screenshotPath)
{
    DeclareAttribute(u"Slot", slot);
    DeclareAttribute(u"SaveType", saveType);
    DeclareAttribute(u"Name", name);
    DeclareAttribute(u"ClassID", classId);
    DeclareAttribute(u"Area", area);
    DeclareAttribute(u"Story", story);
    DeclareAttribute(u"Screenshot", screenshot);
    DeclareAttribute(u"TimePlayed", timePlayed);
    DeclareAttribute(u"LastPlayed", lastPlayed);
}

HeroInfo::HeroInfo(const YDBase::YDString& folder, int64_t stamp) : timeStamp(stamp), heroFolder(folder)
{
    DeclareAttribute(u"Level", level);
    DeclareAttribute(u"Name", name);
    DeclareAttribute(u"Class", heroClass);
    DeclareAttribute(u"ClassID", classId);
    DeclareAttribute(u"Race", race);
    DeclareAttribute(u"Gender", gender);
    DeclareAttribute(u"Background", background);
    DeclareAttribute(u"LastPlayed", lastPlayed);
    DeclareAttribute(u"TimePlayed", timePlayed);
    DeclareAttribute(u"LastLocation", lastLocation);
    DeclareAttribute(u"Screenshot", screenshot);
}

// Each early return hands back the default-constructed object, whose root view is empty, so a
// caller cannot tell a missing file from a malformed one.
SaveMetadata SaveMetadata::ReadFor(const YDBase::YDString& savePath)
{
    SaveMetadata metadata;
    YDFileAccess::FileAccess file(savePath + u".met", YDFileAccess::kGenericRead, YDFileAccess::kOpenExisting,
                                  YDFileAccess::kHintSequential);
    if (!file.IsOpen())
        return metadata;
    const int64_t size = file.GetSize();
    // A negative size already fails the first comparison, so the unsigned cast in the second sees
    // positive sizes only. A file of exactly the header's size is refused as well.
    if (size <= static_cast<int64_t>(GFF4::HeaderSize) || static_cast<uint64_t>(size) > kMaxSize)
        return metadata;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (file.Read(bytes.data(), 1, bytes.size()) != bytes.size())
        return metadata;
    if (YDBase::LoadLE<uint32_t>(bytes.data()) != GFF4::Magic || YDBase::LoadLE<uint32_t>(bytes.data() + 4) != GFF4::Version)
        return metadata;
    // A document cut short would still show its first fields: it counts as unreadable as a whole.
    GFF4Document document;
    if (!document.Load(bytes.data(), bytes.size()) || !document.Validate())
        return metadata;
    // The bytes must reach the member before the root view is made, because the view points into
    // that buffer. The document above is a local used for checking alone and ends with this call.
    metadata.m_bytes = std::move(bytes);
    metadata.m_root = GFF4StructView::GetRootStruct(metadata.m_bytes.data(), metadata.m_bytes.size());
    return metadata;
}

YDBase::YDString SaveMetadata::GetString(uint32_t label) const
{
    return IsReadable() ? m_root.GetStringByLabel(label, YDBase::YDString()) : YDBase::YDString();
}

int32_t SaveMetadata::GetInt(uint32_t label) const
{
    return IsReadable() ? m_root.GetInt32ByLabel(label, 0) : 0;
}

namespace SaveLoad
{
int32_t HighestSlot(int32_t saveType)
{
    switch (saveType)
    {
    case SaveGameGff::Manual:
        return SaveLoadProxy::kMaxManualSlot;
    case SaveGameGff::Automatic:
        return 4;
    case SaveGameGff::Quick:
    case SaveGameGff::PostCampaign:
        return 1;
    default:
        return -1;
    }
}

// Text after the digits is ignored: " -12abc" gives -12, while "abc" and an empty string give 0.
int32_t SlotNumberOf(const YDBase::YDString& rest)
{
    size_t i = 0;
    while (i < rest.Length() && (rest[i] == u' ' || rest[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < rest.Length() && (rest[i] == u'-' || rest[i] == u'+'))
        negative = rest[i++] == u'-';
    int64_t value = 0;
    // Clamping in each round keeps the 64-bit product from overflowing, however many digits
    // follow. "99999999999" ends as 2147483647, and with a minus sign as -2147483647, so the final
    // cast always fits.
    for (; i < rest.Length() && rest[i] >= u'0' && rest[i] <= u'9'; ++i)
        value = std::min<int64_t>(value * 10 + (rest[i] - u'0'), INT32_MAX);
    return static_cast<int32_t>(negative ? -value : value);
}

ListedScreenshot FindListedScreenshot(const YDBase::YDString& folderName, const YDBase::YDString& prefix,
                                      int32_t slot, const std::vector<YDFileAccess::FileListEntry>& listing)
{
    // The name is rebuilt from the number to catch other spellings: a folder ending in "05" reads
    // as slot 5, but the rebuilt name ends in "5", so this listing says nothing about the path the
    // slot would use.
    if (folderName != YDBase::YDString::Formatted(u"%ls%d", prefix.c_str(), slot))
        return ListedScreenshot::Unknown;
    static constexpr const char16_t* kScreenshot = u"screen.dds";
    ListedScreenshot found = ListedScreenshot::Absent;
    for (const YDFileAccess::FileListEntry& entry : listing)
    {
        // A link may point nowhere: opening it tells.
        if (entry.name == kScreenshot)
            return entry.isLink ? ListedScreenshot::Unknown
                                : entry.isFolder ? ListedScreenshot::Absent : ListedScreenshot::Present;
        // Opening the path finds a name that differs in case only, unless another one matches
        // exactly; which one it takes is the file system's to say.
        if (entry.name.EqualsNoCase(kScreenshot))
            found = ListedScreenshot::Unknown;
    }
    return found;
}

bool DeleteFolderBelowPlayers(const YDBase::YDString& folder)
{
    const YDBase::YDString players = SaveGameGff::NormalisePath(SaveGameGff::GetPlayersFolder());
    const YDBase::YDString target = SaveGameGff::NormalisePath(folder);
    // The backslash test keeps out siblings that merely share the beginning: with players "c:\p",
    // the folder "c:\px\a" has 'x' at index 4 and is refused. The length test demands at least one
    // character after the separator, which rules out the players folder itself.
    if (players.IsEmpty() || target.Length() <= players.Length() + 1 ||
        !target.HeadEqualsNoCase(players, players.Length()) || target[players.Length()] != u'\\')
    {
        QM_LOG(Error, u"SaveLoad: %ls is not below the saves, nothing deleted", folder.c_str());
        return false;
    }
    const int slash = target.ReverseFind(u'\\');
    const YDBase::YDString parent = target.Left(static_cast<uint32_t>(slash));
    const YDBase::YDString name = target.Mid(static_cast<uint32_t>(slash) + 1);
    std::vector<YDFileAccess::FileListEntry> found;
    // Looking the name up in its parent yields the entry itself with its link and folder flags,
    // which decide how it is deleted. A folder that is not found gives false.
    if (!YDFileAccess::FindFiles(parent, name, found, false) || found.empty())
        return false;
    if (found.front().isLink || !found.front().isFolder)
        return YDFileAccess::DeleteFile(target);
    return YDFileAccess::DeleteFolderTree(target, true, true, true, true);
}
}
