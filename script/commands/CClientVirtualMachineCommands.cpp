/*
 * Runs the commands of client scripts: each command id leads through a table to a handler, either
 * one of this class or an inherited engine handler. InitCommands turns the table into an array of
 * slots, and RunCommand picks the slot and calls its handler with the id that handler expects.
 * Delayed and stepped situations go to the per-frame AI master as events addressed to the script's
 * caller. The hooks for engine structures and the debugger give empty answers. The console's
 * script runner is registered here too, but it runs its script on the game machine, not on the
 * client one.
 */
#include "script/commands/CClientVirtualMachineCommands.h"

#include "base/globals/ConsoleCommands.h"
#include "client/CClientExoApp.h"
#include "client/CCPlayer.h"
#include "client/GameLayerServices.h"
#include "client/module/CCModule.h"
#include "resources/manager/ResourceManager.h"
#include "script/ai/AIEventPayload.h"
#include "script/ai/GameLayerAIWorld.h"
#include "script/commands/ScriptDelay.h"
#include "script/data/ScriptVarTable.h"
#include "script/vm/CVirtualMachine.h"
#include "world/actions/WorldEngineStructures.h"

namespace
{
using ClientCommands = CClientVirtualMachineCommands;
using E = CVirtualMachineCommands;

// One row of the client command table, copied into the slot of its id by InitCommands.
struct ClientCommandEntry
{
    int32_t id;
    // A pointer to a member of the client class can also hold a member of its base, so one field
    // serves both the client's own handlers and the engine's.
    ClientCommands::ClientHandler handler;
    // Engine handlers that serve several engine ids tell them apart by the id they are called
    // with, so a client row that repeats one of them names the engine id it stands for.
    int32_t engineId = -1;
};

// The client command table. Rows that do an engine command's work run the engine handler on the
// client machine's stack; ids 36 and 69 have never had a command.
const ClientCommandEntry ClientCommandTable[] = {
    {0, &E::ExecuteCommandConsoleCommand},       // CLIENTCOMMAND_CONSOLECOMMAND
    {1, &ClientCommands::ExecuteClientIsGameReady},          // CLIENTCOMMAND_ISGAMEREADY
    {2, &ClientCommands::ExecuteClientShowStartMenu},        // CLIENTCOMMAND_SHOWSTARTMENU
    {3, &ClientCommands::ExecuteClientMovePlayerTo},         // CLIENTCOMMAND_MOVEPLAYERTO
    {4, &E::ExecuteCommandVector},               // CLIENTCOMMAND_VECTOR
    {5, &ClientCommands::ExecuteClientEquipItem}, // CLIENTCOMMAND_EQUIPITEM
    {6, &ClientCommands::ExecuteClientConsume},               // CLIENTCOMMAND_NOOPOBJECT
    {7, &ClientCommands::ExecuteClientGetItemInEquipSlot}, // CLIENTCOMMAND_GETITEMINEQUIPSLOT
    {8, &ClientCommands::ExecuteClientPrint},                 // CLIENTCOMMAND_PRINTSTRING
    {9, &ClientCommands::ExecuteClientAssert},                // CLIENTCOMMAND_ASSERT
    {10, &ClientCommands::ExecuteClientSetSituationStepLimit}, // CLIENTCOMMAND_SETSITUATIONSTEPLIMIT
    {11, &ClientCommands::ExecuteClientGetPartyMember},       // CLIENTCOMMAND_GETPARTYMEMBER
    {12, &ClientCommands::ExecuteClientSelectedPartyMembers}, // CLIENTCOMMAND_GETSELECTEDPARTYMEMBER
    {13, &ClientCommands::ExecuteClientGetIsObjectValid},     // CLIENTCOMMAND_GETISOBJECTVALID
    {14, &ClientCommands::ExecuteClientGetPosition},          // CLIENTCOMMAND_GETPOSITION
    {15, &E::ExecuteCommandGetObjectByTag},       // CLIENTCOMMAND_GETOBJECTBYTAG
    {16, &ClientCommands::ExecuteClientGetDistanceBetweenObjects}, // CLIENTCOMMAND_GETDISTANCEBETWEENOBJECTS
    {17, &ClientCommands::ExecuteClientGetCurrentAnimation}, // CLIENTCOMMAND_GETCURRENTANIMATION
    {18, &ClientCommands::ExecuteClientPlayerInteract},       // CLIENTCOMMAND_PLAYERINTERACT
    {19, &ClientCommands::ExecuteClientPrint},                // CLIENTCOMMAND_PRINTTOLOG
    {20, &ClientCommands::ExecuteClientQuitGame}, // CLIENTCOMMAND_QUITGAME
    {21, &E::ExecuteCommandStringToInt},         // CLIENTCOMMAND_STRINGTOINT
    {22, &ClientCommands::ExecuteClientPlayerAttack},         // CLIENTCOMMAND_PLAYERATTACK
    {23, &ClientCommands::ExecuteClientCreaturePropertyEntry}, // CLIENTCOMMAND_GETCREATUREPROPERTY7CURRENT
    {24, &ClientCommands::ExecuteClientCreaturePropertyEntry}, // CLIENTCOMMAND_GETCREATUREPROPERTY11TOTAL
    {25, &ClientCommands::ExecuteClientGetIsDead},            // CLIENTCOMMAND_GETISDEAD
    {26, &ClientCommands::ExecuteClientPlayerUseAbility},     // CLIENTCOMMAND_PLAYERUSEABILITY
    {27, &E::ExecuteCommandIntToString},         // CLIENTCOMMAND_INTTOSTRING
    {28, &ClientCommands::ExecuteClientConsume},              // CLIENTCOMMAND_NOOPSTRING
    {29, &ClientCommands::ExecuteClientToken}, // CLIENTCOMMAND_GETTOKENINT
    {30, &ClientCommands::ExecuteClientToken}, // CLIENTCOMMAND_GETTOKENFLOAT
    {31, &ClientCommands::ExecuteClientToken}, // CLIENTCOMMAND_GETTOKENSTRING
    {32, &ClientCommands::ExecuteClientToken}, // CLIENTCOMMAND_SETTOKENINT
    {33, &ClientCommands::ExecuteClientToken}, // CLIENTCOMMAND_SETTOKENFLOAT
    {34, &ClientCommands::ExecuteClientToken}, // CLIENTCOMMAND_SETTOKENSTRING
    {35, &ClientCommands::ExecuteClientSelectedPartyMembers}, // CLIENTCOMMAND_GETSELECTEDPARTYMEMBERCOUNT
    {37, &ClientCommands::ExecuteClientConsume},              // CLIENTCOMMAND_NOOPSTRINGFLOAT
    {38, &E::ExecuteCommandIntToFloat},          // CLIENTCOMMAND_INTTOFLOAT
    {39, &E::ExecuteCommandFloatToInt},          // CLIENTCOMMAND_FLOATTOINT
    {40, &ClientCommands::ExecuteClientPlayerTalk},           // CLIENTCOMMAND_PLAYERTALK
    {41, &ClientCommands::ExecuteClientPrintToLogWindow},     // CLIENTCOMMAND_PRINTTOLOGWINDOW
    {42, &ClientCommands::ExecuteClientChooseConversationResponse}, // CLIENTCOMMAND_CHOOSECONVERSATIONRESPONSE
    {43, &ClientCommands::ExecuteClientPlayAnimation}, // CLIENTCOMMAND_PLAYANIMATION
    {44, &ClientCommands::ExecuteClientPlayOverlayAnimation}, // CLIENTCOMMAND_PLAYOVERLAYANIMATION
    {45, &ClientCommands::ExecuteClientAnimationData},        // CLIENTCOMMAND_GETANIMATIONLENGTH
    {46, &ClientCommands::ExecuteClientAnimationData},        // CLIENTCOMMAND_GETANIMATIONEVENTTIME
    {47, &ClientCommands::ExecuteClientSetCombatState},       // CLIENTCOMMAND_SETCOMBATSTATE
    {48, &ClientCommands::ExecuteClientGetPlayerAreaResRef},  // CLIENTCOMMAND_GETPLAYERAREARESREF
    {49, &ClientCommands::ExecuteClientVectorToString},       // CLIENTCOMMAND_VECTORTOSTRING
    {50, &ClientCommands::ExecuteClientIsInConversation},     // CLIENTCOMMAND_ISINCONVERSATION
    {51, &E::ExecuteCommandGetStringLength},     // CLIENTCOMMAND_GETSTRINGLENGTH
    {52, &E::ExecuteCommandSubString},           // CLIENTCOMMAND_SUBSTRING
    {53, &E::ExecuteCommandGetCombatState},      // CLIENTCOMMAND_GETCOMBATSTATE
    {54, &ClientCommands::ExecuteClientIsSituationStepAllowed}, // CLIENTCOMMAND_ISSITUATIONSTEPALLOWED
    {55, &ClientCommands::ExecuteClientRulesTable}, // CLIENTCOMMAND_GET2DARESOURCE
    {56, &ClientCommands::ExecuteClientRulesTable}, // CLIENTCOMMAND_GET2DASTRING
    {57, &ClientCommands::ExecuteClientRulesTable}, // CLIENTCOMMAND_GET2DAINT
    {58, &ClientCommands::ExecuteClientRulesTable}, // CLIENTCOMMAND_GET2DAFLOAT
    {59, &ClientCommands::ExecuteClientRulesTable}, // CLIENTCOMMAND_GET2DAROWS
    {60, &ClientCommands::ExecuteClientRulesTable}, // CLIENTCOMMAND_GET2DACOLUMNS
    {61, &ClientCommands::ExecuteClientFloatToString},        // CLIENTCOMMAND_FLOATTOSTRING
    {62, &ClientCommands::ExecuteClientGetArraySize},         // CLIENTCOMMAND_GETARRAYSIZE
    {63, &ClientCommands::ExecuteClientRandom},               // CLIENTCOMMAND_RANDOM
    {64, &ClientCommands::ExecuteClientIsObjectEnabled},      // CLIENTCOMMAND_GETOBJECTENABLED
    {65, &ClientCommands::ExecuteClientFloatFunction},        // CLIENTCOMMAND_SQRT
    {66, &ClientCommands::ExecuteClientRoom},                 // CLIENTCOMMAND_GETROOMID
    {67, &ClientCommands::ExecuteClientRoom},                 // CLIENTCOMMAND_GETROOMVALUE
    {68, &ClientCommands::ExecuteClientGetTickCount},         // CLIENTCOMMAND_GETTICKCOUNT
    {70, &ClientCommands::ExecuteClientGetTag},               // CLIENTCOMMAND_GETTAG
    {71, &ClientCommands::ExecuteClientGetIsHostile},         // CLIENTCOMMAND_GETISHOSTILE
    {72, &ClientCommands::ExecuteClientGetModuleFlag},        // CLIENTCOMMAND_GETMODULEFLAG
    {73, &ClientCommands::ExecuteClientGetEffects}, // CLIENTCOMMAND_GETEFFECTS
    {74, &ClientCommands::ExecuteClientGetEffects}, // CLIENTCOMMAND_GETHASEFFECT
    {75, &ClientCommands::ExecuteClientGetActiveWeaponSet}, // CLIENTCOMMAND_GETACTIVEWEAPONSET
    {76, &ClientCommands::ExecuteClientSwitchWeaponSet}, // CLIENTCOMMAND_SWITCHWEAPONSET
    {77, &ClientCommands::ExecuteClientTakeAllItems},         // CLIENTCOMMAND_TAKEALLITEMS
    {78, &ClientCommands::ExecuteClientMovie},                // CLIENTCOMMAND_PRINTMOVIEHIERARCHY
    {79, &ClientCommands::ExecuteClientMovie},                // CLIENTCOMMAND_ISMOVIEONSTAGE
    {80, &ClientCommands::ExecuteClientMovie},                // CLIENTCOMMAND_CALLFUNCTIONONMOVIE
    {81, &ClientCommands::ExecuteClientGetItemsInInventory},  // CLIENTCOMMAND_GETITEMSININVENTORY
    {82, &ClientCommands::ExecuteClientObjectToString},       // CLIENTCOMMAND_OBJECTTOSTRING
    {83, &E::ExecuteCommandFindSubString},       // CLIENTCOMMAND_FINDSUBSTRING
    {84, &ClientCommands::ExecuteClientGetModule},            // CLIENTCOMMAND_GETMODULE
    {85, &ClientCommands::ExecuteClientStringCase},           // CLIENTCOMMAND_STRINGUPPERCASE
    {86, &ClientCommands::ExecuteClientStringCase},           // CLIENTCOMMAND_STRINGLOWERCASE
    {87, &ClientCommands::ExecuteClientGetLocal},             // CLIENTCOMMAND_GETLOCALSTRING
    {88, &ClientCommands::ExecuteClientSetLocal},             // CLIENTCOMMAND_SETLOCALSTRING
    {89, &ClientCommands::ExecuteClientGetLocal},             // CLIENTCOMMAND_GETLOCALINT
    {90, &ClientCommands::ExecuteClientSetLocal},             // CLIENTCOMMAND_SETLOCALINT
    {91, &ClientCommands::ExecuteClientGetLocal},             // CLIENTCOMMAND_GETLOCALFLOAT
    {92, &ClientCommands::ExecuteClientSetLocal},             // CLIENTCOMMAND_SETLOCALFLOAT
    {93, &ClientCommands::ExecuteClientConsume},              // CLIENTCOMMAND_NOOPSTRING2
    {94, &ClientCommands::ExecuteClientObjectState}, // CLIENTCOMMAND_GETACTIVE
    {95, &ClientCommands::ExecuteClientSetActive},            // CLIENTCOMMAND_SETACTIVE
    {96, &E::ExecuteCommandGetPerceivedCreatureList, 169}, // CLIENTCOMMAND_GETPERCEIVEDCREATURELIST
    {97, &E::ExecuteCommandGetCreatureProperty}, // CLIENTCOMMAND_GETCREATUREPROPERTY
    {98, &E::ExecuteCommandSetCreatureProperty}, // CLIENTCOMMAND_SETCREATUREPROPERTY
    {99, &ClientCommands::ExecuteClientRulesTable}, // CLIENTCOMMAND_GETM2DASTRING
    {100, &ClientCommands::ExecuteClientRulesTable}, // CLIENTCOMMAND_GETM2DARESOURCE
    {101, &ClientCommands::ExecuteClientRulesTable}, // CLIENTCOMMAND_GETM2DAINT
    {102, &ClientCommands::ExecuteClientRulesTable}, // CLIENTCOMMAND_GETM2DAFLOAT
    {103, &ClientCommands::ExecuteClientRulesTable}, // CLIENTCOMMAND_GETM2DAROWS
    {104, &ClientCommands::ExecuteClientRulesTable}, // CLIENTCOMMAND_GETM2DACOLUMNS
    {105, &E::ExecuteCommandClearPerceptionList}, // CLIENTCOMMAND_CLEARPERCEPTIONLIST
    {106, &E::ExecuteCommandIsPerceiving, 170}, // CLIENTCOMMAND_ISPERCEIVING
    {107, &ClientCommands::ExecuteClientSetOrientation}, // CLIENTCOMMAND_SETORIENTATION
    {108, &ClientCommands::ExecuteClientGetPosition},         // CLIENTCOMMAND_GETORIENTATION
    {109, &ClientCommands::ExecuteClientSetOrientation},      // CLIENTCOMMAND_SETPOSITION
    {110, &ClientCommands::ExecuteClientGetScriptName},       // CLIENTCOMMAND_GETSCRIPTNAME
    {111, &E::ExecuteCommandGetResRefOrTag, 208}, // CLIENTCOMMAND_GETRESREF
    {112, &ClientCommands::ExecuteClientGetArea},             // CLIENTCOMMAND_GETATTACKTARGET
    {113, &E::ExecuteCommandGetCommandQueueSize}, // CLIENTCOMMAND_GETCOMMANDQUEUESIZE
    {114, &E::ExecuteCommandAddCommand}, // CLIENTCOMMAND_ADDCOMMAND
    {115, &E::ExecuteCommandBuildCommand, 560},  // CLIENTCOMMAND_COMMANDMOVETOOBJECT
    {116, &ClientCommands::ExecuteClientRandomFloat},         // CLIENTCOMMAND_RANDOMFLOAT
    {117, &E::ExecuteCommandIsStringEmpty},      // CLIENTCOMMAND_ISSTRINGEMPTY
    {118, &ClientCommands::ExecuteClientObjectState},         // CLIENTCOMMAND_GETCOMBATSTATEVALUE
    {119, &ClientCommands::ExecuteClientSetStealthMode}, // CLIENTCOMMAND_SETSTEALTHMODE
    {120, &E::ExecuteCommandSetTag}, // CLIENTCOMMAND_SETTAG
    {121, &E::ExecuteCommandSetPlaceableState, 287}, // CLIENTCOMMAND_SETPLACEABLESTATE
    {122, &E::ExecuteCommandIsInVolume, 39}, // CLIENTCOMMAND_INTRIGGER
    {123, &E::ExecuteCommandCheckLineOfSightObject, 46}, // CLIENTCOMMAND_CHECKLINEOFSIGHTOBJECT
    {124, &ClientCommands::ExecuteClientAbility},             // CLIENTCOMMAND_ADDABILITY
    {125, &ClientCommands::ExecuteClientAbility},             // CLIENTCOMMAND_GETHASABILITY
    {126, &E::ExecuteCommandPlaceableValue, 286}, // CLIENTCOMMAND_GETPLACEABLESTATE
    {127, &ClientCommands::ExecuteClientObjectState}, // CLIENTCOMMAND_GETSTEALTHMODE
    {128, &ClientCommands::ExecuteClientGetEffectId},         // CLIENTCOMMAND_GETEFFECTID
    {129, &E::ExecuteCommandGetEffectValid},     // CLIENTCOMMAND_GETEFFECTVALID
    {130, &E::ExecuteCommandGetRemainingCooldown}, // CLIENTCOMMAND_GETREMAININGCOOLDOWN
    {131, &ClientCommands::ExecuteClientGetCreatureGoreLevel}, // CLIENTCOMMAND_GETCREATUREGORELEVEL
    {132, &E::ExecuteCommandStringToFloat},      // CLIENTCOMMAND_STRINGTOFLOAT
    {133, &ClientCommands::ExecuteClientGetHero},             // CLIENTCOMMAND_GETHERO
    {134, &ClientCommands::ExecuteClientGetArea},             // CLIENTCOMMAND_GETAREA
    {135, &ClientCommands::ExecuteClientSetImmortal},         // CLIENTCOMMAND_SETIMMORTAL
    {136, &ClientCommands::ExecuteClientFloatFunction},       // CLIENTCOMMAND_COS
    {137, &ClientCommands::ExecuteClientFloatFunction},       // CLIENTCOMMAND_SIN
    {138, &ClientCommands::ExecuteClientFloatFunction},       // CLIENTCOMMAND_TAN
    {139, &ClientCommands::ExecuteClientFloatFunction},       // CLIENTCOMMAND_ACOS
    {140, &ClientCommands::ExecuteClientFloatFunction},       // CLIENTCOMMAND_ASIN
    {141, &ClientCommands::ExecuteClientFloatFunction},       // CLIENTCOMMAND_ATAN
    {142, &ClientCommands::ExecuteClientSelectedPartyMembers}, // CLIENTCOMMAND_GETSELECTEDPARTYMEMBERS
    {143, &E::ExecuteCommandItemIntValue, 136}, // CLIENTCOMMAND_GETITEMMATERIALTYPE
    {144, &E::ExecuteCommandDoAreaTransition, 745}, // CLIENTCOMMAND_DOAREATRANSITION
    {145, &E::ExecuteCommandOpenItemUpgradeGUI, 636}, // CLIENTCOMMAND_OPENITEMUPGRADEGUI
    {146, &E::ExecuteCommandPlaceableValue, 818}, // CLIENTCOMMAND_GETPLACEABLETREASURERANK
    {147, &E::ExecuteCommandGetCreatureRank},    // CLIENTCOMMAND_GETCREATURERANK
    {148, &ClientCommands::ExecuteClientGetGold},             // CLIENTCOMMAND_GETGOLD
    {149, &E::ExecuteCommandGetNearestObject, 435}, // CLIENTCOMMAND_GETNEARESTOBJECTBYTAG
    {150, &E::ExecuteCommandGetNearestObject, 433}, // CLIENTCOMMAND_GETNEARESTOBJECT
    {151, &E::ExecuteCommandGetNearestObject, 436}, // CLIENTCOMMAND_GETNEARESTOBJECTBYGROUP
    {152, &E::ExecuteCommandGetNearestObject, 127}, // CLIENTCOMMAND_GETNEARESTOBJECTBYHOSTILITY
    {153, &E::ExecuteCommandGetNearestObjectToLocation, 434}, // CLIENTCOMMAND_GETNEARESTOBJECTTOLOCATION
    {154, &ClientCommands::ExecuteClientIsObjectEnabled},     // CLIENTCOMMAND_ISOBJECTENABLED
    {155, &ClientCommands::ExecuteClientGetEffectVisualEffect}, // CLIENTCOMMAND_GETEFFECTVISUALEFFECT
    {156, &E::ExecuteCommandFireProjectile, 193}, // CLIENTCOMMAND_FIREPROJECTILE
    {157, &E::ExecuteCommandFireProjectile, 370}, // CLIENTCOMMAND_FIREHOMINGPROJECTILE
    {158, &ClientCommands::ExecuteClientSetTacticEntry},      // CLIENTCOMMAND_SETTACTICENTRY
    {159, &E::ExecuteCommandSetNumTactics},      // CLIENTCOMMAND_SETNUMTACTICS
    {160, &E::ExecuteCommandSetPrimaryControlled, 815}, // CLIENTCOMMAND_SETPRIMARYCONTROLLED
    {161, &E::ExecuteCommandGetCreatureBodyBag}, // CLIENTCOMMAND_GETBODYBAG
    {162, &E::ExecuteCommandGetObjectsInArea, 707}, // CLIENTCOMMAND_GETOBJECTSINAREA
    {163, &ClientCommands::ExecuteClientGetObjectType}, // CLIENTCOMMAND_GETOBJECTTYPE
    {164, &ClientCommands::ExecuteClientObjectState}, // CLIENTCOMMAND_GETINTERACTIVE
    {165, &E::ExecuteCommandPlaceableValue, 153}, // CLIENTCOMMAND_GETPLACEABLEBASETYPE
    {166, &E::ExecuteCommandItemIntValue, 135}, // CLIENTCOMMAND_GETBASEITEMTYPE
    {167, &E::ExecuteCommandGetCreatureTreasureCategory, 315}, // CLIENTCOMMAND_GETCREATURETREASURECATEGORY
    {168, &E::ExecuteCommandPlaceableValue, 817}, // CLIENTCOMMAND_GETPLACEABLETREASURECATEGORY
    {169, &E::ExecuteCommandItemIntValue, 291}, // CLIENTCOMMAND_GETITEMVALUE
    {170, &ClientCommands::ExecuteClientGetCreatureRacialType}, // CLIENTCOMMAND_GETCREATURERACIALTYPE
    {171, &E::ExecuteCommandAchievement, 603}, // CLIENTCOMMAND_GETHASACHIEVEMENTBYID
};

// Everything "runscript" needs of the game layer; the console reaches it from no other place.
Globals::RunScriptOutcome RunConsoleScript(const YDBase::YDString& scriptName, const YDBase::YDString& parameter)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    // A module counts only while there is a player. The player's creature becomes the caller
    // further down, so without a player the outcome is NoModule.
    CCModule* module = app && app->GetPlayer() ? app->GetModule() : nullptr;
    // This is the game's machine, so a script started from the console has the game commands at
    // hand rather than the client table above.
    CVirtualMachine* machine = CClientExoApp::GetVirtualMachine();
    if (!module || !machine)
        return Globals::RunScriptOutcome::NoModule;
    // The name is checked before it is joined with the extension and looked up, and what is looked
    // up is the compiled script. A wrong name is thus reported as NoSuchScript and kept apart from
    // a script that was found but did not run.
    if (!CVirtualMachine::IsScriptName(scriptName) ||
        !YDResMan::ResourceManager::Instance().ResourceExists(scriptName + machine->GetCompiledExtension()))
        return Globals::RunScriptOutcome::NoSuchScript;
    // Only a module whose template declares the variable keeps the argument.
    if (ScriptVarTable* variables = module->GetScriptVariables())
        variables->SetString(ScriptVarTable::Name(YDBase::YDString(u"RUNSCRIPT_VAR")), parameter, false, true);
    // The argument has been stored by now, ahead of the run, so the script can read it from the
    // module. Seen as a signed number, an id with all bits set becomes -1, which stands for no
    // caller here; the next call then passes 0 instead of 1 as its third argument.
    const int32_t caller = static_cast<int32_t>(app->GetPlayerCreatureId());
    const int32_t ran = machine->RunScriptEvent(scriptName, caller, caller != -1 ? 1 : 0, -1);
    return ran != 0 ? Globals::RunScriptOutcome::Ran : Globals::RunScriptOutcome::Failed;
}

// Hands the situation to the per-frame AI master; false when there is none or it refused it, and
// the machine then releases the situation itself.
bool QueueClientSituation(int32_t days, int32_t ms, int32_t caller, CVirtualMachineScript* situation)
{
    // Looked up on each call, because this is a free function with no master of its own. If the
    // application or its per-frame master is absent, the result is false and the situation has not
    // been touched.
    CClientExoApp* app = CClientExoApp::GetInstance();
    Client::IPerFrameAI* master = app ? app->GetPerFrameAI() : nullptr;
    // The same id is given as caller and as target, so the event is addressed to the object the
    // script was running for. Once the master accepts, the situation belongs to the queued event
    // as its payload; after a refusal it is still the machine's.
    return master && master->AddEventDelayed(days, ms, static_cast<ObjectId>(caller), static_cast<ObjectId>(caller),
                                             ClientCommands::ResumeClientSituationEvent, situation) != 0;
}
}

// The slots are not made here. Until InitCommands has run, GetClientHandler finds no array and
// every command is answered with ErrorNoCommand.
CClientVirtualMachineCommands::CClientVirtualMachineCommands(CVirtualMachine& machine) : CVirtualMachineCommands(machine)
{
}

CClientVirtualMachineCommands::~CClientVirtualMachineCommands() = default;

// Makes the command set for one machine and gives it the address of the game layer. The table is
// not filled here, so InitCommands still has to run before the first command.
std::unique_ptr<CVirtualMachineCmdImplementer> CClientVirtualMachineCommands::Create(CVirtualMachine& machine,
                                                                                   IScriptGameLayer& gameLayer)
{
    auto commands = std::make_unique<CClientVirtualMachineCommands>(machine);
    commands->SetGameLayer(&gameLayer);
    // The runner looks the game layer up when the console calls it, so it may outlive us.
    RegisterScriptRunner();
    return commands;
}

void CClientVirtualMachineCommands::InitCommands()
{
    RegisterWorldEngineStructures();
    // The new array starts with empty slots, so an id without a row, such as 36 or 69, has a null
    // handler. Calling this again starts over and drops whatever RegisterClientCommand had put in
    // since.
    m_clientCommands = std::make_unique<ClientSlot[]>(ClientCommandCount);
    // Goes through the same registration as a later single call, so a row whose id lies outside
    // the array would be left out rather than written past its end.
    for (const ClientCommandEntry& entry : ClientCommandTable)
        RegisterClientCommand(entry.id, entry.handler, entry.engineId);
}

// Puts a handler into the slot of an id, replacing the one that was there. A replacement has to
// wait until InitCommands has run, as it would otherwise be dropped for want of an array.
void CClientVirtualMachineCommands::RegisterClientCommand(int32_t id, ClientHandler handler, int32_t engineId)
{
    // A call that does not fit is ignored without a word to the caller. Valid ids run from 0 to
    // ClientCommandCount - 1.
    if (m_clientCommands && id >= 0 && id < ClientCommandCount)
        m_clientCommands[id] = ClientSlot{handler, engineId};
}

CClientVirtualMachineCommands::ClientHandler CClientVirtualMachineCommands::GetClientHandler(int32_t id) const
{
    // The id comes from the script being run, so its range is checked before it is used as an
    // index. Null means the same to RunCommand whether the id is out of range, has no row or came
    // before InitCommands.
    if (!m_clientCommands || id < 0 || id >= ClientCommandCount)
        return nullptr;
    return m_clientCommands[id].handler;
}

// Looks the id up and calls its handler on this object, returning the handler's own result. An id
// without a handler gives ErrorNoCommand, and its arguments are not taken from the stack here.
int32_t CClientVirtualMachineCommands::RunCommand(int32_t id, int32_t argumentCount)
{
    const ClientHandler handler = GetClientHandler(id);
    if (!handler)
        return ErrorNoCommand;
    // Reading the slot without another check is fine at this point, since a handler was found and
    // the id must therefore lie within the array.
    const int32_t engineId = m_clientCommands[id].engineId;
    // Client id 96 carries engine id 169, so its handler is called with 169; ids 149 to 152 share
    // one handler, which tells them apart by 435, 433, 436 and 127. A row without an engine id
    // passes its own: 29 to 34 reach ExecuteClientToken as 29 to 34.
    return (this->*handler)(engineId >= 0 ? engineId : id, argumentCount);
}

// The script's name is not used, so starting a client script leaves no trace here.
void CClientVirtualMachineCommands::OnScriptStarted(const YDBase::YDString&)
{
}

// Both the text and the number are dropped. An error in a client script is therefore not logged or
// shown by this class, which is worth knowing when such a script stops without a message.
void CClientVirtualMachineCommands::ReportError(const YDBase::YDString&, int32_t)
{
}

// Null for every type. This and the next hooks ignore the type they are given, so a new engine
// structure does not work through them until each one is filled in.
void* CClientVirtualMachineCommands::CreateEngineStructure(int32_t)
{
    return nullptr;
}

// The answer is 0 whatever is passed, and neither pointer is read. It therefore says nothing about
// the two structures, even when both are the same one.
int32_t CClientVirtualMachineCommands::CompareEngineStructure(int32_t, void*, void*)
{
    return 0;
}

// Nothing is written to the file, so there is nothing for LoadEngineStructure to read back.
int32_t CClientVirtualMachineCommands::SaveEngineStructure(int32_t, void*, CResGFF*, CResStruct*)
{
    return 0;
}

int32_t CClientVirtualMachineCommands::LoadEngineStructure(int32_t, void** structure, CResGFF*, CResStruct*)
{
    // The caller's pointer is cleared although nothing is loaded, so it cannot go on to use a
    // stale value. The file is not read.
    if (structure)
        *structure = nullptr;
    return 0;
}

// An empty name for every type, in line with CreateEngineStructure, which makes none.
YDBase::YDString CClientVirtualMachineCommands::GetEngineStructureName(int32_t)
{
    return {};
}

void CClientVirtualMachineCommands::GetEngineStructureDebugInfo(int32_t, void*, int32_t& count,
                                                                YDBase::YDDynArray<YDBase::YDString>&,
                                                                YDBase::YDDynArray<YDBase::YDString>&)
{
    // The count is an output and has to be set even with nothing to show, or the caller would walk
    // the arrays by whatever number it held before. The arrays themselves are left as they came.
    count = 0;
}

void CClientVirtualMachineCommands::GetObjectDebugInfo(int32_t, int32_t& kind, YDBase::YDDynArray<YDBase::YDString>&,
                                                       YDBase::YDDynArray<YDBase::YDString>&)
{
    // Every object gets -1 as its kind, and the id is not looked up. As above, the arrays are not
    // cleared, so the caller should go by the kind and not by their contents.
    kind = -1;
}

// Answers 0 without opening a connection; the debugger calls below accordingly hold no state and
// have nothing to close.
int32_t CClientVirtualMachineCommands::DebuggerConnect()
{
    return 0;
}

void CClientVirtualMachineCommands::DebuggerDisconnect()
{
}

// The bytes are not read or kept, so the caller's buffer is free again as soon as this returns.
int32_t CClientVirtualMachineCommands::DebuggerSend(const uint8_t*, int32_t)
{
    return 0;
}

int32_t CClientVirtualMachineCommands::DebuggerReceive(uint8_t*, int32_t& length)
{
    // Set to 0 so that the caller does not take its buffer size for a number of received bytes.
    // The buffer is not written.
    length = 0;
    return 0;
}

// Queues a situation to go on after the given number of seconds. 1 means the per-frame master has
// taken it over; 0 means it was not queued and is still the machine's to release.
int32_t CClientVirtualMachineCommands::DelaySituation(CVirtualMachineScript* situation, float seconds)
{
    int32_t days = 0;
    int32_t ms = 0;
    // The event queue takes a delay as whole days and milliseconds, so the script's float is split
    // first. Both start at 0 and are passed on as SplitDelay leaves them.
    ScriptCommands::SplitDelay(seconds, days, ms);
    // The caller's id is read now, while the script that asked for the delay is still running, and
    // is stored in the event. A script that runs in the meantime for another object does not
    // change it.
    return QueueClientSituation(days, ms, GetCallerId(), situation) ? 1 : 0;
}

// Queues the next step of a situation that advances in small steps, unless its accumulated amount
// has reached the limit. m_stepLimitReached records which of the two happened last.
int32_t CClientVirtualMachineCommands::ScheduleSituationStep(CVirtualMachineScript* situation, int32_t accumulated)
{
    // Reaching the limit exactly is enough: with a limit of 100, an accumulated 80 is still queued
    // and 100 is not. A limit of 0 refuses every step whose amount is not negative.
    if (accumulated >= m_situationStepLimit)
    {
        // The machine releases the situation and the script goes on with the refusal.
        m_stepLimitReached = 1;
        return 1;
    }
    // Cleared before the attempt to queue, so the flag stays 0 when the master is missing or
    // refuses. It is set for the limit alone, and a step that passes wipes out an earlier refusal.
    m_stepLimitReached = 0;
    // The delay is one situation step in milliseconds with no days. As in DelaySituation, 0 means
    // that the event was not queued.
    return QueueClientSituation(0, GetSituationStep(), GetCallerId(), situation) ? 1 : 0;
}

// Needs no object, which lets Create call it for each command set it makes. Registering again just
// stores the same function once more.
void CClientVirtualMachineCommands::RegisterScriptRunner()
{
    Globals::SetScriptRunner(&RunConsoleScript);
}
