#pragma once
// The character panels beside the inventory: the skills screen (13) and the spells and talents
// screen (10), two entries into the one "abilities" movie that tell it which page to open through
// the GUI system's "AbilityScene" (3 skills; 2 spells for a creature whose class runs on mana, 1
// talents for one that runs on stamina), and the item upgrade screen (37), which lists the items
// in the companions' inactive weapon sets with their owners for the movie to offer for upgrading.
//
// Update thread only.

#include "gui/framework/GUIScene.h"
#include "gui/screens/ScreenRegistration.h"
#include "messages/smartdata/AttributeTypes.h"

#include <cstdint>

namespace GUI
{
inline constexpr const char16_t* AbilitiesMovie = u"abilities";

class GUISkills final : public GUIScene
{
    QM_DECLARE_RECEIVER_TYPE(GUISkills)

public:
    static constexpr uint32_t SkillsPage = 3;

    GUISkills();
    GUISkills* Clone() const override { return new GUISkills(*this); }

    bool Show() override;

private:
    ScreenTokenMember m_member;
};

class GUISpellsTalents final : public GUIScene
{
    QM_DECLARE_RECEIVER_TYPE(GUISpellsTalents)

public:
    static constexpr uint32_t SpellsPage = 2;
    static constexpr uint32_t TalentsPage = 1;

    GUISpellsTalents();
    GUISpellsTalents* Clone() const override { return new GUISpellsTalents(*this); }

    // Without a player creature the movie file stays as it was, empty before the first Show
    // that had one: the movie manager refuses the empty name.
    bool Show() override;

private:
    ScreenTokenMember m_member;
};

class GUIItemUpgrade final : public GUIScene
{
    QM_DECLARE_RECEIVER_TYPE(GUIItemUpgrade)

public:
    GUIItemUpgrade();
    GUIItemUpgrade(const GUIItemUpgrade& other);
    GUIItemUpgrade* Clone() const override { return new GUIItemUpgrade(*this); }

    // Rebuilds both lists from the party's pool, which the movie reads as it starts.
    bool Show() override;
    // Both lists go, each with its notification.
    void Hide() override;

    const YDBase::YDDynArray<uint32_t>& GetItems() const { return m_items.Value(); }
    const YDBase::YDDynArray<uint32_t>& GetOwners() const { return m_owners.Value(); }

private:
    void DeclareUpgradeAttributes();

    // At each index, an item and the creature that carries it.
    SmartData::ObjectIdArrayAttribute m_items;
    SmartData::ObjectIdArrayAttribute m_owners;
    ScreenTokenMember m_member;
};

// Files the crafting, ability and item upgrade screens in the screen factory table (called by
// GUI::RegisterGameScreens).
void RegisterCharacterPanelScreens();
}
