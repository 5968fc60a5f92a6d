#pragma once
// SaveGameGff: the save storage of the running game. It holds the save document into which every
// world system writes its state, the small metadata document that describes a save to the
// save/load screens, the bytes of a save file being loaded, and the name of the hero folder that
// the next save goes into. It owns the folder layout below the path category "PLAYERS":
//
//   <PLAYERS>\<hero>\<hero>.jpg                    the hero picture (written by character creation)
//   <PLAYERS>\<hero>\Saves\<prefix><slot>\         one folder per slot, holding
//       <name>.das, <name>.das.met, <hero>.jpg, screen.dds
//
// A save is never half-written: the new files go into a temporary sibling of the slot folder,
// each one flushed with its write count checked, and that folder is then swapped in for the slot
// folder in one step. A failure before the swap leaves the previous save of the slot as it was.
// Names that come from data or from the interface (hero folders, paths below PLAYERS, save names)
// never lead outside the saves: each must be one safe path component.
//
// Everything runs on the update thread.

#include "base/containers/YDDynArray.h"
#include "base/text/YDString.h"
#include "resources/gff4/GFF4Struct.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class GFF4Document;

// One add-in a save depends on, as the module start and the add-ins manager read it.
struct SavedAddIn
{
    YDBase::YDString id;
    YDBase::YDString name;
    // What a save records for the player of every language, en-us first; without them the save
    // holds the name as the en-us title.
    std::vector<YDBase::YDString> titles;
};

class SaveGameGff
{
public:
    // Save types; any other number has no slot-folder prefix.
    enum SaveType : int32_t
    {
        Manual = 0,
        Automatic = 1,
        Quick = 2,
        PostCampaign = 3,
    };

    // Top-level labels of the save document.
    static constexpr uint32_t kModuleLabel = 16000;
    static constexpr uint32_t kAreasLabel = 16001;
    static constexpr uint32_t kPlayerLabel = 16002;
    static constexpr uint32_t kPartyLabel = 16003;
    static constexpr uint32_t kVersionLabel = 16004;
    static constexpr uint32_t kGameStateLabel = 16005;
    static constexpr uint32_t kAddInsLabel = 16006;
    static constexpr uint32_t kStoryLabel = 16008;
    static constexpr uint32_t kObjectsLabel = 16500;
    // Inside the module struct: its resource name.
    static constexpr uint32_t kModuleNameLabel = 16014;
    // Inside the player record: the player creature's struct.
    static constexpr uint32_t kPlayerCreatureLabel = 16208;
    // Inside the version record.
    static constexpr uint32_t kBuildNumberLabel = 16770;
    static constexpr uint32_t kFormatVersionLabel = 16771;
    static constexpr uint32_t kCheatUsedLabel = 16007;
    // Inside the game state.
    static constexpr uint32_t kWorldClockLabel = 16700;
    static constexpr uint32_t kAIMasterLabel = 16636;
    static constexpr uint32_t kNextEffectIdLabel = 16626;

    // The program's build number, written into every save.
    static constexpr int32_t kBuildNumber = 13263;
    static constexpr int32_t kFormatVersion = 1;
    // Saves written by older builds than this cannot be read.
    static constexpr int32_t kOldestReadableBuild = 8183;
    // A save file name (without ".das") is cut to this many characters.
    static constexpr uint32_t kMaxSaveFileNameLength = 64;
    // Larger files are refused before anything is read.
    static constexpr uint64_t kMaxSaveFileSize = 256ull * 1024 * 1024;

    SaveGameGff();
    ~SaveGameGff();
    SaveGameGff(const SaveGameGff&) = delete;
    SaveGameGff& operator=(const SaveGameGff&) = delete;

    // --- Paths (no instance needed) ---
    // The folder of "PLAYERS", ending with a backslash; empty when the category is unknown.
    static YDBase::YDString GetPlayersFolder();
    static YDBase::YDString GetSaveTypePrefix(int32_t saveType);
    static YDBase::YDString GetSavesFolder(const YDBase::YDString& heroFolderName);
    static YDBase::YDString GetSlotFolder(const YDBase::YDString& heroFolderName, int32_t slot, int32_t saveType);
    // The save's file name: its letters and digits, at most kMaxSaveFileNameLength of them, or
    // "savegame" when none are left.
    static YDBase::YDString MakeSaveFileName(const YDBase::YDString& saveName);
    // A hero folder name for the player creature (its name's letters and digits, "Hero" when
    // none, numbered when taken); empty without a player creature.
    static YDBase::YDString ChooseHeroFolderName();
    // The full path of the slot's save file: the first "*.das" by name, when it is a file that is
    // not empty. Empty otherwise.
    static YDBase::YDString FindSaveFile(const YDBase::YDString& heroFolderName, int32_t slot, int32_t saveType);
    // Whether raw save bytes carry a version record that this build can read.
    static bool CheckVersion(const uint8_t* bytes, size_t length);
    // A path with "/" turned into "\", empty, "." and ".." components resolved (".." never climbs
    // above the first component). Comparisons of where a path points go through it.
    static YDBase::YDString NormalisePath(const YDBase::YDString& path);

    // --- The save document ---
    // Discards the save document and the hero folder name and creates an empty document with the
    // save schema. False when the schema cannot be set up.
    bool NewSaveDocument();
    // True without a document, or when the document holds together.
    bool IsDocumentValid() const;
    bool HasDocument() const { return m_document != nullptr; }
    GFF4Document* GetDocument() const { return m_document.get(); }

    // --- Reading a save ---
    bool LoadFromFile(const YDBase::YDString& path);
    bool LoadFromSlot(const YDBase::YDString& heroFolderName, int32_t slot, int32_t saveType);
    // The module name in the kept file bytes; empty when there are none.
    YDBase::YDString PeekModuleName() const;
    // Turns the kept file bytes into the save document and frees them.
    bool OpenDocument();
    bool ReadAddInList(YDBase::YDDynArray<SavedAddIn>& out) const;
    size_t GetFileBytesLength() const { return m_fileBytes.size(); }

    // --- Writing a save ---
    bool EnsureHeroFolder();
    // The hero has a folder name and its folder is there below PLAYERS (the hero was saved).
    bool HeroFolderExists() const;
    bool EnsureSlotFolder(int32_t slot, int32_t saveType);
    // Creates and fills the metadata document.
    void BuildMetadata(const YDBase::YDString& saveName);
    // Writes the save file, its metadata companion and the hero picture copy in place of the slot
    // folder's contents. False, with the slot's previous save untouched, when anything fails
    // before the new folder is swapped in.
    bool WriteSaveFiles(int32_t slot, int32_t saveType, const YDBase::YDString& saveName,
                        const YDBase::YDString& externalCopyPath);

    // --- Reading the document ---
    // The area's entry of field 16001 (string field 1 equal to the name), or an empty handle.
    GFF4Struct FindAreaEntry(const YDBase::YDString& areaName) const;
    // The areas' entries (field 16001) go: a game going on with a hero taken from this document
    // must not find the areas of that hero's world as its own.
    void ForgetAreas();
    void SetCheatUsedFlag();

    GFF4Struct GetRootStruct() const;
    GFF4Struct GetModuleStruct() const;
    GFF4Struct GetPlayerStruct() const;
    GFF4Struct GetPlayerCreatureStruct() const;
    GFF4Struct GetPartyStruct() const;
    GFF4Struct GetVersionStruct() const;
    GFF4Struct GetGameStateStruct() const;
    GFF4Struct GetStoryStruct() const;
    GFF4Struct GetMetadataRoot() const;

    // The schema index of a struct type in the save document (the parts that create structs of
    // that type use it), or -1.
    int32_t GetStructIndex(uint32_t structType) const;

    const YDBase::YDString& GetHeroFolderName() const { return m_heroFolderName; }
    // False, with the name unchanged, for a name that is not one safe path component (empty
    // clears it).
    bool SetHeroFolderName(const YDBase::YDString& name);

    // The screenshots taken for achievements while this hero played: achievement id and file name.
    void RecordAchievementScreenshot(uint32_t achievement, const YDBase::YDString& fileName)
    {
        m_achievementScreenshots.emplace_back(achievement, fileName);
    }
    const std::vector<std::pair<uint32_t, YDBase::YDString>>& GetAchievementScreenshots() const
    {
        return m_achievementScreenshots;
    }

    // When the save was asked for, in microseconds.
    void SetTimeStamp(int64_t microseconds) { m_timeStamp = microseconds; }
    int64_t GetTimeStamp() const { return m_timeStamp; }

private:
    bool ResolveStructTypes();

    int64_t m_timeStamp = 0;
    std::vector<uint8_t> m_fileBytes;
    std::unique_ptr<GFF4Document> m_document;
    std::unique_ptr<GFF4Document> m_metadata;
    YDBase::YDString m_heroFolderName;
    std::vector<std::pair<uint32_t, YDBase::YDString>> m_achievementScreenshots;
};
