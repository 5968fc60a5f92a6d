#pragma once
// The records of the save/load model: one save of the current hero (SaveFileInfo), one hero with
// saves (HeroInfo), the working record of a hero while the hero list is built, and the metadata
// document (".met") read beside a save file.

#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"
#include "resources/gff4/GFF4StructView.h"

#include <cstdint>
#include <vector>

namespace YDFileAccess
{
struct FileListEntry;
}

// One save as the save and load screens show it.
class SaveFileInfo final : public SmartData::SmartObject
{
public:
    SaveFileInfo(int32_t slot, int32_t saveType, int64_t timeStamp, const YDBase::YDString& screenshot);
    SaveFileInfo* Clone() const override { return nullptr; }

    // Last-write time of the save file, seconds since 1970 (UTC): the list's sort key.
    int64_t timeStamp;
    // -1 for the save screen's new-save entry.
    SmartData::IntAttribute slot;
    SmartData::IntAttribute saveType;
    SmartData::StringAttribute name;
    SmartData::IntAttribute classId{0};
    SmartData::StringAttribute area;
    // Filled on the load screen only.
    SmartData::StringAttribute story;
    // The slot's "screen.dds", empty when it does not exist.
    SmartData::StringAttribute screenshot;
    SmartData::StringAttribute timePlayed;
    SmartData::StringAttribute lastPlayed;
};

// One hero that has saves, described from its newest save.
class HeroInfo final : public SmartData::SmartObject
{
public:
    HeroInfo(const YDBase::YDString& folder, int64_t timeStamp);
    HeroInfo* Clone() const override { return nullptr; }

    int64_t timeStamp;
    // -1 without readable metadata.
    SmartData::IntAttribute level{0};
    SmartData::StringAttribute name;
    // The hero's folder below the PLAYERS folder.
    YDBase::YDString heroFolder;
    SmartData::TlkStringAttribute heroClass;
    // -1 without readable metadata.
    SmartData::IntAttribute classId{0};
    SmartData::TlkStringAttribute race;
    SmartData::TlkStringAttribute gender;
    SmartData::TlkStringAttribute background;
    SmartData::StringAttribute lastPlayed;
    SmartData::StringAttribute timePlayed;
    SmartData::StringAttribute screenshot;
    SmartData::StringAttribute lastLocation;
};

namespace SaveLoad
{
// What a slot folder's listing tells of the slot's screenshot ("screen.dds"), so that rebuilding
// the lists opens no file per save to learn it.
enum class ListedScreenshot
{
    Present,
    Absent,
    // The listed folder is not the one the slot's screenshot path names (its number is written
    // differently), or an entry differs from "screen.dds" in case only: the file system decides.
    Unknown,
};
}

// A hero folder and its newest save, while the hero list is built.
struct HeroSaveCandidate
{
    YDBase::YDString heroFolder;
    int32_t slot = -1;
    int32_t saveType = 0;
    int64_t timeStamp = 0;
    YDBase::YDString path;
    // What the slot folder's listing told of its screenshot.
    SaveLoad::ListedScreenshot screenshot = SaveLoad::ListedScreenshot::Unknown;
};

// A save's metadata document, read whole. Readable only when the file was read completely, is no
// larger than kMaxSize, longer than the GFF header, begins with "GFF " and "V4.0" and holds
// together as a document; the platform, file type and version are not checked. A missing field
// reads as 0 or empty.
class SaveMetadata
{
public:
    // Metadata is a few hundred bytes; anything this large is not one.
    static constexpr uint64_t kMaxSize = 1024 * 1024;

    enum Label : uint32_t
    {
        Story = 16511,
        Area = 16800,
        SecondsPlayed = 16801,
        Level = 16802,
        ClassId = 16803,
        Gender = 16804,
        Race = 16805,
        Background = 16806,
        HeroName = 16807,
        SaveName = 16808,
        ModuleNames = 16809,
        ModuleTags = 16810,
    };

    SaveMetadata() = default;
    // The view points into the bytes: moving keeps them in place, copying would not.
    SaveMetadata(SaveMetadata&&) = default;
    SaveMetadata& operator=(SaveMetadata&&) = default;
    SaveMetadata(const SaveMetadata&) = delete;
    SaveMetadata& operator=(const SaveMetadata&) = delete;
    // Reads `savePath` + ".met".
    static SaveMetadata ReadFor(const YDBase::YDString& savePath);

    bool IsReadable() const { return !m_root.IsEmpty(); }
    bool Has(uint32_t label) const { return IsReadable() && m_root.HasField(label); }
    YDBase::YDString GetString(uint32_t label) const;
    int32_t GetInt(uint32_t label) const;

private:
    std::vector<uint8_t> m_bytes;
    GFF4StructView m_root;
};

namespace SaveLoad
{
// Newest first; among equal time stamps the entry inserted earlier stays first.
template <class Entry>
void InsertNewestFirst(YDBase::YDDynArray<Entry*>& list, Entry* entry)
{
    for (int32_t i = 0; i < list.Size(); ++i)
    {
        if (list[i]->timeStamp < entry->timeStamp)
        {
            list.Insert(i, entry);
            return;
        }
    }
    list.Add(entry);
}

// The highest slot of a save type (500 ordinary, 4 automatic, 1 quick and post-campaign); -1 for
// a type that has none.
int32_t HighestSlot(int32_t saveType);

// The slot number after a slot folder's prefix: its leading decimal number (blanks and a sign
// allowed before it, as the C library reads numbers), 0 when it does not start with one.
int32_t SlotNumberOf(const YDBase::YDString& rest);

// What the listing of a slot folder tells of its screenshot. `folderName` is the listed slot
// folder's name, `prefix` its save type's prefix and `slot` the number read from it.
ListedScreenshot FindListedScreenshot(const YDBase::YDString& folderName, const YDBase::YDString& prefix,
                                      int32_t slot, const std::vector<YDFileAccess::FileListEntry>& listing);

// Deletes a folder below the PLAYERS folder with everything in it. A link met on the way is
// removed itself, never what it points at; a folder outside PLAYERS, or PLAYERS itself, is left
// alone. True when the folder is gone.
bool DeleteFolderBelowPlayers(const YDBase::YDString& folder);
}
