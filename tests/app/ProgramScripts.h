#pragma once
// Engine command ids and the module-event preamble for the module scripts the program tests write
// with the test assembler.

#include "tests/support/Gff32TestFiles.h"
#include "tests/support/ScriptAssembler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ProgramScript
{
constexpr int16_t PrintToLog = 5;
constexpr int16_t Effect = 19;
constexpr int16_t GetPosition = 21;
constexpr int16_t SetPosition = 22;
constexpr int16_t Vector = 41;
constexpr int16_t IntToString = 50;
constexpr int16_t FloatToString = 52;
constexpr int16_t ObjectToString = 54;
constexpr int16_t VectorToString = 55;
constexpr int16_t Event = 106;
constexpr int16_t GetCurrentEvent = 108;
constexpr int16_t GetEventCreator = 109;
constexpr int16_t GetEventType = 111;
constexpr int16_t GetEventInteger = 113;
constexpr int16_t GetEventObject = 117;
constexpr int16_t DelayEvent = 128;
constexpr int16_t GetAppearanceType = 150;
constexpr int16_t SetAppearanceType = 178;
constexpr int16_t GetThreatValueByObjectId = 198;
constexpr int16_t UpdateThreatTable = 204;
constexpr int16_t IsObjectValid = 206;
constexpr int16_t GetTag = 209;
constexpr int16_t GetObjectByTag = 211;
constexpr int16_t CreateItemOnObject = 212;
constexpr int16_t GetArea = 223;
constexpr int16_t GetModule = 224;
constexpr int16_t GetItemStackSize = 300;
constexpr int16_t CreateObject = 306;
constexpr int16_t LoadItemsFromTemplate = 340;
constexpr int16_t MoveAllItems = 350;
constexpr int16_t FireHomingProjectile = 370;
constexpr int16_t RemoveItemsByTag = 379;
constexpr int16_t CountItemsByTag = 380;
constexpr int16_t GetLocation = 457;
constexpr int16_t GetGroupHostility = 466;
constexpr int16_t SetGroupHostility = 467;
constexpr int16_t IsHostile = 468;
constexpr int16_t SetGroupId = 470;
constexpr int16_t GetHero = 502;
constexpr int16_t AutoSave = 513;
constexpr int16_t GetGameMode = 529;
constexpr int16_t AddCommand = 533;
constexpr int16_t CommandAttack = 566;
constexpr int16_t CommandWait = 578;
constexpr int16_t ApplyEffectOnObject = 597;
constexpr int16_t SetCreatureIsStatue = 642;
constexpr int16_t GetPartyPlotFlag = 660;
constexpr int16_t SpawnBodyBag = 672;
constexpr int16_t SetEffectInteger = 684;
constexpr int16_t WorldMapStartTravelling = 696;
constexpr int16_t SetCreaturesTimeBeforeDecay = 702;
constexpr int16_t GetCommandQueueSize = 724;
constexpr int16_t SetCreatureProperty = 740;
constexpr int16_t DoAreaTransition = 745;
constexpr int16_t SetWorldMapLocationStatus = 753;
constexpr int16_t SetWorldMapPrimary = 755;
constexpr int16_t SetLookAtEnabled = 805;
constexpr int16_t GetCreatureBodyBag = 827;

// The module's start event runs inside the load, before any area exists: it reaches the hero but
// not the world.
constexpr int32_t ModuleStartEvent = 19;
// The entry area hears this once the party stands in it on a new game (a load from a save sends
// another); the fixture's entry area runs the module's event script, so a module script that acts
// in the world waits for it.
constexpr int32_t PartyArrivesEvent = 38;
constexpr int32_t ModulePreLoadEvent = 63;
constexpr int32_t CreatureObjectMask = 1 << 5;
// The creature property that SetCreatureProperty's health calls name.
constexpr int32_t HealthProperty = 7;

// SetCreatureProperty(hero, health, `health`) for the base value (kind 2) and the current one (3):
// what character creation gives a hero, and without which it counts as dead.
inline void GiveHeroHealth(QmTest::ScriptAssembler& code, float health)
{
    for (const int32_t kind : {2, 3})
        code.Int(kind).Float(health).Int(HealthProperty).Command(GetHero, 0).Command(SetCreatureProperty, 4);
}

// The bytes of a template file of the type ("UTC ", "UTP ", ...) for WriteModuleFile.
inline std::string TemplateFile(const Gff32Test::Builder& builder, const char* type)
{
    const std::vector<uint8_t> bytes = builder.Write(type);
    return std::string(bytes.begin(), bytes.end());
}

// CreateObject(creature, template, GetLocation(hero), tag, active), its result dropped.
inline void MakeCreatureBesideHero(QmTest::ScriptAssembler& code, const char* resource, const char* tag)
{
    code.Int(1).String(tag).Command(GetHero, 0).Command(GetLocation, 1);
    code.String(resource, ScriptCode::TypeResource).Int(CreatureObjectMask).Command(CreateObject, 5);
    code.MoveStackTop(-4);
}

// Logs `label`, then on the next line (where LoggedValue reads it) the current event's type.
inline void LogEventType(QmTest::ScriptAssembler& code, const char* label)
{
    code.String(label).Command(PrintToLog, 1);
    code.Command(GetCurrentEvent, 0).Command(GetEventType, 1);
    code.Command(IntToString, 1).Command(PrintToLog, 1);
}

// Logs `label`, then on the next line the current event's integer `index`.
inline void LogEventInteger(QmTest::ScriptAssembler& code, const char* label, int32_t index)
{
    code.String(label).Command(PrintToLog, 1);
    code.Int(index).Command(GetCurrentEvent, 0).Command(GetEventInteger, 2);
    code.Command(IntToString, 1).Command(PrintToLog, 1);
}

// Jumps to `otherwise` unless the current event is of `type`.
inline void OnEvent(QmTest::ScriptAssembler& code, int32_t type, const char* otherwise)
{
    code.Command(GetCurrentEvent, 0).Command(GetEventType, 1).Int(type);
    code.Binary(ScriptCode::EQUAL).Jump(ScriptCode::JUMP_IF_ZERO, otherwise);
}

constexpr int16_t BeginConversation = 440;
constexpr int32_t GameModeChangeEvent = 60;
constexpr int16_t SplitString = 383;
constexpr int16_t LoadCutscene = 647;

// LoadCutscene(resource, hero, 0, ["hero"], [hero], 0): the cutscene with the hero as its actor
// "hero".
inline void LoadCutsceneWithHero(QmTest::ScriptAssembler& code, const char* resource)
{
    code.Int(0);
    code.Default(ScriptCode::TypeArrayObject);
    code.Command(GetHero, 0).Int(0).Element(ScriptCode::STORE_ELEMENT_TOP, -12).MoveStackTop(-4);
    code.String("hero").Command(SplitString, 1);
    code.Int(0).Command(GetHero, 0);
    code.String(resource, ScriptCode::TypeResource).Command(LoadCutscene, 6);
}

// Client script commands (the client's prints go to the "SniffTest" channel).
constexpr int16_t ClientPrintToLog = 19;
constexpr int16_t ClientGetTokenFloat = 30;
constexpr int16_t ClientAnimationLength = 45;
constexpr int16_t ClientAnimationEventTime = 46;
constexpr int16_t ClientFloatToString = 61;

// Client script code that logs a label line, then the float the `push` code leaves on the stack
// with three decimals.
template <class Push>
void ClientLogFloat(QmTest::ScriptAssembler& code, const std::string& label, Push push)
{
    code.Int(0).String(label).Command(ClientPrintToLog, 2);
    code.Int(0).Int(3).Int(0);
    push(code);
    code.Command(ClientFloatToString, 3).Command(ClientPrintToLog, 2);
}

// A script that writes one line to the script log and ends.
inline std::string LogLineScript(const std::string& text)
{
    QmTest::ScriptAssembler code;
    code.String(text).Command(PrintToLog, 1);
    code.Return();
    return code.File();
}

// A module event script that logs every game-mode change ("<prefix> mode", then the new mode) and,
// on entering the explore mode, begins the conversation between the hero and the fixture's
// waypoint ("<prefix> begun", then the command's answer). The fixture's hero has no hit points and
// counts as dead, so the waypoint speaks to it.
inline std::string ConversationOnExploreScript(const std::string& prefix, const std::string& conversation)
{
    QmTest::ScriptAssembler code;
    OnEvent(code, GameModeChangeEvent, "end");
    code.String(prefix + " mode").Command(PrintToLog, 1);
    code.Int(0).Command(GetCurrentEvent, 0).Command(GetEventInteger, 2);
    code.Command(IntToString, 1).Command(PrintToLog, 1);
    code.Int(0).Command(GetCurrentEvent, 0).Command(GetEventInteger, 2).Int(0);
    code.Binary(ScriptCode::EQUAL).Jump(ScriptCode::JUMP_IF_ZERO, "end");
    code.String(conversation, ScriptCode::TypeResource);
    code.Int(0).String("qm_fixture_waypoint").Command(GetObjectByTag, 2);
    code.Command(GetHero, 0).Command(BeginConversation, 3);
    code.String(prefix + " begun").Command(PrintToLog, 1);
    code.Command(IntToString, 1).Command(PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}
}
