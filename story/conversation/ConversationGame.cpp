// The running game's answers to a conversation: its file from the resource manager, its scripts
// on the owner, the party's plot manager and used lines, the placed objects, the ambient dialogue
// manager and the game-mode controller's dialogue mode.

#include "story/conversation/CConversation.h"

#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/module/CCModule.h"
#include "gamemodes/GameMode.h"
#include "gamemodes/GameModeController.h"
#include "resources/manager/ResourceManager.h"
#include "script/data/CScriptEvent.h"
#include "script/data/ScriptVarTable.h"
#include "script/vm/CVirtualMachine.h"
#include "story/conversation/CAmbientDialogManager.h"
#include "story/plot/PlotManager.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/EffectsManager.h"
#include "world/areas/CCArea.h"
#include "world/areas/CCParty.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCCreature.h"
#include "world/objects/CCObject.h"
#include "world/objects/creature/Appearance.h"
#include "world/areas/IPlacementArea.h"

#include <algorithm>

namespace
{
using YDBase::YDString;

// The resource priority of conversation files.
constexpr uint32_t ConversationPriority = 3;
constexpr int32_t FemaleGender = 2;
// The idle animation a released creature falls back to.
constexpr int32_t ReleaseAnimation = 1;
// The effects that a corpse loses when a conversation or cutscene begins.
constexpr int32_t CorpseEffectType = 2;

// Gives null for the invalid id, for a lookup that answers anything but 0 and for an object that
// is no placed object. The methods below turn that null into a no-op or a default answer, so a
// conversation may go on with an id that no longer resolves.
CCObject* ConversationPlacedObject(ObjectId id)
{
    CGameObject* object = nullptr;
    if (id == InvalidObjectId || ObjectRegistry::Lookup(id, object) != 0 || !object)
        return nullptr;
    return object->AsCCObject();
}

// The same lookup narrowed to creatures: a placeable that speaks yields null here, so
// creature-only steps such as stowing weapons pass it by. The pointer is looked up afresh on each
// call and not kept.
CCCreature* ConversationCreature(ObjectId id)
{
    CGameObject* object = nullptr;
    if (id == InvalidObjectId || ObjectRegistry::Lookup(id, object) != 0 || !object)
        return nullptr;
    return object->AsCreature();
}

CCParty* ConversationParty()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetPlayerParty() : nullptr;
}

// Script events of a participant reach their receiver through the AI master's queue.
void QueueConversationEvent(int32_t eventType, ObjectId subject, ObjectId caller, ObjectId target)
{
    // The event is dropped without a word when there is no AI master or no valid target.
    // PostParticipantEvent counts on this: without a module it passes the invalid id as target and
    // nothing is queued.
    CClientExoApp* app = CClientExoApp::GetInstance();
    Client::IAIMaster* master = app ? app->GetAIMaster() : nullptr;
    if (!master || target == InvalidObjectId)
        return;
    // Ownership moves to the master with the queue call, so the event has to be filled in
    // completely before it.
    auto event = std::make_unique<CScriptEvent>();
    event->SetEventType(eventType);
    event->SetCreator(caller);
    event->SetTarget(target);
    event->SetObjectId(0, subject);
    master->QueueScriptEventNow(std::move(event), caller, target);
}

YDBase::NameRef ConversationVariable(const char16_t* name)
{
    return ScriptVarTable::Name(YDString(name));
}
}

// The unnamed byte vector stays untouched, because the game serves the file through the handle.
// ConversationFile copies nothing, so the handle has to live as long as the cursor over its data.
// The handle is assigned even when the answer is false, and may then be empty or hold no bytes.
bool CConversation::Environment::LoadFile(const YDString& name, YDResMan::ResourceHandle& handle,
                                          std::vector<uint8_t>&)
{
    handle = YDResMan::RequestResourceAndWait(name, ConversationPriority);
    return !handle.IsEmpty() && handle.GetData() && handle.GetSize() > 0;
}

void CConversation::Environment::SetConversationGlobals(int32_t entryParameter, bool ambient)
{
    if (CClientExoApp* app = CClientExoApp::GetInstance())
        app->SetConversationGlobals(entryParameter, ambient);
}

// Two separate answers: the return value tells whether the script ran, gaveInt whether it left an
// integer behind. A script that runs without returning an integer gives true with gaveInt false,
// and result then means nothing. Both outputs are reset first, so an early return leaves no stale
// value.
bool CConversation::Environment::RunScript(const YDString& script, ObjectId caller, bool& gaveInt, int32_t& result)
{
    gaveInt = false;
    result = 0;
    CCObject* object = ConversationPlacedObject(caller);
    CVirtualMachine* machine = CClientExoApp::GetVirtualMachine();
    if (!object || !machine)
        return false;
    CScriptEvent event;
    event.SetCreator(caller);
    if (object->RunScriptWithEvent(&event, script) != 1)
        return false;
    // The run itself reports only success, so the script's own result has to be fetched from the
    // machine afterwards, before another script runs on it.
    int32_t type = 0;
    gaveInt = machine->GetReturnValue(type, result) == 1;
    return true;
}

// The cast gives null both for a party without a plot manager and for one whose manager is of
// another class, so callers need just one null test.
PlotManager* CConversation::Environment::GetPlotManager()
{
    CCParty* party = ConversationParty();
    return party ? dynamic_cast<PlotManager*>(party->GetPlotManager()) : nullptr;
}

bool CConversation::Environment::HasPlayer()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app && app->GetPlayerCreatureId() != InvalidObjectId;
}

std::vector<ObjectId> CConversation::Environment::GetPartyMembers()
{
    CCParty* party = ConversationParty();
    if (!party)
        return {};
    // A copy of the party's list, so moving the leader to the front below does not reorder the
    // party itself.
    std::vector<ObjectId> members = party->GetMemberIds();
    // The leader is member 0.
    const auto leader = std::find(members.begin(), members.end(), party->GetLeaderId());
    // Rotating shifts the members before the leader back by one and keeps their order: A, B, L, C
    // becomes L, A, B, C, where a swap would give L, B, A, C. If the leader is not in the list,
    // the order stays as it is and member 0 is not the leader.
    if (leader != members.end())
        std::rotate(members.begin(), leader, leader + 1);
    return members;
}

ObjectId CConversation::Environment::GetPartyLeader()
{
    CCParty* party = ConversationParty();
    return party ? party->GetLeaderId() : InvalidObjectId;
}

ObjectId CConversation::Environment::GetFocusCreature()
{
    CCParty* party = ConversationParty();
    return party ? party->GetFocusCreatureId() : InvalidObjectId;
}

bool CConversation::Environment::IsPartyMember(ObjectId object)
{
    const std::vector<ObjectId> members = GetPartyMembers();
    return std::find(members.begin(), members.end(), object) != members.end();
}

// Used lines are kept with the party and not with the conversation, and are known by string id:
// two lines that share a text id count as one. Without a party every line reads as unused.
bool CConversation::Environment::WasLineUsed(uint32_t stringId)
{
    CCParty* party = ConversationParty();
    return party && std::find(party->spokenLines.begin(), party->spokenLines.end(), stringId) != party->spokenLines.end();
}

void CConversation::Environment::MarkLineUsed(uint32_t stringId)
{
    CCParty* party = ConversationParty();
    // The test keeps each id in the list once, so marking a line again does not make the list
    // grow.
    if (party && !WasLineUsed(stringId))
        party->spokenLines.push_back(stringId);
}

YDString CConversation::Environment::GetTag(ObjectId object)
{
    CCObject* placed = ConversationPlacedObject(object);
    return placed ? placed->GetTag() : YDString();
}

bool CConversation::Environment::IsCreature(ObjectId object)
{
    return ConversationCreature(object) != nullptr;
}

bool CConversation::Environment::IsFemale(ObjectId creature)
{
    CCCreature* found = ConversationCreature(creature);
    return found && found->GetGender() == FemaleGender;
}

ObjectId CConversation::Environment::FindNearestByTag(ObjectId from, const YDString& tag, bool includeInactive)
{
    CCObject* origin = ConversationPlacedObject(from);
    // Nearness is measured from this object, so without it there is no search at all, even when an
    // object with the tag exists.
    if (!origin)
        return InvalidObjectId;
    bool limited = false;
    return origin->FindNearestTaggedObject(tag, includeInactive, 0.0f, limited);
}

void CConversation::Environment::SetActive(ObjectId object, bool active)
{
    if (CCObject* placed = ConversationPlacedObject(object))
        placed->SetActive(active);
}

bool CConversation::Environment::HasVoiceOver(const YDString& path)
{
    return YDResMan::ResourceManager::Instance().ResourceExists(path);
}

void CConversation::Environment::AddToWorld(ObjectId object)
{
    if (CCObject* placed = ConversationPlacedObject(object))
        placed->SetInWorld(true);
}

// The creature is both subject and caller, but the receiver is the module. PostAmbientResume
// differs in this: there the creature receives its own event.
void CConversation::Environment::PostParticipantEvent(ObjectId creature)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    CCModule* module = app ? app->GetModule() : nullptr;
    QueueConversationEvent(ParticipantEvent, creature, creature, module ? module->GetId() : InvalidObjectId);
}

void CConversation::Environment::StopMovement(ObjectId creature)
{
    if (CCCreature* found = ConversationCreature(creature))
        found->GetMovementController().Stop();
}

// ResumeCreature is the counterpart that starts head tracking again; the attached controller
// released here is not put back by it.
void CConversation::Environment::StopHeadTracking(ObjectId creature)
{
    CCCreature* found = ConversationCreature(creature);
    if (!found)
        return;
    found->GetHeadTrackingController().Stop();
    found->ReleaseAttachedController();
}

void CConversation::Environment::ClearCommands(ObjectId object)
{
    if (CCObject* placed = ConversationPlacedObject(object))
        placed->ClearAllCommands(true, false);
}

// The answer tells whether stowing changed the creature's look, not whether the creature was
// found: one whose appearance is the same afterwards also gives false.
bool CConversation::Environment::StowWeapons(ObjectId creature)
{
    // Rows 5 and 6 of the draw-kind table are the stowed main hand and off hand.
    constexpr int32_t StowedMainHandKind = 5;
    constexpr int32_t StowedOffHandKind = 6;
    CCCreature* found = ConversationCreature(creature);
    if (!found)
        return false;
    // The appearance is copied by value, because the weapon updates below may change the
    // creature's own one in place, and a pointer would then be compared with itself. A creature
    // that has no appearance yet is compared with a default one.
    const CAppearance* current = found->GetAppearance();
    const CAppearance before = current ? CAppearance(*current) : CAppearance();
    found->UpdateWeaponDraw(StowedMainHandKind);
    found->UpdateWeaponDraw(StowedOffHandKind);
    if (found->GetCombatState())
        found->SwitchCombatAnimationSet(false);
    // Fetched again, since the updates may have put another appearance object in place of the one
    // seen before.
    current = found->GetAppearance();
    return current && current->Differs(before);
}

// Hands the creature a copy of its own appearance, so that SetAppearance does not read from the
// very object it is replacing.
void CConversation::Environment::ReapplyAppearance(ObjectId creature)
{
    CCCreature* found = ConversationCreature(creature);
    if (found && found->GetAppearance())
        found->SetAppearance(CAppearance(*found->GetAppearance()), false, true, false);
}

void CConversation::Environment::SetAmbientPattern(ObjectId creature, int32_t pattern)
{
    CCCreature* found = ConversationCreature(creature);
    if (!found)
        return;
    ScriptVarTable& variables = found->GetVariables();
    const YDBase::NameRef state = ConversationVariable(u"AMBIENT_SYSTEM_STATE");
    // The state is a set of bits and only the lowest is switched on: 6 becomes 7, and 7 stays 7.
    // Writing a plain 1 would wipe the other bits. TakesPartInAmbientLife tests this same bit, so
    // it answers true for the creature from here on.
    variables.SetInt(state, variables.GetInt(state) | 1, true, true);
    variables.SetInt(ConversationVariable(u"AMBIENT_ANIM_PATTERN"), pattern, true, true);
}

bool CConversation::Environment::HasAnimationObject(ObjectId creature)
{
    const CCCreature* found = ConversationCreature(creature);
    return found && found->GetAnimatedModel();
}

// A party member is moved to a free spot near where it stands; any other creature is set to its
// present position again, with no search for room.
void CConversation::Environment::StandFree(ObjectId creature, bool partyMember)
{
    CCCreature* found = ConversationCreature(creature);
    if (!found)
        return;
    const Math::Vector3f here = found->GetPositionValue();
    IPlacementArea* area = found->GetArea();
    Math::Vector3f free = here;
    if (partyMember)
    {
        // Only the answer 1 moves the member. Without an area, or when no spot is found within the
        // radius, it stays where it is and SetPosition is not called.
        if (area && area->FindFreePosition(here, FreePositionRadius, &found->GetAgent(), false, &free, false, true, 0.0f) == 1)
            found->SetPosition(free, true);
        return;
    }
    found->SetPosition(here, true);
}

// Looks at the lowest bit alone: a state of 6 gives false, 7 gives true. A creature that cannot be
// found takes no part.
bool CConversation::Environment::TakesPartInAmbientLife(ObjectId creature)
{
    CCCreature* found = ConversationCreature(creature);
    return found && (found->GetVariables().GetInt(ConversationVariable(u"AMBIENT_SYSTEM_STATE")) & 1) != 0;
}

void CConversation::Environment::PostAmbientResume(ObjectId creature)
{
    QueueConversationEvent(AmbientResumeEvent, creature, creature, creature);
}

// Runs one AI update at once with a time step of zero, so the creature reacts without any time
// passing for it.
void CConversation::Environment::RunFrameUpdate(ObjectId creature)
{
    if (CCCreature* found = ConversationCreature(creature))
        found->AIUpdate(0.0f);
}

void CConversation::Environment::PlayReleaseAnimation(ObjectId creature)
{
    if (CCCreature* found = ConversationCreature(creature))
        found->PlayAnimation(ReleaseAnimation, 1.0f, 2.5f, 0);
}

// The zero time step brings the model's transform up to date without moving time on.
void CConversation::Environment::SyncAnimationObject(ObjectId creature)
{
    if (CCCreature* found = ConversationCreature(creature))
        found->UpdateModelTransform(0.0f);
}

void CConversation::Environment::ResumeCreature(ObjectId creature)
{
    // Movement and the AI pick up again from the creature's own update; the head starts tracking.
    if (CCCreature* found = ConversationCreature(creature))
        found->GetHeadTrackingController().Start();
}

void CConversation::Environment::ResetLookAt(ObjectId object)
{
    if (CCCreature* found = ConversationCreature(object))
        found->GetHeadTrackingController().Reset();
}

// Works on the area the player creature stands in, reached by its area id. If any link is missing
// (application, player, area or effects manager), nothing is removed.
void CConversation::Environment::RemoveCorpseEffects()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    CCCreature* player = app ? app->GetPlayerCreature() : nullptr;
    // A player was found only if the application exists, so the application needs no second test
    // here.
    CGameObject* found = player ? app->GetGameObject(player->GetAreaId()) : nullptr;
    CCArea* area = found ? found->AsArea() : nullptr;
    EffectsManager* effects = GetEffectsManager();
    if (!area || !effects)
        return;
    // The loop walks its own copy of the ids, so removing effects cannot disturb the list under
    // it.
    const std::vector<ObjectId> ids = area->GetObjectIds();
    for (const ObjectId id : ids)
    {
        CCCreature* creature = ConversationCreature(id);
        // Ids of objects that are no creatures come back as null and are skipped. A creature has
        // to pass both tests, so a dead one that is not interactive keeps its effects.
        if (!creature || !creature->IsDead() || !creature->IsDeadAndInteractive())
            continue;
        // The filter's value is the type the predicate compares with, so effects of other types
        // stay on the corpse.
        EffectFilter ofType;
        ofType.predicate = [](const CGameEffect& effect, int32_t type) { return effect.GetType() == type; };
        ofType.value = CorpseEffectType;
        effects->RemoveEffects(*creature, {ofType}, true);
    }
}

void CConversation::Environment::StopAmbientDialogs(ObjectId object)
{
    if (CAmbientDialogManager* dialogs = CAmbientDialogManager::GetInstance())
        dialogs->StopDialogs(object, false, false);
}

// Without a manager the conversation is not started and only the log tells of it; the caller gets
// no answer back. The log line allows for a null conversation and then names it as empty.
void CConversation::Environment::StartAmbientDialog(ObjectId owner, CConversation* conversation, bool wasInDialogMode)
{
    if (CAmbientDialogManager* dialogs = CAmbientDialogManager::GetInstance())
        dialogs->StartDialog(owner, conversation, wasInDialogMode);
    else
        QM_LOG(Error, u"Conversations: \"%ls\" turned ambient without an ambient dialogue manager",
               conversation ? conversation->GetName().c_str() : u"");
}

// False stands both for a missing manager and for a line the manager did not play.
bool CConversation::Environment::PlayAmbientLine(ObjectId owner, ObjectId speaker, ObjectId listener, int32_t line)
{
    CAmbientDialogManager* dialogs = CAmbientDialogManager::GetInstance();
    return dialogs && dialogs->PlayLine(owner, speaker, listener, line);
}

// Each step passes null on, and a dynamic cast of null is null again, so a missing application,
// another controller class, an absent mode or a mode without the dialogue interface all end as one
// null for the caller to test.
GameModeDialogData::DialogueMode* CConversation::Environment::GetDialogueMode()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    auto* controller = app ? dynamic_cast<GameModeController*>(app->GetGameModeController()) : nullptr;
    GameMode* mode = controller ? controller->GetMode(GameModeNumber::Dialog) : nullptr;
    return dynamic_cast<GameModeDialogData::DialogueMode*>(mode);
}
