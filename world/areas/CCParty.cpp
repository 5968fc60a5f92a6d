#include "world/areas/CCParty.h"

#include "client/CCPlayer.h"
#include "client/CClientExoApp.h"
#include "messages/smartdata/MemberNames.h"
#include "messages/smartdata/TokenManager.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/areas/PartyServices.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/Inventory.h"
#include "world/objects/CCCreature.h"

#include <algorithm>

CCParty::CCParty(ObjectId ownerId, ObjectId partyId)
    : CGameObject(GameObjectType::Party, partyId), m_ownerId(ownerId),
      m_followers([](ObjectId creature) { return PartyServices::Get().GetCharType(creature); })
{
    if (ObjectRegistry::IsAvailable())
        SetId(ObjectRegistry::Register(GetId(), this));
    SmartData::TokenManager::GetInstance().RegisterRoot(u"Party", this);
    // The party's own inventory: its coins become money and its recipes known ones.
    m_inventory = std::make_unique<Inventory>(GetId(), PartyBackpackRows, PartyBackpackColumns);
    FormationFillSlotDistances(m_slotDistances);
}

CCParty::~CCParty()
{
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    if (tokens.FindRootId(this) >= 0)
        tokens.RemoveRoot(SmartData::MemberIdOf(YDBase::YDString(u"Party")));
    if (ObjectRegistry::IsAvailable())
        ObjectRegistry::UnregisterId(GetId());
}

bool CCParty::AddMember(ObjectId creatureId, int32_t)
{
    if (creatureId == InvalidObjectId || std::find(m_members.begin(), m_members.end(), creatureId) != m_members.end())
        return false;
    m_members.push_back(creatureId);
    // A party member keeps abilities of its own, and with them the second (for the hero's kind
    // also the shared) properties.
    CGameObject* object = nullptr;
    if (ObjectRegistry::IsAvailable() && ObjectRegistry::Lookup(creatureId, object) == 0 && object)
    {
        if (CCCreature* creature = object->AsCreature(); creature && creature->GetStats())
            creature->GetStats()->LoadSecondProperties();
    }
    // The follower lists are the party's second record of the same members: scripts read the
    // hero, the party list and its size from them.
    m_followers.AddToActiveParty(creatureId);
    if (m_followers.GetHero() == InvalidObjectId)
        m_followers.SetHero(creatureId);
    if (m_focusCreature != InvalidObjectId)
        return true;
    m_focusCreature = creatureId;
    CClientExoApp* app = CClientExoApp::GetInstance();
    // Only the local player's own party speaks for the player.
    if (app && app->GetPlayer() && app->GetPlayerParty() == this)
        app->GetPlayer()->SetPlayerObject(app->GetCCObjectByObjectId(creatureId));
    return true;
}

bool CCParty::RemovePartyMember(ObjectId creatureId)
{
    const auto found = std::find(m_members.begin(), m_members.end(), creatureId);
    if (creatureId == InvalidObjectId || found == m_members.end())
        return false;
    m_members.erase(found);
    // The active party never empties itself; the last member leaves it with the member list.
    if (!m_followers.RemoveFromActiveParty(creatureId) && m_members.empty())
        m_followers.ClearActiveParty();
    if (m_followers.GetHero() == creatureId)
        m_followers.SetHero(InvalidObjectId);
    if (m_focusCreature == creatureId)
        m_focusCreature = InvalidObjectId;
    return true;
}

bool CCParty::IsMember(ObjectId creatureId) const
{
    return creatureId != InvalidObjectId && std::find(m_members.begin(), m_members.end(), creatureId) != m_members.end();
}

void CCParty::OnMemberEvent(ObjectId creatureId, int32_t event)
{
    if (event == MemberAdded)
        AddMember(creatureId, 0);
    else if (event == MemberRemoved)
        RemovePartyMember(creatureId);
}

bool CCParty::LoadFromGff(const GFF4Struct& data)
{
    LoadPlotManager(data);
    return !data.IsEmpty();
}

int32_t CCParty::DeclareSaveStruct(GFF4Document& document)
{
    GFF4StructDefinition definition(PartyStructType);
    CGameObject::DeclareGffFields(definition);
    DeclarePlotManagerField(definition, document);
    return document.AddStructDefinition(definition);
}

int32_t CCParty::CompareMemberOrder(ObjectId a, ObjectId b) const
{
    const auto first = std::find(m_members.begin(), m_members.end(), a);
    const auto second = std::find(m_members.begin(), m_members.end(), b);
    if (first == m_members.end() || second == m_members.end())
        return 0;
    return first < second ? -1 : (first > second ? 1 : 0);
}

void CCParty::Update()
{
    FormationUpdateFollowers(*this);
}

std::vector<ObjectId> CCParty::GetFormationOrder() const
{
    std::vector<ObjectId> order = m_followers.GetActiveParty();
    for (const ObjectId id : m_followers.GetNonPartyFollowers())
    {
        if (std::find(order.begin(), order.end(), id) == order.end())
            order.push_back(id);
    }
    return order;
}

// --- the plot manager ---

bool CCParty::EnsurePlotManager()
{
    if (!m_plotManager)
    {
        if (const PartyPlotManagerFactory& factory = GetPartyPlotManagerFactory(); factory.create)
            m_plotManager = factory.create();
    }
    return m_plotManager != nullptr;
}

void CCParty::DeclarePlotManagerField(GFF4StructDefinition& definition, GFF4Document& document)
{
    const PartyPlotManagerFactory& factory = GetPartyPlotManagerFactory();
    const int32_t index = factory.declareSaveStructs ? factory.declareSaveStructs(document) : -1;
    if (index >= 0)
        definition.AddField(IPartyPlotManager::SaveField, GFF4::StructFlag | static_cast<uint32_t>(index));
}

void CCParty::SavePlotManager(const GFF4Struct& data)
{
    GFF4Struct plmr = data.GetStruct(IPartyPlotManager::SaveField);
    if (m_plotManager && !plmr.IsEmpty())
        m_plotManager->SaveState(plmr);
}

void CCParty::LoadPlotManager(const GFF4Struct& data)
{
    // A party saved with a plot manager gets one before its flags are merged in.
    const GFF4Struct plmr = data.GetStruct(IPartyPlotManager::SaveField);
    if (!plmr.IsEmpty() && EnsurePlotManager())
        m_plotManager->LoadState(plmr);
}
