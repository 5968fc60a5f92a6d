// The save document's schema: the owners' struct declarations, in the order that fixes each
// struct's index, and the top-level definition over them.
#include "client/SaveGameGff.h"
#include "client/saves/SaveParticipants.h"

#include "client/CCPlayer.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/IPlayerWorld.h"
#include "client/module/CCModule.h"
#include "client/module/CSAreaList.h"
#include "client/story/StoryExport.h"

#include "base/binary/LittleEndian.h"
#include "base/log/Log.h"
#include "base/objects/CGameObjectArray.h"
#include "base/time/WorldTimer.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4StructDefinition.h"

#include <array>

namespace SaveSchema
{
namespace
{
// The parameter takes only a four-character literal, whose terminator makes it char[5]; a shorter
// or longer code does not compile.
constexpr uint32_t kStructType(const char (&code)[5])
{
    return YDBase::FourCC(code);
}

// The owners of the structs. The player record and the party take their shape from the world
// behind the player and the AI master's struct from the game layer's master; a game without them
// (tools, tests of the storage alone) still gets a complete document, with those structs empty.
int32_t DeclarePlayer(GFF4Document& document)
{
    return CCPlayer::DeclareSaveStructs(document);
}

int32_t DeclareParty(GFF4Document& document)
{
    // Both ways out answer with a struct index, because DeclareSaveSchema refuses the whole schema
    // when PRTY has none.
    if (Client::IPlayerWorld* world = Client::GetPlayerWorld())
        return world->DefinePartyStruct(document);
    return document.AddStructDefinition(GFF4StructDefinition(kStructType("PRTY")));
}

int32_t DeclareAIMaster(GFF4Document& document)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (Client::IAIMaster* master = app ? app->GetAIMaster() : nullptr)
        return master->DeclareSaveStruct(document);
    return document.AddStructDefinition(GFF4StructDefinition(kStructType("AIMS")));
}

int32_t DeclareObjectList(GFF4Document& document)
{
    return CGameObjectArray::DeclareRangeStruct(document);
}

// An entry's position is its Owner value: DeclareAIMaster stands at 4 because Owner::AIMaster is
// 4. An owner added to the enum needs its entry here at the same place; a list that is too short
// compiles, fills up with null at the end, and DeclareOwner would call that null.
constexpr std::array<Declare, static_cast<size_t>(Owner::Count)> kOwnerDeclarations = {
    CCModule::DeclareSaveStruct, CSAreaList::DeclareAreaEntryStruct, DeclarePlayer,
    DeclareParty,                DeclareAIMaster,                    DeclareObjectList,
    StoryExport::DefineStoryStructs,
};

// The array starts out all null, and null means that nothing replaces the owner's own declaration.
// It is made on the first call, so a registration during static initialisation finds it ready.
std::array<Declare, static_cast<size_t>(Owner::Count)>& Registered()
{
    static std::array<Declare, static_cast<size_t>(Owner::Count)> registered{};
    return registered;
}

// Rejects the -1 of a refused declaration as well as an index above TypeMask, which would run into
// the flag bits once it is combined with them.
bool IsIndex(int32_t index)
{
    return index >= 0 && static_cast<uint32_t>(index) <= GFF4::TypeMask;
}

// A field's type word holds the index of its struct in the low bits and the flags above them. The
// index has to pass IsIndex first: -1 would turn into 0xFFFFFFFF and set every flag.
uint32_t EmbeddedStruct(int32_t index)
{
    return GFF4::StructFlag | static_cast<uint32_t>(index);
}

uint32_t ListOfStructs(int32_t index)
{
    return GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(index);
}

// Both indices go into the field types unchecked, so the caller tests them before calling.
int32_t DeclareGameState(GFF4Document& document, int32_t worldClock, int32_t aiMaster)
{
    GFF4StructDefinition definition(kStructType("GMST"));
    definition.AddField(SaveGameGff::kWorldClockLabel, EmbeddedStruct(worldClock));
    definition.AddField(SaveGameGff::kAIMasterLabel, EmbeddedStruct(aiMaster));
    definition.AddField(SaveGameGff::kNextEffectIdLabel, GFF4::Int32);
    return document.AddStructDefinition(definition);
}

int32_t DeclareVersion(GFF4Document& document)
{
    GFF4StructDefinition definition(kStructType("VERS"));
    definition.AddField(SaveGameGff::kBuildNumberLabel, GFF4::Int32);
    definition.AddField(SaveGameGff::kFormatVersionLabel, GFF4::Int32);
    definition.AddField(SaveGameGff::kCheatUsedLabel, GFF4::UInt8);
    return document.AddStructDefinition(definition);
}

int32_t DeclareAddIn(GFF4Document& document)
{
    GFF4StructDefinition definition(kStructType("ADIN"));
    // Eleven string fields: 16420 takes the add-in's id and 16421 to 16430 its ten titles, as
    // WriteGameState fills them.
    for (uint32_t label = 16420; label <= 16430; ++label)
        definition.AddField(label, GFF4::String);
    return document.AddStructDefinition(definition);
}
}

void RegisterDeclaration(Owner owner, Declare declare)
{
    if (owner >= Owner::Count)
        return;
    Registered()[static_cast<size_t>(owner)] = declare;
}

int32_t DeclareOwner(Owner owner, GFF4Document& document)
{
    if (owner >= Owner::Count)
        return -1;
    const size_t i = static_cast<size_t>(owner);
    // The lookup happens on each call, so a registration affects the schemas declared after it and
    // leaves finished ones alone.
    const Declare declare = Registered()[i] ? Registered()[i] : kOwnerDeclarations[i];
    return declare(document);
}

bool DeclareSaveSchema(GFF4Document& document)
{
    // The order of the declarations decides the struct indices that saves hold.
    const int32_t module = DeclareOwner(Owner::Module, document);
    const int32_t areaEntry = DeclareOwner(Owner::AreaEntry, document);
    const int32_t player = DeclareOwner(Owner::Player, document);
    const int32_t party = DeclareOwner(Owner::Party, document);
    const int32_t aiMaster = DeclareOwner(Owner::AIMaster, document);
    // The clock is no Owner, so RegisterDeclaration cannot replace it. It has to come before the
    // game state, whose definition contains its index.
    const int32_t worldClock = YD::WorldTimer::DeclareSaveStruct(document);
    // When either part was refused, GMST is not declared at all and its -1 is caught by the check
    // below.
    const int32_t gameState = IsIndex(worldClock) && IsIndex(aiMaster) ? DeclareGameState(document, worldClock, aiMaster) : -1;
    const int32_t version = DeclareVersion(document);
    // The area entry is checked although no field of the root names its index, since the areas are
    // stored in a generic list.
    if (!IsIndex(module) || !IsIndex(areaEntry) || !IsIndex(player) || !IsIndex(party) || !IsIndex(gameState) ||
        !IsIndex(version))
    {
        QM_LOG(Error, u"Save schema: a struct definition was refused (MODU %d, ARE1 %d, PLYR %d, PRTY %d, GMST %d, VERS %d)",
               module, areaEntry, player, party, gameState, version);
        return false;
    }

    GFF4StructDefinition root;
    root.AddField(SaveGameGff::kModuleLabel, EmbeddedStruct(module));
    root.AddField(SaveGameGff::kAreasLabel, GFF4::GenericList);
    root.AddField(SaveGameGff::kPlayerLabel, EmbeddedStruct(player));
    root.AddField(SaveGameGff::kPartyLabel, EmbeddedStruct(party));
    root.AddField(SaveGameGff::kGameStateLabel, EmbeddedStruct(gameState));
    // Only the declarations reach the document here, while root is a local definition until it is
    // handed over at the end. The AddField calls between them therefore take no struct index, and
    // the objects, ADIN and SSF1 follow VERS in that order.
    const int32_t objects = DeclareOwner(Owner::ObjectList, document);
    root.AddField(SaveGameGff::kVersionLabel, EmbeddedStruct(version));
    const int32_t addIn = DeclareAddIn(document);
    const int32_t story = DeclareOwner(Owner::Story, document);
    if (!IsIndex(objects) || !IsIndex(addIn) || !IsIndex(story))
    {
        QM_LOG(Error, u"Save schema: a struct definition was refused (objects %d, ADIN %d, SSF1 %d)", objects, addIn,
               story);
        return false;
    }
    root.AddField(SaveGameGff::kObjectsLabel, ListOfStructs(objects));
    root.AddField(SaveGameGff::kAddInsLabel, ListOfStructs(addIn));
    root.AddField(SaveGameGff::kStoryLabel, EmbeddedStruct(story));
    // This comes last because the root's field types contain the indices of the structs declared
    // above.
    if (document.SetRootStructDefinition(root) < 0)
    {
        QM_LOG(Error, u"Save schema: the top-level definition was refused");
        return false;
    }
    return true;
}

// The metadata is one flat struct of twelve fields, six strings and six integers, with no embedded
// structs, so no owner takes part and no index has to be checked.
bool DeclareMetadataSchema(GFF4Document& document)
{
    GFF4StructDefinition root;
    for (uint32_t label : {16807u, 16800u, 16511u})
        root.AddField(label, GFF4::String);
    for (uint32_t label = 16801; label <= 16806; ++label)
        root.AddField(label, GFF4::Int32);
    for (uint32_t label : {16808u, 16809u, 16810u})
        root.AddField(label, GFF4::String);
    return document.SetRootStructDefinition(root) >= 0;
}
}

// The same object is returned on each call, by reference, so what start-up assigns is what the
// steps later find. Until then each entry is an empty function, which has to be tested before it
// is called.
SaveParticipants& GetSaveParticipants()
{
    static SaveParticipants participants;
    return participants;
}
