/*
 * Keeps the player's state on the client: the object they control, their party, the time played
 * and the map settings, and carries it into and out of a save. Work on creatures and parties goes
 * through one registered world interface, and without it these operations do nothing or report
 * failure. A party must exist before the player is restored: the creature is made, loaded from its
 * template, and accepted only if it has become the party's focus, after which its script events
 * are queued. Importing a hero takes the same path with a new party and puts the old one back on
 * failure.
 */
#include "client/CCPlayer.h"

#include "base/app/YDWinApp.h"
#include "base/log/Log.h"
#include "base/time/ITimer.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/GameModeData.h"
#include "client/IPlayerWorld.h"
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Block.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/resref/ResRef.h"
#include "script/data/CScriptEvent.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
constexpr int32_t CreatureResourceType = 2027; // "utc"
// Fields of the saved creature struct: 3 holds the template name and 23 the object id the creature
// had.
constexpr uint32_t CreatureTemplateField = 3;
constexpr uint32_t CreatureIdField = 23;
// Script events of the player's creature.
constexpr int32_t EventPlayerCreatureReady = 8;
constexpr int32_t EventDeath = 4;
constexpr int32_t EventHeroImported = 53;
// The new game's steps return this in place of 1 when the party or the player could not be made.
constexpr int32_t LoadingErrorPlayerNotRestored = 35;

// Neither pointer is owned: they are set from outside and nothing here deletes them. Both may be
// null, so g_world is checked before use, and a missing timer falls back to the application's.
Client::IPlayerWorld* g_world = nullptr;
YD::ITimer* g_timePlayedTimer = nullptr;

CClientExoApp* App()
{
    return CClientExoApp::GetInstance();
}

CCCreature* CreatureById(ObjectId id)
{
    CClientExoApp* app = App();
    return app ? app->GetCreatureByObjectId(id) : nullptr;
}

// Queues a script event of that type with no delay.
void QueueScriptEvent(int32_t eventType, ObjectId creator, ObjectId caller, ObjectId target)
{
    CClientExoApp* app = App();
    Client::IAIMaster* master = app ? app->GetAIMaster() : nullptr;
    if (!master)
        return;
    auto event = std::make_unique<CScriptEvent>();
    event->SetEventType(eventType);
    // With InvalidObjectId the event keeps the creator it was constructed with; the death event is
    // queued this way.
    if (creator != InvalidObjectId)
        event->SetCreator(creator);
    master->QueueScriptEventNow(std::move(event), caller, target);
}
}

namespace Client
{
void RegisterPlayerWorld(IPlayerWorld* world)
{
    g_world = world;
}

IPlayerWorld* GetPlayerWorld()
{
    return g_world;
}
}

CCPlayer::CCPlayer(int32_t)
{
    DeclareAttribute(u"MapZoom", m_mapZoom);
    DeclareAttribute(u"LegendVisible", m_legendVisible);
    // Counting starts from the timer's present value, so time that passed before the player was
    // made is not added.
    m_lastTimerReading = ReadTimer();
}

CCPlayer::~CCPlayer()
{
    // Only the party itself goes here. Its member creatures are left alone, unlike in
    // DestroyParty.
    if (m_party && g_world)
        g_world->DeleteParty(m_party);
    m_party = nullptr;
}

void CCPlayer::SetTimePlayedTimer(YD::ITimer* timer)
{
    g_timePlayedTimer = timer;
}

// Reads whole seconds or whatever unit the timer counts in, from the installed timer if there is
// one and otherwise from the application's game timer. No timer reads as 0.
uint32_t CCPlayer::ReadTimer() const
{
    YD::ITimer* timer = g_timePlayedTimer;
    if (!timer)
    {
        YDWinApp* app = YDWinApp::Get();
        timer = app ? app->GetGameTimer() : nullptr;
    }
    if (!timer)
        return 0;
    const double total = timer->GetTotal();
    // Written as a negation so that a NaN, which fails every comparison, also gives 0.
    if (!(total > 0.0))
        return 0;
    // Converting a double beyond the range of uint32_t is undefined, so large totals stop at the
    // maximum. Fractions are cut off: 12.9 reads as 12.
    return total >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
}

uint32_t CCPlayer::GetTimePlayed()
{
    const uint32_t now = ReadTimer();
    // A timer that was replaced and reads less than before adds nothing rather than wrapping.
    if (now > m_lastTimerReading)
        m_timePlayed += now - m_lastTimerReading;
    // The reading is stored even when nothing was added. If a timer falls from 500 to 20, this
    // call adds nothing, and a next reading of 50 adds 30.
    m_lastTimerReading = now;
    return m_timePlayed;
}

void CCPlayer::ResetTimePlayed()
{
    m_timePlayed = 0;
    // Without a new reading, the time since the last one would be counted towards the new total.
    m_lastTimerReading = ReadTimer();
}

// --- the player object -------------------------------------------------------------------------

CCObject* CCPlayer::GetPlayerObject() const
{
    CClientExoApp* app = App();
    return app ? app->GetCCObjectByObjectId(m_playerObjectId) : nullptr;
}

ObjectId CCPlayer::GetPlayerObjectField() const
{
    CCObject* object = GetPlayerObject();
    return object && g_world ? g_world->GetObjectAreaId(*object) : InvalidObjectId;
}

// Makes the object the one the player controls and tells the world about it. A null object is
// ignored, so this cannot clear the player, and setting the current object again sends no notices.
void CCPlayer::SetPlayerObject(CCObject* object)
{
    if (!object || !g_world)
        return;
    const ObjectId newId = g_world->GetObjectId(*object);
    CCObject* previous = GetPlayerObject();
    if (previous == object || newId == m_playerObjectId)
        return;

    // The old object and its area are looked up before the id changes, because GetPlayerObject
    // resolves m_playerObjectId. The notices come after the change, so a listener that asks for
    // the player object gets the new one.
    const ObjectId previousArea = previous ? g_world->GetObjectAreaId(*previous) : InvalidObjectId;
    m_playerObjectId = newId;
    const ObjectId newArea = g_world->GetObjectAreaId(*object);

    if (previous)
        g_world->NotifyPlayerObjectChanged(*previous, false);
    g_world->NotifyPlayerObjectChanged(*object, true);

    // A switch between two objects in the same area sends no area notices. Otherwise the new area
    // is told first and the old one after it.
    if (newArea != previousArea)
    {
        if (newArea != InvalidObjectId)
            g_world->NotifyAreaOfPlayer(newArea, true);
        if (previousArea != InvalidObjectId)
            g_world->NotifyAreaOfPlayer(previousArea, false);
    }
}

// --- the party ---------------------------------------------------------------------------------

CCParty* CCPlayer::CreateParty(ObjectId partyId)
{
    if (!g_world)
        return nullptr;
    // A party still held is replaced; its members are not the new party's business.
    if (m_party)
        g_world->DeleteParty(m_party);
    m_party = g_world->CreateParty(m_ownerId, partyId);
    // A new party starts with the default map settings: zoom 1 and the legend hidden.
    m_mapZoom.SetValue(1.0f);
    m_legendVisible.SetValue(false);
    return m_party;
}

void CCPlayer::DestroyParty()
{
    DeletePartyAndMembers(m_party);
    m_party = nullptr;
}

void CCPlayer::DeletePartyAndMembers(CCParty* party)
{
    if (!party || !g_world)
        return;
    // Deleting a creature may change the party's list, so walk a copy.
    std::vector<ObjectId> members;
    g_world->GetPartyMembers(*party, members);
    for (const ObjectId id : members)
    {
        // An id whose creature no longer exists is skipped.
        if (CCCreature* creature = CreatureById(id))
            g_world->DeleteCreature(creature, true);
    }
    g_world->DeleteParty(party);
}

// This is how restoring and importing check that the creature they made really became the party's
// focus.
bool CCPlayer::IsPartyPlayerCreature(CCParty* party, CCCreature& creature) const
{
    return party && g_world && g_world->GetPartyFocusCreatureId(*party) == g_world->GetCreatureId(creature);
}

// Removes only the focus creature and keeps the party. The creature is found through the party, so
// this has to run before DestroyParty.
void CCPlayer::DeletePlayerCreature()
{
    if (!m_party || !g_world)
        return;
    if (CCCreature* creature = CreatureById(g_world->GetPartyFocusCreatureId(*m_party)))
        g_world->DeleteCreature(creature, false);
}

// --- the player record -------------------------------------------------------------------------

int32_t CCPlayer::DeclarePlayerRecord(GFF4Document& document, int32_t creatureStructIndex)
{
    GFF4StructDefinition definition(YDBase::FourCC("PLYR"));
    // A known struct index is packed into the type together with the struct and reference flags,
    // so the field refers to that definition. A negative index means the layout is not known, and
    // the field becomes a generic reference.
    definition.AddField(CreatureStructField, creatureStructIndex >= 0
                                                 ? GFF4::StructFlag | GFF4::ReferenceFlag |
                                                       static_cast<uint32_t>(creatureStructIndex)
                                                 : GFF4::GenericReference);
    definition.AddField(MapZoomField, GFF4::Float);
    definition.AddField(LegendVisibleField, GFF4::UInt8);
    definition.AddField(TimePlayedField, GFF4::Int32);
    return document.AddStructDefinition(definition);
}

int32_t CCPlayer::DeclareSaveStructs(GFF4Document& document)
{
    return g_world ? g_world->DefinePlayerStructs(document) : DeclarePlayerRecord(document, -1);
}

GFF4Struct CCPlayer::GetPlayerCreatureStruct(const GFF4Struct& record, bool create)
{
    // Only a reference: a creature struct embedded in the record is not the player's layout.
    const GFF4FieldEntry* entry = record.IsEmpty() ? nullptr : record.FindField(CreatureStructField);
    if (!entry || !GFF4::IsReference(entry->typeAndFlags))
        return {};
    return record.GetOrCreateStruct(CreatureStructField, create);
}

void CCPlayer::SaveToDocument(GFF4Struct& record, GFF4Struct& creatureStruct)
{
    // Both structs are needed. If either is empty nothing is written, not even the time played.
    if (record.IsEmpty() || creatureStruct.IsEmpty())
        return;
    if (m_party && g_world)
    {
        if (CCCreature* creature = CreatureById(g_world->GetPartyFocusCreatureId(*m_party)))
            g_world->SaveCreature(*creature, creatureStruct);
    }
    // DeclarePlayerRecord declares zoom and legend together, so one check stands for both.
    if (record.HasField(MapZoomField))
    {
        record.SetFloatField(MapZoomField, m_mapZoom.Value());
        record.SetByteField(LegendVisibleField, m_legendVisible.Value() ? 1 : 0);
    }
    // Totals above the int32 range are stored as negative numbers and come back through the cast
    // in RestorePlayer: 3000000000 is stored as -1294967296 and read as 3000000000 again.
    record.SetInt32Field(TimePlayedField, static_cast<int32_t>(GetTimePlayed()));
}

// Makes the player's creature in the present party, which must already exist. Without a record
// this is a new player: the default template is used, and the map settings and time played stay as
// they are.
bool CCPlayer::RestorePlayer(uint32_t flag, const GFF4Struct* record, const GFF4Struct* creatureStruct)
{
    ObjectId objectId = InvalidObjectId;
    const GFF4Struct* saved = nullptr;
    if (record && !record->IsEmpty())
    {
        if (creatureStruct && !creatureStruct->IsEmpty())
        {
            saved = creatureStruct;
            // The creature asks for the object id it had when saved. Without a saved struct,
            // InvalidObjectId is passed on instead.
            objectId = saved->GetInt32Field(CreatureIdField, InvalidObjectId);
        }
        if (record->HasField(MapZoomField))
        {
            m_mapZoom.SetValue(record->GetFloatField(MapZoomField, m_mapZoom.Value()));
            m_legendVisible.SetValue(record->GetByteField(LegendVisibleField, m_legendVisible.Value() ? 1 : 0) != 0);
        }
        m_timePlayed = record->HasField(TimePlayedField)
                           ? static_cast<uint32_t>(record->GetInt32Field(TimePlayedField, 0))
                           : 0;
        // The restored total already holds the time up to the save, so counting goes on from the
        // present reading.
        m_lastTimerReading = ReadTimer();
    }

    CCCreature* creature = CreatePlayerCreature(objectId, saved, flag);
    if (!creature || !IsPartyPlayerCreature(m_party, *creature))
    {
        QM_LOG(Error, u"Player: the player creature could not be restored");
        return false;
    }
    // g_world needs no check here, since CreatePlayerCreature returns null without it.
    g_world->AnnounceCreatureName(*creature);
    FirePlayerEvents(*creature);
    return true;
}

CCCreature* CCPlayer::CreatePlayerCreature(ObjectId objectId, const GFF4Struct* creatureStruct, uint32_t flag)
{
    if (!g_world)
        return nullptr;
    YDBase::YDString templateName(u"default_player");
    if (creatureStruct)
        templateName = ResRef(creatureStruct->ReadStringField(CreatureTemplateField, YDBase::YDString())).ToString();

    CCCreature* creature = g_world->NewCreature(objectId, m_ownerId, 1);
    if (!creature)
        return nullptr;
    if (LoadCreatureFromTemplate(templateName, creature, creatureStruct, flag) != 0)
    {
        // A creature that failed to load is deleted here, so callers get either a loaded creature
        // or null.
        g_world->DeleteCreature(creature, false);
        return nullptr;
    }
    return creature;
}

// Returns 0 on success and CreatureLoadError otherwise. The creature is not deleted on failure;
// that is left to the caller.
int32_t CCPlayer::LoadCreatureFromTemplate(const YDBase::YDString& templateName, CCCreature* creature,
                                           const GFF4Struct* creatureStruct, uint32_t flag)
{
    if (!creature || !g_world)
        return CreatureLoadError;
    // The header stores the file type in capitals, and it is compared as given.
    CResGFF gff(CreatureResourceType, "UTC", ResRef(templateName));
    if (!gff.IsLoaded())
    {
        QM_LOG(Error, u"Player: the creature template \"%ls\" cannot be opened", templateName.c_str());
        return CreatureLoadError;
    }
    CResStruct top;
    gff.GetTopLevelStruct(&top);
    if (!g_world->LoadCreature(*creature, gff, top, creatureStruct, flag))
    {
        QM_LOG(Error, u"Player: the creature could not be loaded from \"%ls\"", templateName.c_str());
        return CreatureLoadError;
    }
    g_world->FinishCreatureLoad(*creature, templateName);
    return 0;
}

void CCPlayer::FirePlayerEvents(CCCreature& creature)
{
    CClientExoApp* app = App();
    if (!app || !g_world)
        return;
    const ObjectId creatureId = g_world->GetCreatureId(creature);
    // The ready event is addressed to the module, so it is queued only when one is loaded.
    if (app->GetModule())
        QueueScriptEvent(EventPlayerCreatureReady, creatureId, m_ownerId, app->GetModuleId());
    // A creature can come out of a save already dead. Its death event is then queued after the
    // ready event, provided the creature raises that event.
    if (g_world->IsCreatureDead(creature) && g_world->CreatureRaisesEvent(creature, EventDeath))
        QueueScriptEvent(EventDeath, InvalidObjectId, InvalidObjectId, m_playerObjectId);
}

// Replaces the player's hero with one from another save. Nothing of the current party is deleted
// until the new creature is known to be the new party's focus. With appearanceOnly, the plots, the
// inventory and the script events are left out.
bool CCPlayer::ImportPlayerFromSave(const GFF4Struct& creatureStruct, const GFF4Struct& partyStruct,
                                    bool appearanceOnly)
{
    if (creatureStruct.IsEmpty() || partyStruct.IsEmpty() || !g_world)
    {
        QM_LOG(Error, u"Player: the save to import holds no player creature or party");
        return false;
    }

    // The new creature joins the player's party while it is made, so the new party stands in for
    // the current one until the import is known to have worked.
    CCParty* const previousParty = m_party;
    // Making the new creature may change the player object, so the old id is kept for the way
    // back.
    const ObjectId previousPlayerObject = m_playerObjectId;
    CCCreature* const previousCreature =
        previousParty ? CreatureById(g_world->GetPartyFocusCreatureId(*previousParty)) : nullptr;
    const float previousZoom = m_mapZoom.Value();
    const bool previousLegend = m_legendVisible.Value();

    m_party = g_world->CreateParty(m_ownerId, InvalidObjectId);
    m_mapZoom.SetValue(1.0f);
    m_legendVisible.SetValue(false);

    // InvalidObjectId is passed rather than the id in the save, unlike in RestorePlayer.
    CCCreature* creature = m_party ? CreatePlayerCreature(InvalidObjectId, &creatureStruct, 0) : nullptr;
    std::vector<ObjectId> members;
    if (m_party)
    {
        g_world->GetPartyMembers(*m_party, members);
        // If making the creature did not put it into the party, it is given its event script and
        // added here. The list is then read again so that the checks below see it.
        if (members.empty() && creature)
        {
            g_world->SetCreatureEventScript(*creature, YDBase::YDString(u"player_core"));
            g_world->AddPartyMember(*m_party, g_world->GetCreatureId(*creature));
            g_world->GetPartyMembers(*m_party, members);
        }
    }
    if (!members.empty() && !appearanceOnly)
        g_world->LoadPartyPlotsAndInventory(*m_party, partyStruct);

    if (members.empty() || !creature || !IsPartyPlayerCreature(m_party, *creature))
    {
        QM_LOG(Error, u"Player: the hero could not be imported; the current one stays");
        const ObjectId creatureId = creature ? g_world->GetCreatureId(*creature) : InvalidObjectId;
        // Membership is settled before anything is deleted. A creature in the list goes with the
        // party, and deleting it a second time would use a dead pointer; one outside the list has
        // to be deleted separately.
        const bool creatureIsMember = std::find(members.begin(), members.end(), creatureId) != members.end();
        DeletePartyAndMembers(m_party);
        if (creature && !creatureIsMember)
            g_world->DeleteCreature(creature, false);
        m_party = previousParty;
        if (m_party)
            g_world->PublishParty(*m_party);
        m_mapZoom.SetValue(previousZoom);
        m_legendVisible.SetValue(previousLegend);
        CClientExoApp* app = App();
        if (CCObject* previous = app ? app->GetCCObjectByObjectId(previousPlayerObject) : nullptr)
            SetPlayerObject(previous);
        // SetPlayerObject sends the notices but does nothing when the old object is gone, so the
        // id is also written back directly.
        m_playerObjectId = previousPlayerObject;
        return false;
    }

    // DeletePartyAndMembers reaches only listed members, so an old hero outside the list is
    // deleted here, while the old party can still be asked for its list.
    if (previousCreature)
    {
        std::vector<ObjectId> previousMembers;
        if (previousParty)
            g_world->GetPartyMembers(*previousParty, previousMembers);
        if (std::find(previousMembers.begin(), previousMembers.end(), g_world->GetCreatureId(*previousCreature)) ==
            previousMembers.end())
            g_world->DeleteCreature(previousCreature, false);
    }
    DeletePartyAndMembers(previousParty);

    if (!appearanceOnly)
    {
        FirePlayerEvents(*creature);
        if (CClientExoApp* app = App(); app && app->GetModule())
            QueueScriptEvent(EventHeroImported, g_world->GetCreatureId(*creature), m_ownerId, app->GetModuleId());
    }
    return true;
}

bool CCPlayer::StartNewPlayer()
{
    // The order matters: the old creature is found through the old party, so it goes first, and
    // RestorePlayer needs the new party in place.
    ResetTimePlayed();
    DeletePlayerCreature();
    DestroyParty();
    CreateParty(InvalidObjectId);
    return RestorePlayer(0);
}

// --- the new game's steps ----------------------------------------------------------------------

namespace PlayerStart
{
int32_t CreateNewGameParty(GameModeLoadingData*)
{
    CClientExoApp* app = App();
    CCPlayer* player = app ? app->GetPlayer() : nullptr;
    if (!player)
        return LoadingErrorPlayerNotRestored;
    app->NewSaveStorage();
    player->ResetTimePlayed();
    // CreateParty would replace an old party but leave its members alive, so they are deleted here
    // first.
    player->DestroyParty();
    if (!player->CreateParty(InvalidObjectId))
    {
        QM_LOG(Error, u"Player: no party could be made for the new game");
        return LoadingErrorPlayerNotRestored;
    }
    return 1;
}

// Runs after CreateNewGameParty, since restoring the player fails when there is no party.
int32_t CreateNewGamePlayer(GameModeLoadingData*)
{
    CClientExoApp* app = App();
    CCPlayer* player = app ? app->GetPlayer() : nullptr;
    return player && player->RestorePlayer(0) ? 1 : LoadingErrorPlayerNotRestored;
}
}
