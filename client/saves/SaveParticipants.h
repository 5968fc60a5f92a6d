#pragma once
// The parts of the game that write their state into a save and read it back, as the save storage
// and the loading mode's save and load steps reach them. Each owner fills its entries once at
// start-up (the program's entry wires them); an empty entry is an owner that is not there, and
// its step does nothing.
//
// Struct definitions: every owner of a top-level struct of the save document declares it in a
// document's schema and returns the struct's index (or -1). The storage calls them in a fixed order
// while it builds the document's top-level definition, for a new document and for a save being
// reopened. A registration replaces an owner's declaration (tests and tools use it).

#include "base/containers/YDDynArray.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <functional>

class GFF4Document;
class GFF4Struct;
class SaveGameGff;
struct SavedAddIn;

namespace SaveSchema
{
enum class Owner : int32_t
{
    Module,     // "MODU", field 16000
    AreaEntry,  // "ARE1", the elements of field 16001
    Player,     // "PLYR", field 16002 (and the player creature's struct)
    Party,      // "PRTY", field 16003
    AIMaster,   // "AIMS", field 16636 of the game state
    ObjectList, // the element struct of field 16500
    Story,      // "SSF1" with its element structs, field 16008
    Count,
};

using Declare = int32_t (*)(GFF4Document& document);

// Replaces the owner's declaration; null restores the owner's own.
void RegisterDeclaration(Owner owner, Declare declare);
// Declares the owner's struct into the document's pending schema; its index or -1.
int32_t DeclareOwner(Owner owner, GFF4Document& document);
// Declares every struct and the top-level definition in the pending schema. False when any
// definition is refused.
bool DeclareSaveSchema(GFF4Document& document);
// The metadata document's top-level definition.
bool DeclareMetadataSchema(GFF4Document& document);
}

// What the metadata of a save says about the hero, as the player's owner reports it.
struct SaveMetadataFacts
{
    bool hasCreature = false;
    YDBase::YDString creatureName;
    YDBase::YDString areaName;
    YDBase::YDString storyText;
    int32_t secondsPlayed = 0;
    int32_t level = 0;
    bool hasStats = false;
    int32_t heroClass = 0;
    int32_t background = 0;
    bool hasGenderRecord = false;
    int32_t gender = 0;
    int32_t race = 0;
    // The ability set's ";"-separated module lists; `moduleName` and `moduleOverride` (the current
    // module's name and its "ModuleOverrides" entry) are appended when missing.
    bool hasAbilitySet = false;
    YDBase::YDString moduleNames;
    YDBase::YDString moduleOverrides;
    bool hasModule = false;
    YDBase::YDString moduleName;
    YDBase::YDString moduleOverride;
};

struct SaveParticipants
{
    // --- Saving ---
    // The module's area list starts writing the loaded areas into field 16001, and reports when
    // it has finished (polled once per frame).
    std::function<bool(SaveGameGff&)> beginAreaWrite;
    std::function<bool()> isAreaWriteFinished;
    // The player's party prepares its state.
    std::function<void()> prepareParty;
    // The player record (the save type: a post-campaign save places the hero for the write).
    std::function<bool(SaveGameGff&, int32_t saveType)> writePlayer;
    // Every game object into the root struct.
    std::function<bool(SaveGameGff&)> writeObjects;
    std::function<bool(GFF4Struct& aiMaster)> writeAIMaster;
    std::function<int32_t()> getNextEffectId;
    // The enabled add-ins the game depends on (id and display names by language, see the ADIN
    // labels).
    std::function<void(YDBase::YDDynArray<SavedAddIn>&)> getEnabledAddIns;
    // What the metadata says of the hero; false when there is no player.
    std::function<bool(SaveMetadataFacts&)> describePlayer;
    // The graphics front end saves the screenshot to the path.
    std::function<bool(const YDBase::YDString& path)> saveScreenshot;
    // The story export writes its XML into the slot folder.
    std::function<void(SaveGameGff&, const YDBase::YDString& slotFolder)> writeStory;

    // --- Loading ---
    std::function<bool(SaveGameGff&)> readObjects;
    std::function<void(int32_t nextEffectId)> setNextEffectId;
    // The talk table's female variants (player creature struct 16320, field 16322 is 2).
    std::function<void(bool female)> useFemaleTalkTable;
    std::function<bool(SaveGameGff&)> createParty;
    std::function<bool(SaveGameGff&)> restorePlayer;
    std::function<bool(const GFF4Struct& aiMaster)> readAIMaster;
};

// The one set of participants.
SaveParticipants& GetSaveParticipants();
