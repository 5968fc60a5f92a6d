/*
 * Prepares what the ability and item upgrade movies need before the base class shows them. The two
 * ability screens share a helper that names the movie file and sets the page on the GUI system.
 * The item upgrade screen publishes two parallel id arrays as attributes, filled on show and
 * emptied on hide.
 */
#include "gui/screens/GUIAbilityScreens.h"

#include "gui/framework/GameScreens.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "gui/screens/GUICrafting.h"
#include "gui/screens/GUIGameScreens.h"
#include "world/items/CCItem.h"
#include "world/items/Equipment.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureComponents.h"

#include <vector>

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(GUISkills, GUIScene)
QM_DEFINE_RECEIVER_TYPE(GUISpellsTalents, GUIScene)
QM_DEFINE_RECEIVER_TYPE(GUIItemUpgrade, GUIScene)

namespace
{
// The cast gives null both for no owner and for an owner of another type, and the global system is
// used instead. Callers still test the result for null.
QuellmoorGUISystem* AbilityScreenSystem(const GUIScene& screen)
{
    auto* game = dynamic_cast<QuellmoorGUISystem*>(screen.GetOwner());
    return game ? game : QuellmoorGUISystem::GetGame();
}

void ShowAbilitiesPage(GUIScene& screen, uint32_t page)
{
    screen.SetText(YDBase::YDString(u"Filename"), YDBase::YDString(AbilitiesMovie));
    if (QuellmoorGUISystem* game = AbilityScreenSystem(screen))
        game->SetAbilityScene(page);
}
}

// --- skills, spells and talents

GUISkills::GUISkills()
    : GUIScene(YDBase::YDString(u"Skills"), YDBase::YDString(u"skills"), 3, SceneClicks | SceneOnBookBack, 4),
      m_member(u"GUISkills", this)
{
    InitClass();
}

void GUISkills::RegisterMessageHandlers() {}

bool GUISkills::Show()
{
    // File and page are set first, so that they are in place when the base class shows the scene.
    ShowAbilitiesPage(*this, SkillsPage);
    return GUIScene::Show();
}

GUISpellsTalents::GUISpellsTalents()
    : GUIScene(YDBase::YDString(u"SpellsTalents"), YDBase::YDString(), 3, SceneClicks | SceneOnBookBack, 4),
      m_member(u"GUISpellsTalents", this)
{
    InitClass();
}

void GUISpellsTalents::RegisterMessageHandlers() {}

bool GUISpellsTalents::Show()
{
    // Stands in as the host when there is no GUI system to ask for the player creature.
    GameGUIHost fallback;
    const QuellmoorGUISystem* game = AbilityScreenSystem(*this);
    const uint32_t player = (game ? game->GetHost() : fallback).GetPlayerCreature();
    if (const CCCreature* creature = GameScreenHost::Get().FindCreature(player))
    {
        const CCCreatureStats* stats = creature->GetStats();
        // A creature without stats counts as one without mana and gets the talents page.
        ShowAbilitiesPage(*this, stats && stats->ClassHasMana() ? SpellsPage : TalentsPage);
    }
    return GUIScene::Show();
}

// --- item upgrade

GUIItemUpgrade::GUIItemUpgrade()
    : GUIScene(YDBase::YDString(u"ItemUpgrade"), YDBase::YDString(u"ItemUpgrade"), 3, 0, 0),
      m_member(u"GUIItemUpgrade", this)
{
    DeclareUpgradeAttributes();
    InitClass();
}

GUIItemUpgrade::GUIItemUpgrade(const GUIItemUpgrade& other)
    : GUIScene(other), m_items(other.m_items.Value()), m_owners(other.m_owners.Value()), m_member(other.m_member)
{
    // The declarations refer to this object's own members, so a copy has to make them again for
    // itself.
    DeclareUpgradeAttributes();
}

void GUIItemUpgrade::DeclareUpgradeAttributes()
{
    DeclareAttribute(u"InactiveWeaponSetItems", m_items);
    DeclareAttribute(u"InactiveWeaponSetOwners", m_owners);
}

void GUIItemUpgrade::RegisterMessageHandlers() {}

bool GUIItemUpgrade::Show()
{
    YDBase::YDDynArray<uint32_t>& items = m_items.MutableValue();
    YDBase::YDDynArray<uint32_t>& owners = m_owners.MutableValue();
    // Emptied first, so that showing the screen twice does not list the items twice.
    items.Clear();
    owners.Clear();
    GameScreenHost& host = GameScreenHost::Get();
    std::vector<uint32_t> pool;
    if (host.GetPoolMembers(pool))
    {
        for (const uint32_t member : pool)
        {
            const CCCreature* creature = host.FindCreature(member);
            const Equipment* equipment = creature ? creature->GetEquipment() : nullptr;
            const ItemLocation* weapons = equipment ? equipment->GetInactiveWeaponSet() : nullptr;
            if (!weapons)
                continue;
            for (const CCItem* item : weapons->GetItems())
                items.Add(item->GetId());
            // Brings the owners level with the items just added: after 2 items from one creature
            // and 3 from the next, the second id is added until both lists hold 5.
            while (owners.Size() < items.Size())
                owners.Add(creature->GetId());
        }
    }
    // Both lists are complete before either change is announced, and they are announced even when
    // they stayed empty.
    m_items.NotifyChanged();
    m_owners.NotifyChanged();
    return GUIScene::Show();
}

void GUIItemUpgrade::Hide()
{
    GUIScene::Hide();
    m_items.MutableValue().Clear();
    m_items.NotifyChanged();
    m_owners.MutableValue().Clear();
    m_owners.NotifyChanged();
}

void RegisterCharacterPanelScreens()
{
    // The factories capture nothing, and each call makes a new screen.
    RegisterScreenFactory(ScreenId::Crafting, []() -> GUIScene* { return new GUICrafting(); });
    RegisterScreenFactory(ScreenId::Skills, []() -> GUIScene* { return new GUISkills(); });
    RegisterScreenFactory(ScreenId::SpellsTalents, []() -> GUIScene* { return new GUISpellsTalents(); });
    RegisterScreenFactory(ScreenId::ItemUpgrade, []() -> GUIScene* { return new GUIItemUpgrade(); });
}
}
