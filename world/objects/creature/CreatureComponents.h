#pragma once
// The parts a creature owns: its appearance, stats, equipment, inventory, combat-state record,
// movement controllers, hands record, tactics and the records behind its interface arrays. Each is
// the first form of its class, holding what the creature itself reads and writes; the classes grow
// in place as their own behaviour is built.
//
// Update thread only.

#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"
#include "base/objects/ObjectId.h"
#include "messages/smartdata/AttributeTypes.h"
#include "resources/gff32/CResGFF.h"
#include "base/globals/WeaponStyles.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/CombatResults.h"
#include "world/actions/PartyTactics.h"
#include "world/areas/PathAgent.h"
#include "world/movement/MovementController.h"
#include "world/actions/ThreatList.h"
#include "world/items/Equipment.h"
#include "world/items/Inventory.h"
#include "world/items/ItemPossessor.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/creature/CreaturePropertySet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <memory>

// The interface views whose arrays the creature holds.
#include "world/objects/CCreatureAttribute.h"
#include "world/objects/ClassRank.h"
#include "world/objects/EffectGUIInfo.h"
#include "world/objects/PortraitProperties.h"
#include "world/objects/AbilitySet.h"

#include <cstdint>
#include <vector>

class AbilityCooldowns;
class CAppearance;
class CCCreature;
class CCItem;
class CResGFF;
class GFF4Document;
class GFF4Struct;
class GFF4StructDefinition;

// The creature's rules data: its class and race with their display names, its properties by id
// (whose dirty flag makes the interface views rebuild once a frame), the regeneration clock, item
// bonuses, and its abilities, which it answers for when the ability chains are drawn. Saved as
// "CRS1": the property lists, the ability lists and the ability set's fields.
class CCCreatureStats final : public SmartData::SmartObject, public AbilityChainSubject
{
public:
    // The property that holds health, the one of mana or stamina, the class, and the one that
    // makes up the last digits of the race-and-class code.
    static constexpr int32_t HealthProperty = 7;
    static constexpr int32_t ManaOrStaminaProperty = 8;
    static constexpr int32_t ClassProperty = 27;
    static constexpr int32_t RaceClassCodeProperty = 37;
    // Rules tables: classes, races, perception classes; and those of the item bonuses.
    static constexpr int32_t ClassTable = 3;
    static constexpr int32_t RaceTable = 5;
    static constexpr int32_t PerceptionTable = 134;
    static constexpr int32_t ItemMaterialTable = 89;
    static constexpr int32_t ItemPropertyTable = 109;
    static constexpr int32_t ItemPropertyValueTable = 110;
    static constexpr int32_t MaterialMultiplierTable = 159;
    // Whether a class spends mana: the classes table names this column only by its hash.
    static constexpr uint32_t ClassHasManaColumn = 0x34E302CFu;
    // Regeneration steps.
    static constexpr int32_t CombatRegenerationMs = 2000;
    static constexpr int32_t RegenerationMs = 3000;
    // Interface views: the heroic ones stand for the ids from here on.
    static constexpr int32_t HeroicStatsBase = 1000;
    static constexpr int32_t HeroicPartyStatsBase = 2000;
    // The save struct and its ability and active-ability lists.
    static const uint32_t SaveStructType;
    static constexpr uint32_t SpellListField = 16305;
    static constexpr uint32_t TalentListField = 16306;
    static constexpr uint32_t SkillListField = 16307;
    static constexpr uint32_t ActiveAbilitiesField = 16468;
    // How an ability is taken away: a full removal also clears it from the quickbar; a refresh only
    // updates the ability set; the others keep its quick slots.
    static constexpr int32_t FullRemoval = 1;
    static constexpr int32_t RefreshOnly = 2;
    static constexpr int32_t KeepQuickSlots = 3;

    explicit CCCreatureStats(CCCreature& creature);
    ~CCCreatureStats() override;

    // --- class and race ---
    // The class is the base of property 27; its name and whether it spends mana follow it.
    void SetClass(int32_t classId);
    void UpdateClassName(int32_t classId);
    void UpdateClassHasMana(int32_t classId);
    // A race without a name in the races table shows "Failed race name lookup!".
    void SetRace(int32_t race);
    int32_t GetRace() const { return m_race.Value(); }
    const YDBase::YDString& GetClassNameText() const { return m_className.Value().GetText(); }
    const TlkString& GetRaceName() const { return m_raceName.Value(); }
    bool ClassHasMana() const { return m_classHasMana.Value(); }
    int32_t GetProperty27Base() const;
    int32_t GetProperty37Base() const;
    // Race x 1000 + class x 100 + the base of property 37.
    int32_t GetRaceClassCode() const;
    uint8_t GetStartingPackage() const { return m_startingPackage; }
    int32_t GetPerceptionClass() const { return m_perceptionClass; }
    float GetPerceptionRange() const { return m_perceptionRange; }

    // --- property writes that the creature hears of (health and mana or stamina) ---
    bool SetPropertyBase(int32_t id, float value, bool notify);
    bool SetPropertyModifier(int32_t id, float value, bool notify);
    bool AddPropertyModifier(int32_t id, float delta, bool notify);
    bool AddPropertyCurrent(int32_t id, float delta, bool notify);
    // Ids 7 and 8 tell the creature, which compares `before` with the value now.
    void NotifyPropertyChanged(int32_t id, float before, bool notify);

    // --- items, the clock, the views ---
    // The bonuses of the item's base item and material, added (sign 1) or taken back (-1).
    void ApplyItemProperties(const CCItem& item, int32_t sign);
    // Regenerates every full interval (2000 ms in combat, 3000 out of it) while health is above 0.
    void RegenerationTick(int32_t milliseconds, bool inCombat);
    int32_t GetRegenerationClock() const { return m_regenerationClock; }
    // Refills the creature's interface views when the properties changed since the last refill.
    void UpdateAttributeViews();
    // Sets up the second (and for CharType 1 the shared) properties once, when the creature is
    // to keep abilities of its own.
    void LoadSecondProperties();

    // --- template and save ---
    virtual bool LoadFromTemplate(const CResGFF& gff, CResStruct data, uint32_t flags);
    static void DeclareGffFields(GFF4StructDefinition& definition, GFF4Document& document);
    // "CRS1"; its index, -1 when refused.
    static int32_t RegisterGffStruct(GFF4Document& document);
    // Health and mana or stamina come out of a save exactly as they went in.
    void SaveToGff(GFF4Struct& data);
    // Also reads a struct of the earlier form, which held only the ability set.
    void LoadFromGff(const GFF4Struct& data);

    CCCreature& GetCreature() const { return m_creature; }
    CreaturePropertySet& GetProperties() { return m_properties; }
    const CreaturePropertySet& GetProperties() const { return m_properties; }
    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty) { m_dirty = dirty; }
    // The abilities that are switched on now (their combat banks lead in combat).
    std::vector<int32_t>& GetActiveAbilities() { return m_activeAbilities; }
    const std::vector<int32_t>& GetActiveAbilities() const { return m_activeAbilities; }

    // Writes the current value of the property and tells the observers of the stats when asked;
    // false when the creature has no such property.
    bool SetPropertyCurrent(int32_t id, float value, bool notify);

    // The abilities and the quickbar, published under the stats' names while the creature has
    // them (HasAbilitySet); without, the set stays empty.
    AbilitySet& GetAbilitySet() { return m_abilities; }
    const AbilitySet& GetAbilitySet() const { return m_abilities; }
    // Whether the creature knows the ability (of any type).
    bool HasAbility(int32_t abilityId) const;
    // Whether the list of the ability's type (`type`, or the rules' when 0) holds it.
    bool KnowsAbility(int32_t abilityId, int32_t type) const;
    // Adds the ability to the list of its type (the rules' type; `type` is not consulted), an
    // item ability with the item that grants it; a known ability is added again only as an item
    // ability granted by another item. True when the ability was new or an instance was added.
    bool AddAbility(int32_t abilityId, int32_t type, ObjectId sourceItem);
    // The abilities of the type's list (0: of all four lists); with a GUI type other than 0 only
    // those whose record has that GUI type. 0 for a type that names no list.
    int32_t CountAbilities(int32_t type, int32_t guiType);
    // Takes the ability (of the source tag, any when empty) away in the given mode.
    void RemoveAbility(int32_t abilityId, int32_t type, const YDBase::YDString& tag, int32_t mode);

    // --- the ability side (CreatureStatsAbilities.cpp, CreatureStatsQuickSlots.cpp) ---
    // Talk-table ids of the reasons an ability cannot be used; NoReason for a failure without
    // text, Usable for none.
    static constexpr int32_t Usable = -1;
    static constexpr int32_t NoReason = 0;
    static constexpr int32_t NeedsLauncherError = 222425;
    static constexpr int32_t NeedsMeleeWeaponError = 222426;
    static constexpr int32_t NeedsShieldError = 222427;
    static constexpr int32_t NeedsTwoWeaponsError = 315522;
    static constexpr int32_t NeedsMainHandWeaponError = 378484;
    static constexpr int32_t WrongModelTypeError = 383166;
    static constexpr int32_t ClassOneError = 383167;
    static constexpr int32_t ClassTwoError = 383168;
    static constexpr int32_t ClassThreeError = 383169;
    static constexpr int32_t NeedsAbilityError = 310917;
    static constexpr int32_t ItemAbilityNotHeldError = 244342;
    static constexpr int32_t BlockedByEffectsError = 223888;
    static constexpr int32_t NoManaError = 376267;
    static constexpr int32_t NoStaminaError = 376268;
    static constexpr int32_t AlreadyInUseError = 395779;
    // "Status" of a modal switch that changed nothing.
    static constexpr int32_t UnchangedStatus = -2147483647 - 1;

    // The ids the creature knows of a type; 2 to 4 by number, every other number gives the
    // talents.
    std::vector<int32_t>& GetAbilityList(int32_t type);
    const std::vector<int32_t>& GetAbilityList(int32_t type) const;
    // `type` when not 0, else the ability's "abilitytype", else 0.
    static int32_t GetAbilityType(int32_t abilityId, int32_t type);
    // With an ability set: whether an item that is still there grants the ability with the tag
    // (that very item unless `item` is -1); without one, whether the creature knows it.
    bool HasAbility(int32_t abilityId, const YDBase::YDString& tag, ObjectId item);
    // Type 0 empties the talents, spells and skills; 1 to 3 that list; item abilities only go
    // with their items.
    void RemoveAllAbilities(int32_t type);
    // The template's "SpellList", "TalentList" and "SkillList".
    void LoadTemplateAbilities(const CResGFF& gff, CResStruct data);
    bool MeetsPrerequisites(int32_t abilityId) const;
    // 1 when the ability's conditions within the mask hold (or none apply), else 0 with the
    // reason's talk-table id in `error` when given.
    int32_t CheckConditions(int32_t abilityId, int32_t mask, int32_t* error) const;
    // 1 when the creature may use the ability now (an active one may always be switched off),
    // else 0 with the reason in `error` when given.
    int32_t CanActivateAbility(int32_t abilityId, int32_t* error, const YDBase::YDString& tag);
    // Switches a modal ability, announcing it with the animation set's on (136) or off (137)
    // animation when the hands allow it.
    void SetAbilityActive(int32_t abilityId, bool on, bool silent);
    bool IsAbilityActive(int32_t abilityId) const;
    bool HasActiveBlendTreeAbility() const;
    void CollectFailingActiveAbilities(std::vector<int32_t>& out, int32_t mask) const;
    // Switches off the active abilities that conflict: auto-cancelled ones, those of the
    // ability's group, and with `effectBound` every one but the ability of the creature's first
    // effect 1004.
    void DeactivateConflictingAbilities(bool autoCancelOnly, int32_t abilityId, bool effectBound);
    // Drops the queued use-ability commands (type 25) of the ability.
    void RemoveQueuedAbilityUses(int32_t abilityId);
    // Marks the abilities of the queued and current use-ability commands on the ability set.
    void UpdateQueuedAbilityMarks();
    // Script event 73 for an item ability gained (1) or lost (-1).
    void SignalItemAbilityEvent(int32_t abilityId, int32_t change, ObjectId source);
    // Appends list 1, 2 or 3, or all three in that order for 0; with `onlyCoolingDown` only the
    // abilities whose own cooldown still runs. False (and nothing) for any other list.
    bool CollectAbilities(std::vector<int32_t>& out, int32_t list, bool onlyCoolingDown);
    AbilityInstance* GetAbilityInstance(int32_t abilityId, const YDBase::YDString& tag);
    // The instance's "Status"; -1 without ability set or instance.
    int32_t GetAbilityStatus(int32_t abilityId);
    void SetAbilityActiveMark(int32_t abilityId, int32_t value);
    // Gives another creature every ability of this set's list of the type, item abilities with
    // their items.
    void CopyAbilitiesTo(int32_t type, CCCreature& creature);
    // Takes the set's list of the type away from its own creature, keeping quick slots.
    void RemoveAbilitySetList(int32_t type, CCCreature& creature);

    // --- cooldowns ---
    AbilityCooldowns& GetCooldowns();
    void StartCooldown(int32_t abilityId, float seconds, const YDBase::YDString& source);
    // 0 without entry.
    float GetCooldownRemaining(int32_t abilityId, const YDBase::YDString& source);
    void TickCooldowns(float seconds);

    // --- the ability set and the quickbar ---
    // The party makes the set present for its members (with their second properties) and
    // absent again; an absent set saves nothing and answers as empty.
    void CreateAbilitySet();
    void ReleaseAbilitySet();
    bool HasAbilitySet() const { return m_hasAbilitySet; }
    int32_t GetAutoLevelUp() const;
    void SetAutoLevelUp(int32_t value);
    void SetQuickbarLocked(bool locked);
    // Pages 0 to 4.
    void SetQuickbarPage(int32_t page);
    void RefreshAbilitySet();
    // Ability 0 clears the slot; slot -1 takes the first free one; slots 50 and above change
    // nothing. With `takeSourceFromItem`, an invalid item id is looked up by the tag.
    void SetQuickSlot(int32_t slot, int32_t abilityId, const YDBase::YDString& tag, bool takeSourceFromItem,
                      ObjectId sourceItem);
    // The current page's record of the slot; null when none.
    const AbilitySet::Entry* GetQuickSlotRecord(int32_t slot) const;
    // One slot a frame is checked; at the end of the page every changed code is handed on.
    void UpdateQuickSlots();
    void RefreshQuickSlotErrors();
    int32_t GetQuickSlotCursor() const { return m_quickSlotCursor; }
    // Refills the chain list of a talent (1), spell (2) or skill (3) type with the abilities whose
    // flags hold every bit of `flags`, drawn as this creature knows them or may learn them.
    void RebuildAbilityChains(int32_t type, uint32_t flags);

    // --- what the ability chains ask ---
    bool KnowsAbility(uint32_t abilityId) const override;
    bool CanLearnAbility(uint32_t abilityId) const override;
    bool HasRequiredState() const override;

    // --- the weapon style: passive abilities may count only with some weapons in hand ---
    // Styles are bits so that a passive's "conditional" mask can name several: 1 one weapon, 2
    // weapon and shield, 4 a weapon for the main hand alone, 8 two weapons, 16 a launcher.
    static constexpr int32_t NoWeaponStyle = 255;
    // The style whose passive modifiers the properties carry now.
    int32_t GetWeaponStyle() const { return m_weaponStyle; }
    // The style of what the creature holds in its hands; NoWeaponStyle for any other pairing.
    int32_t ComputeWeaponStyle() const;
    // Moves every known ability's passive modifiers from the stored style to the hands' style.
    void UpdateWeaponStyle();
    // Adds (or with `apply` false takes back) the ability's passive modifiers as they count for
    // the style.
    void ApplyPassiveModifiers(int32_t abilityId, int32_t style, bool apply);
    // The active weapon set changed: the abilities that depend on the weapons follow.
    void OnWeaponSetChanged() { UpdateWeaponStyle(); }

private:
    // Every property write: the set's operation, then the stats' own dirty flag and their
    // observers when asked (only for a property the set has), and the creature for health and
    // mana or stamina. True when the set has the property.
    bool WriteProperty(int32_t id, float value, bool notify, void (CreaturePropertySet::*write)(int32_t, float));
    bool IncludesSharedProperties() const;
    // Passives that count only with some weapons out (false) or back in (true).
    void ApplyStylePassives(bool apply);

    int32_t m_regenerationClock = 0;
    CCCreature& m_creature;
    uint8_t m_startingPackage = 0;
    int32_t m_perceptionClass = 9;
    float m_perceptionRange = 0.0f;
    SmartData::BoolAttribute m_classHasMana{false};
    SmartData::TlkStringAttribute m_className;
    SmartData::IntAttribute m_race{0};
    SmartData::TlkStringAttribute m_raceName;
    bool m_secondPropertiesLoaded = false;
    CreaturePropertySet m_properties;
    std::vector<int32_t> m_activeAbilities;
    bool m_dirty = false;
    AbilitySet m_abilities;
    int32_t m_weaponStyle = NoWeaponStyle;

    // --- the ability side ---
    // Checks one quick slot's record of the current page; true when its code changed.
    bool ValidateQuickSlot(int32_t slot);
    // The animation set the ability's GUI type plays with; empty when none.
    static YDBase::YDString GetAbilityAnimationSet(int32_t abilityId);
    void CountAnimationSet(int32_t abilityId, int32_t delta);
    void PublishAbilitySetAttributes();

    std::unique_ptr<AbilityCooldowns> m_cooldowns;
    std::array<std::vector<int32_t>, 4> m_abilityLists;
    std::vector<std::pair<YDBase::YDString, int32_t>> m_animationSetCounts;
    bool m_hasAbilitySet = false;
    bool m_loadingTemplate = false;
    int32_t m_quickSlotCursor = 0;
};

// Whether the creature fights, whom it attacks and how its weapons are held.
struct CombatState
{
    // 1 while in combat.
    int32_t state = 0;
    ObjectId targetId = InvalidObjectId;
    // The template's and the save's wish to keep the weapons drawn outside combat; the draw and
    // sheathe code compares it with AreWeaponsDrawn.
    bool weaponsDrawn = false;
    // The kind number of the weapon style (1 one weapon or weapon and shield, 2 dual weapons, 3
    // two-handed, 0 none); scripts read it.
    int32_t kind = 0;
    int32_t animationCount = 0;
    // The enemies and how much each threatens the creature.
    ThreatList threats;
    // How long the current attack animation and the aim loop are to take, in milliseconds (0:
    // their own length); the combat scripts set them and every finished command clears them.
    int32_t attackDurationMs = 0;
    int32_t aimLoopDurationMs = 0;
    // What the combat scripts reported for the two attack slots and the current ability.
    std::array<AttackResult, 2> attackResults{};
    AbilityResult abilityResult;
    // While set the creature's equipped items show no on-hit visuals.
    bool suppressesOnHitVisuals = false;

    // Which 0 sets both hands, 1 the main hand, 2 the off hand; other values change nothing.
    void SetWeaponsDrawn(bool drawn, int32_t which);
    // Weapon and shield and dual weapons need both hands drawn, the other styles the main hand;
    // an unknown style is never drawn.
    bool AreWeaponsDrawn() const;
    bool IsMainHandDrawn() const { return m_mainHandDrawn; }
    bool IsOffHandDrawn() const { return m_offHandDrawn; }
    // Forgets a target that no longer exists or is dead.
    void ValidateTarget();

    // The style the equipment's active weapons give.
    static const WeaponStyle& ChooseWeaponStyle(const Equipment& equipment);
    const WeaponStyle& GetWeaponStyle() const { return *m_style; }
    int32_t GetWeaponStyleId() const { return m_style->style; }
    // Stores the style and its kind number.
    void SetWeaponStyle(const WeaponStyle& style);
    // How far a drawn weapon in the main hand pushes the creature sideways: 0.35 for item type 6,
    // 0.5 for type 5, else 0.
    float GetWeaponStanceFactor(const Equipment& equipment) const;

    // The impact effects of the last attacks, which the damage step asks for by effect id once
    // the hit lands. Only the last few attacks can still land: a sixth drops the oldest. Null is
    // ignored.
    static constexpr size_t AttackResultCapacity = 5;
    void AddAttackResult(std::unique_ptr<CGameEffect> effect);
    // The stored effect with the id; null when none.
    const CGameEffect* FindAttackResult(int32_t effectId) const;
    size_t GetAttackResultCount() const { return m_attackResults.size(); }
    const CGameEffect* GetAttackResult(size_t index) const
    {
        return index < m_attackResults.size() ? m_attackResults[index].get() : nullptr;
    }

    void Reset() { *this = CombatState(); }

private:
    bool m_mainHandDrawn = false;
    bool m_offHandDrawn = false;
    const WeaponStyle* m_style = &Globals::GetWeaponStyleBanks(-1);
    std::deque<std::unique_ptr<CGameEffect>> m_attackResults;
};

// Where the head looks; its three flags follow the combat state.
struct HeadTracking
{
    std::array<bool, 3> flags{};
};

// The player's direct steering of the creature (DirectMovementController.h).
class DirectMovementController;

// One hand's attack, or the current target.
struct AttackRecord
{
    ObjectId targetId = InvalidObjectId;
    // Items and weapon styles: how the hand attacks, and the item or ability used (-1 none).
    int32_t kind = 0;
    int32_t value = -1;
    // The current attack's ability (0 none), how often it has hit, where it aims, the text of the
    // animation event that released it and the item that lends the ability.
    int32_t abilityId = 0;
    int32_t hitCounter = 0;
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    YDBase::YDString eventText;
    ObjectId itemId = InvalidObjectId;
};

struct HandsRecord
{
    AttackRecord mainHand;
    AttackRecord offHand;
    AttackRecord target;
};


// The progress of the creature's current action: the sub-action shown, a value in 0..1 and the
// interrupted flag, which only a clamped value strictly between the ends clears.
class ActionProgress
{
public:
    void SetProgress(float value);
    int32_t GetCurrentId() const { return m_currentId; }
    void SetCurrentId(int32_t id) { m_currentId = id; }
    float GetValue() const { return m_value.Value(); }
    bool GetFlag() const { return m_flag; }
    void SetFlag(bool flag) { m_flag = flag; }
    SmartData::FloatAttribute& GetAttribute() { return m_value; }

private:
    SmartData::FloatAttribute m_value{0.0f};
    bool m_flag = false;
    int32_t m_currentId = 0;
};

// What a running object link knows of its two ends.
struct ObjectLinkState
{
    // The target is kept by id and resolved at every step: a creature may be the target of
    // several links but records only one of them as its source, so a destroyed target ends the
    // others' links through the failed lookup rather than leave them a pointer to it.
    ObjectId targetId = InvalidObjectId;
    // The target model's alignment node and the owner model's "root" node.
    IModelNode* targetNode = nullptr;
    IModelNode* rootNode = nullptr;
    // Positive: align at this speed (units per second), above SnapRate at once; negative: blend
    // back at the absolute speed; 0: inactive.
    float rate = 0.0f;
    // The alignment has reached the target node and now follows it exactly.
    bool arrived = false;
    // Set: the owner's root node takes the heading of the target node; clear: the owner faces
    // the target creature.
    bool mode = false;
    // Factor on the offset between the two nodes.
    float scale = 1.0f;
    // Where the owner stood when the link became active; blending back returns it there.
    Math::Vector3f homePosition{0.0f, 0.0f, 0.0f};
    Math::Vector4f homeFacing{0.0f, 1.0f, 0.0f, 0.0f};
};

// A placement that an object link computes for its owner's model.
struct LinkPlacement
{
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    Math::Quaternion rotation{};
};

// The creature's link of its model to a node of another creature's model, for paired animations:
// it names the creature it aligns to (the target) and remembers which creature aligns to it (the
// source). The creature's model transform applies it each frame while its rate is not 0.
class ObjectLink
{
public:
    // A rate counts as non-zero above this magnitude.
    static constexpr float RateEpsilon = 0.000001f;
    static constexpr float SnapRate = 99.0f;
    static constexpr float BlendOutRate = -10.0f;
    // The float column of a rules row that scales a paired attack's node offset.
    static constexpr uint32_t ScaleColumn = 0xE639A8C5u;
    // The model state in which a paired attack may set the scale.
    static constexpr int32_t ScalingModelState = 3;

    explicit ObjectLink(CCCreature* owner = nullptr) : m_owner(owner) {}
    ~ObjectLink();
    ObjectLink(const ObjectLink&) = delete;
    ObjectLink& operator=(const ObjectLink&) = delete;

    // Resolves the target and starts a link to it (`mode` as in ObjectLinkState); null when the
    // target does not exist.
    ObjectLinkState* Attach(bool mode);
    // Looks the model nodes of this link, and of the source's link when it targets the owner, up
    // again.
    void RefreshNodes();
    // A rate that is no finite number counts as 0; see ObjectLinkState::rate.
    void SetRate(float rate);
    // A link that is aligning starts blending back.
    void BlendOut();
    // Ends the link of the creature that aligns to the owner.
    void Release();
    // Neither this link nor the source's link to the owner is aligning.
    bool IsIdle() const;
    void SetScale(float scale);
    // Takes the scale from the rules table's row when the creature's model is in the scaling state
    // and the cell is above 0.
    void SetScaleFromTable(int32_t table, int32_t row, ObjectId creature);

    // One frame of alignment from the current placement toward the target node; false (and the
    // link ended) when the target or a node is gone.
    bool AlignStep(float seconds, const Math::Vector3f& position, const Math::Quaternion& rotation,
                   LinkPlacement& out);
    // Moves from `from` toward `to` at the rate times `sign` and turns the same share of the way;
    // true (with the placement left at `from` and turned to `toRotation`) once within reach.
    bool Approach(float seconds, const Math::Vector3f& from, const Math::Quaternion& fromRotation,
                  const Math::Vector3f& to, const Math::Quaternion& toRotation, float sign, LinkPlacement& out) const;

    float GetRate() const { return m_state ? m_state->rate : 0.0f; }
    bool IsActive() const { return std::fabs(GetRate()) > RateEpsilon; }
    // Whether the link's state names the creature as its target.
    bool Targets(ObjectId creature) const;
    const ObjectLinkState* GetState() const { return m_state.get(); }
    CCCreature* GetOwner() const { return m_owner; }

    // The creature to align to; written by the code that starts a paired animation.
    ObjectId targetId = InvalidObjectId;
    // The creature whose link targets this creature; written by that creature's Attach.
    ObjectId sourceId = InvalidObjectId;

private:
    ObjectLinkState& EnsureState();
    // The nodes of this link, with its target resolved by the caller.
    void RefreshOwnNodes(CCCreature* target);

    CCCreature* m_owner = nullptr;
    std::unique_ptr<ObjectLinkState> m_state;
};
