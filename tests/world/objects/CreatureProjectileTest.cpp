// A creature's ranged attack: the release frame (animation event 9) makes the arrow of the bow's
// ammunition and holds it at the hand, the launch event (10) lets it fly, and its hit reaches the
// attacker as script event 29 before it fades away. An ability fires a projectile of its own.
#include "CreatureEventFixture.h"
#include "ItemRulesFake.h"

#include "base/hash/Crc32.h"
#include "script/data/CDataArrays.h"
#include "tests/world/items/ProjectileFakes.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/items/CCItem.h"
#include "world/items/CProjectile.h"
#include "world/items/CProjectileManager.h"
#include "world/items/Equipment.h"
#include "world/items/Inventory.h"
#include "world/items/ProjectileCache.h"
#include "world/objects/CCCreature.h"
#include "tests/support/AcceptingModelBuilder.h"
#include "world/objects/creature/Appearance.h"
#include "world/objects/creature/AppearanceCache.h"
#include "world/objects/creature/CreatureComponents.h"

#include <gtest/gtest.h>

#include <memory>

namespace CreatureProjectileTestLocal
{
using namespace ObjectFakes;
using namespace CreatureWorld;

// Bow and Arrows are rows of the base item table, ArrowKind is a row of the projectile table and
// FireAbility one of the ability table. The fixture writes the cells at these rows itself, so the
// numbers only have to agree between the tables.
constexpr uint16_t Bow = 8;
constexpr uint16_t Arrows = 9;
constexpr int32_t ArrowKind = 12;
constexpr int32_t FireAbility = 40;

// Serves command nodes from the plain heap while it lives and puts the former source back when it
// goes. Release deletes, which matches the nodes that Command() makes with new.
struct ReleaseNodes final : ICommandNodeSource
{
    ReleaseNodes() { previous = SetCommandNodeSource(this); }
    ~ReleaseNodes() override { SetCommandNodeSource(previous); }
    CommandNode* NewCommandNode() override { return new CommandNode(); }
    CommandNode* AcquireCommandNode() override { return new CommandNode(); }
    void ReleaseCommandNode(CommandNode* node) override { delete node; }
    ICommandNodeSource* previous = nullptr;
};

// Member order matters here: nodes comes first and so is destroyed last, and the archer goes
// before the manager and the rules it was built with.
struct RangedAttack : testing::Test, Fixture
{
    ReleaseNodes nodes;
    ProjectileFakes::ModelFactory models;
    TableRules rules;
    ProjectileFakes::Query query;
    CProjectileManager manager;
    std::unique_ptr<CCCreature> archer;
    ProjectileFakes::Target target{{0.0f, 10.0f, 0.0f}};

    RangedAttack()
    {
        const auto base = [&](uint16_t row, int32_t type, uint32_t slots, int32_t ammo) {
            rules.ints[{ItemRules::BaseItemTable, row, Crc32Wide(u"type")}] = type;
            rules.ints[{ItemRules::BaseItemTable, row, Crc32Wide(u"equippableslots")}] = static_cast<int32_t>(slots);
            rules.ints[{ItemRules::BaseItemTable, row, Crc32Wide(u"ammo")}] = ammo;
        };
        // The cells form a chain: bow row 8 names ammunition row 9, whose projectile cell names
        // kind 12. The release test expects that kind on the arrow.
        base(Bow, 6, 0x1, Arrows);
        base(Arrows, 7, 0x4, 0);
        rules.ints[{ItemRules::BaseItemTable, Arrows, Crc32Wide(u"projectile")}] = ArrowKind;
        const int32_t table = ProjectileCache::Table;
        rules.strings[{table, ArrowKind, ProjectileColumn::ModelName}] = u"arrow";
        // With the minimum and top speed equal, the flight has a single speed. At 40, a step of
        // 0.05 covers 2 units, so the 10 units to the target take about five steps, well within
        // the 40 the loops allow.
        for (const uint32_t speed : {ProjectileColumn::MinSpeed, ProjectileColumn::TopSpeed})
            rules.floats[{table, ArrowKind, speed}] = 40.0f;
        rules.ints[{table, ArrowKind, ProjectileColumn::ImpactType}] = 2;
        rules.bools[{table, ArrowKind, ProjectileColumn::FadeOut}] = true;
        // The cache is shared through Get(), so the entry is loaded after its cells are written. A
        // test that changes a cell later has to load it again.
        ProjectileCache::Get().GetEntry(ArrowKind)->Load();
        manager.SetWorldQuery(&query);

        archer = MakeCreature(nullptr);
        // Hand() dereferences the recording model without a check, so the archer must have a model
        // before the hook is placed.
        if (!archer->GetAnimatedModel())
            archer->CreateAnimatedModel(std::make_unique<ProjectileFakes::RecordingModel>());
        Hand().hooks[2].position = {0.3f, 0.2f, 1.5f};
        Wear(Bow, Equipment::MainHand);
        Wear(Arrows, Equipment::Ammunition);
    }
    // The body runs before the members are destroyed, so the projectiles go while the archer still
    // exists, and the command nodes are released while their source is still installed.
    ~RangedAttack() override
    {
        manager.DestroyAll();
        archer->GetCommandQueue().ReleaseAll();
        archer->GetActionState()->ReleaseAll();
    }
    ProjectileFakes::RecordingModel& Hand() { return *ProjectileFakes::ModelOf(*archer); }
    // The reference is taken before the move, because the unique_ptr is empty afterwards while
    // EquipItem still needs the item that the inventory now holds.
    void Wear(uint16_t baseItem, int32_t slot)
    {
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        item->SetBaseItem(baseItem);
        CCItem& placed = *item;
        ASSERT_TRUE(archer->GetInventory()->AddItem(std::move(item)).Succeeded());
        ASSERT_TRUE(archer->EquipItem(placed, slot, -1));
    }
    // Object 0 carries the target and int 0 the ability, which stays 0 for a plain weapon attack.
    // The node passes to the action state, and ReleaseAll hands it back to the node source.
    void Command(uint8_t type, int32_t ability = 0)
    {
        auto* node = new CommandNode();
        node->SetCommandType(type);
        CDataArrays& parameters = node->EnsureParameters();
        parameters.SetObjectId(0, target.GetId());
        parameters.SetInt(0, ability);
        archer->GetActionState()->SetCurrentCommand(node);
    }
    void Event(int32_t type) { archer->HandleAnimationEvent(AnimationEvent{type, 0, {}}, false); }
    // Returns copies in posting order, so the result stays as it was if more events are posted
    // later.
    std::vector<PostedEvent> Posted(int32_t eventType) const
    {
        std::vector<PostedEvent> out;
        for (const PostedEvent& posted : creatures.posted)
        {
            if (posted.scriptEventType == eventType)
                out.push_back(posted);
        }
        return out;
    }
};

TEST_F(RangedAttack, ReleaseHoldsTheArrowUntilTheLaunchEventThenItHitsAndFades)
{
    ASSERT_NE(archer->GetCombatState(), nullptr);
    // A result waiting for the target is planted in slot 0. The release takes it over, which shows
    // below as the slot's target turning invalid.
    archer->GetCombatState()->attackResults[0] = {1, target.GetId(), 0};
    Command(1);
    Event(9);
    ASSERT_EQ(archer->GetPendingProjectiles().size(), 1u);
    const ObjectId id = archer->GetPendingProjectiles().front();
    CProjectile* arrow = CProjectile::Find(id);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->GetKind(), ArrowKind);
    EXPECT_EQ(arrow->GetTarget(), target.GetId());
    EXPECT_EQ(archer->GetCombatState()->attackResults[0].targetId, InvalidObjectId);
    EXPECT_EQ(archer->GetHeadTracking().flags, (std::array<bool, 3>{false, false, true}));

    // Held at the hand while the swing goes on.
    EXPECT_EQ(arrow->GetFlightState(), CProjectile::FlightHeld);
    EXPECT_EQ(ProjectileFakes::ModelOf(*arrow)->attachedTo, &Hand().hooks[2]);
    // Time passing does not launch a held arrow; only event 10 does.
    manager.Update(0.05f);
    EXPECT_FALSE(arrow->IsLaunched());

    Event(10);
    EXPECT_TRUE(archer->GetPendingProjectiles().empty());
    EXPECT_EQ(arrow->GetFlightState(), CProjectile::FlightFlying);
    // The step limit makes an arrow that never arrives fail the next check instead of looping
    // forever.
    for (int i = 0; i < 40 && arrow->GetFlightState() == CProjectile::FlightFlying; ++i)
        manager.Update(0.05f);
    EXPECT_EQ(arrow->GetFlightState(), CProjectile::FlightImpacted);
    const std::vector<PostedEvent> hits = Posted(CProjectile::WeaponImpactEvent);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].target, archer->GetId());
    ASSERT_EQ(target.impacts.size(), 1u);

    // From here the arrow is looked up by id, since the pointer is no longer valid once the
    // manager has destroyed it.
    for (int i = 0; i < 40 && ProjectileFakes::Exists(id); ++i)
        manager.Update(0.05f);
    EXPECT_FALSE(ProjectileFakes::Exists(id));
}

TEST_F(RangedAttack, AnAbilityFiresItsOwnProjectileOrLandsAtOnce)
{
    // The kind now comes from the ability's own row, so the bow and its ammunition play no part in
    // it.
    rules.ints[{ItemRules::AbilityTable, FireAbility, Crc32Wide(u"projectile")}] = ArrowKind;
    Command(25, FireAbility);
    Event(9);
    ASSERT_EQ(archer->GetPendingProjectiles().size(), 1u);
    CProjectile* bolt = CProjectile::Find(archer->GetPendingProjectiles().front());
    ASSERT_NE(bolt, nullptr);
    EXPECT_TRUE(bolt->IsFromAbility());
    EXPECT_EQ(bolt->GetAbilityAttack().abilityId, FireAbility);
    EXPECT_FALSE(bolt->HasWeaponRelease());
    // The archer's record of the ability counts its hits; the impact event carries the count.
    AttackRecord& record = archer->GetCurrentAttackRecord();
    record.abilityId = FireAbility;
    record.hitCounter = 3;
    Event(10);
    for (int i = 0; i < 40 && bolt->GetFlightState() == CProjectile::FlightFlying; ++i)
        manager.Update(0.05f);
    const std::vector<PostedEvent> impacts = Posted(CProjectile::AbilityImpactEvent);
    ASSERT_EQ(impacts.size(), 1u);
    EXPECT_EQ(impacts[0].int2, 3);
    EXPECT_EQ(impacts[0].object1, InvalidObjectId) << "no item lends the ability";
    EXPECT_EQ(record.hitCounter, 4);

    // Anything else than an attack or an ability fires nothing.
    archer->GetActionState()->ReleaseAll();
    // The same release event is sent with another command type, so the type alone decides that
    // nothing is fired.
    Command(3);
    Event(9);
    EXPECT_TRUE(archer->GetPendingProjectiles().empty());
}

// A model builder that builds whatever it is asked at once.
using AnyBuilder = AcceptingModelBuilder;

TEST_F(RangedAttack, ANewModelDropsTheArrowsStuckInTheOldOne)
{
    // The appearance cache outlives a test. It is cleared here so that rows 3 and 4 are read from
    // these rules, and again at the end so that they do not stay behind.
    AppearanceCache::Instance().Clear();
    for (const int32_t type : {3, 4})
        rules.strings[{ItemRules::AppearanceTable, type, Crc32Wide(u"modeltype")}] = u"w";
    // A linger time keeps the arrow stuck in the victim long enough for the model change. The
    // entry is loaded again to pick it up.
    rules.floats[{ProjectileCache::Table, ArrowKind, ProjectileColumn::LingerTime}] = 5.0f;
    ProjectileCache::Get().GetEntry(ArrowKind)->Load();
    AnyBuilder builder;
    auto victim = MakeCreature(nullptr, {0.0f, 10.0f, 0.0f});
    victim->CreateAnimatedModel(std::make_unique<ProjectileFakes::RecordingModel>());
    // The hook lies at the victim's position, which is also the target point given to the arrow,
    // so the flight ends at the hook it is to stick to.
    ProjectileFakes::ModelOf(*victim)->hooks[1].position = victim->GetPositionValue();
    CAppearance look = *victim->GetAppearance();
    look.SetAppearanceType(3);
    ASSERT_EQ(victim->SetAppearance(look, false, false, false), 1);

    // No archer fires this arrow: its kind, path, target and hook are set by hand before
    // LoadProjectile, and it is released beforehand so that it flies at once.
    CProjectile* arrow = manager.CreateProjectile();
    arrow->SetKind(ArrowKind);
    arrow->SetStartPoint({0.0f, 0.0f, 0.0f});
    arrow->SetTarget(victim->GetId());
    arrow->SetTargetPoint(victim->GetPositionValue());
    arrow->SetImpactHook(1);
    arrow->ReleaseFromLauncher();
    manager.LoadProjectile(arrow, nullptr);
    for (int i = 0; i < 40 && arrow->GetFlightState() == CProjectile::FlightFlying; ++i)
        manager.Update(0.05f);
    ASSERT_TRUE(arrow->IsStuck());
    // The id is kept because the arrow itself is destroyed by the second change of look.
    const ObjectId id = arrow->GetId();

    // The same look again keeps the arrow; another type rebuilds the model without it.
    ASSERT_EQ(victim->SetAppearance(look, false, false, false), 1);
    EXPECT_TRUE(manager.IsRegistered(id));
    look.SetAppearanceType(4);
    ASSERT_EQ(victim->SetAppearance(look, false, false, false), 1);
    EXPECT_FALSE(manager.IsRegistered(id));
    EXPECT_FALSE(ProjectileFakes::Exists(id));
    AppearanceCache::Instance().Clear();
}
}
