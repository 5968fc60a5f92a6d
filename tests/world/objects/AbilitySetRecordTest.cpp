// Ability records read from the rules' ability table: a complete row gives a cached record, a row
// the table cannot fill gives nothing and leaves nothing cached; instances made from the records
// take pending activations unless they cool down or show an error or warning. Item abilities take
// their source from the granting item, or from its template for a quickbar entry whose item is not
// at hand; the creature stats are told of a set's abilities in list order.
#include "ItemRulesFake.h"
#include "ObjectTransformFakes.h"

#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "base/hash/Crc32.h"
#include "messages/smartdata/MemberNames.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/support/Gff32TestFiles.h"
#include "tests/support/ScriptFolder.h"
#include "world/items/CCItem.h"
#include "world/objects/Ability.h"
#include "world/objects/AbilityCooldown.h"
#include "world/objects/AbilitySet.h"
#include "world/objects/CCCreature.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace AbilitySetRecordTestLocal
{
namespace
{
using namespace GdaTest;

void NoPause(uint32_t)
{
}

// The hashed column names the ability table uses beside its named ones.
constexpr uint32_t PrereqValueColumn = 0x7CFE85D1u;
constexpr uint32_t UnstoredColumn = 0x0F642429u;

// Rows 10 to 14: a talent, a spell, a skill, an item ability and a second talent, each with every
// column the record reads. `dropped` names a column the table leaves out.
Table AbilityTable(uint32_t dropped)
{
    Table table;
    const std::vector<Column> columns = {
        {H(u"ID"), Kind::Int},           {H(u"abilitytype"), Kind::Int},     {H(u"usetype"), Kind::Int},
        {H(u"showinchargen"), Kind::Int}, {H(u"label"), Kind::String},       {H(u"icon"), Kind::String},
        {H(u"prereqability"), Kind::Int}, {H(u"prereqlevel"), Kind::Int},     {H(u"prereqattribute"), Kind::Int},
        {PrereqValueColumn, Kind::Int},   {H(u"guitype"), Kind::Int},         {H(u"conditions"), Kind::Int},
        {H(u"condition_mode"), Kind::Int}, {H(u"cooldown"), Kind::Float},     {H(u"cost"), Kind::Float},
        {H(u"costupkeep"), Kind::Float},  {H(u"namestrref"), Kind::Int},      {H(u"descstrref"), Kind::Int},
        {H(u"tooltipstrref"), Kind::Int}, {UnstoredColumn, Kind::Int},
    };
    for (const Column& column : columns)
    {
        if (column.hash != dropped)
            table.columns.push_back(column);
    }
    for (const auto& [id, type] : {std::pair{10, 1}, {11, 2}, {12, 3}, {13, 4}, {14, 1}})
    {
        const std::vector<Cell> cells = {
            I(id), I(type), I(7), I(1), S(u"ability"), S(u"ico"), I(-1), I(2), I(-1), I(-1),
            I(3), I(0), I(0), F(4.0f), F(10.0f), F(0.5f), I(100 + id), I(200), I(300), I(0),
        };
        std::vector<Cell> row;
        for (size_t c = 0; c < columns.size(); ++c)
        {
            if (columns[c].hash != dropped)
                row.push_back(cells[c]);
        }
        table.rows.push_back(row);
    }
    return table;
}

// The code column of the module overrides, known by its hash.
constexpr uint32_t ModuleCodeColumn = 0x634D845Du;

Table ModuleOverrides()
{
    Table table;
    table.columns = {{H(u"ID"), Kind::Int}, {H(u"modulename"), Kind::String}, {ModuleCodeColumn, Kind::String}};
    table.rows = {{I(0), S(u" camp\t"), S(u"CMP")}, {I(1), S(u"camp"), S(u"second")}};
    return table;
}

struct AbilityRecords : testing::Test
{
    ObjectFakes::World world;
    // A folder of its own for every table set: the resource manager keeps what it once read.
    std::optional<QmTest::ScriptFolder> folder;
    std::optional<CRules> rules;
    CRules* previous = nullptr;

    void Load(uint32_t dropped)
    {
        C2DAManager::SetSleepFunction(&NoPause);
        Table master;
        master.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
        master.rows = {{I(AbilitySet::AbilityTable), S(u"abilities")}, {I(900), S(u"ModuleOverrides")}};
        folder.emplace();
        folder->Add("m2da_base.gda", AsString(Write(master)));
        folder->Add("abilities.gda", AsString(Write(AbilityTable(dropped))));
        folder->Add("ModuleOverrides.gda", AsString(Write(ModuleOverrides())));
        AddItemTemplate("flame_sword", 5, "i_flame_sword.dds", "Flame Sword");
        AddItemTemplate("plain_staff", 7, "", "Plain Staff");
        rules.emplace();
        rules->LoadTables();
        previous = CRules::GetInstance();
        CRules::SetInstance(&*rules);
        ClearAbilityCaches();
    }
    // A labelled item template; an empty icon leaves the field out.
    void AddItemTemplate(const std::string& name, int32_t baseItem, const std::string& icon, const std::string& title)
    {
        Gff32Test::Builder gff;
        gff.Word(0, "BaseItem", GFF32::TypeINT, static_cast<uint32_t>(baseItem));
        if (!icon.empty())
            gff.String(0, "Icon", icon);
        gff.LocString(0, "LocalizedName", 0xFFFFFFFFu, {{0, title}});
        const std::vector<uint8_t> bytes = gff.Write("UTI ");
        folder->Add(name + ".uti", std::string(bytes.begin(), bytes.end()));
    }
    void TearDown() override
    {
        ClearAbilityCaches();
        if (rules)
            CRules::SetInstance(previous);
        rules.reset();
        folder.reset();
        C2DAManager::SetSleepFunction(nullptr);
    }
};
}

TEST_F(AbilityRecords, ACompleteRowGivesOneCachedRecord)
{
    Load(0);
    Ability* record = GetAbilityRecord(11);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->id.Value(), 11u);
    EXPECT_EQ(record->abilityType.Value(), 2u);
    // A use type outside 1 to 4 is taken as 1.
    EXPECT_EQ(record->useType.Value(), 1u);
    EXPECT_EQ(record->cooldown.Value(), 4.0f);
    EXPECT_EQ(record->costUpkeep.Value(), 0.5f);
    EXPECT_EQ(record->nameStrRef.Value(), 111);
    EXPECT_EQ(GetAbilityRecord(11), record);
    EXPECT_EQ(GetAbilityRecord(99), nullptr);
}

TEST_F(AbilityRecords, ARowThatLacksAColumnGivesNothing)
{
    for (const uint32_t dropped : {H(u"costupkeep"), H(u"icon"), UnstoredColumn})
    {
        SCOPED_TRACE(dropped);
        Load(dropped);
        ASSERT_GE(CRules::GetInstance()->Get2DARowIndex(AbilitySet::AbilityTable, 10), 0) << "the table was read";
        EXPECT_EQ(GetAbilityRecord(10), nullptr);
        AbilitySet set;
        EXPECT_EQ(set.AddAbility(10, AbilitySet::Talent, InvalidObjectId, nullptr), nullptr);
        EXPECT_EQ(set.GetList(AbilitySet::Talent).Value().Size(), 0);
        TearDown();
    }
}

TEST_F(AbilityRecords, PendingActivationsSkipCoolingAndFailingInstances)
{
    Load(0);
    AbilitySet set;
    AbilityInstance* talent = set.AddAbility(10, AbilitySet::Talent, InvalidObjectId, nullptr);
    AbilityInstance* spell = set.AddAbility(11, AbilitySet::Spell, InvalidObjectId, nullptr);
    AbilityInstance* skill = set.AddAbility(12, AbilitySet::Skill, InvalidObjectId, nullptr);
    ASSERT_TRUE(talent && spell && skill);

    AbilityCooldown cooling;
    cooling.RemainingTime().SetValue(2.0f);
    spell->BindCooldown(&cooling);
    skill->isWarning.SetValue(1);
    set.UpdatePendingActivations({{10, 1}, {11, 1}, {12, 1}});
    EXPECT_EQ(talent->pendingActivation.Value(), 1);
    EXPECT_EQ(spell->pendingActivation.Value(), 0);
    EXPECT_EQ(skill->pendingActivation.Value(), 0);

    // No longer listed: cleared; listed again once cooled down: set.
    cooling.RemainingTime().SetValue(0.0f);
    set.UpdatePendingActivations({{11, 1}});
    EXPECT_EQ(talent->pendingActivation.Value(), 0);
    EXPECT_EQ(spell->pendingActivation.Value(), 1);
    spell->BindCooldown(nullptr);
}

namespace
{
const YDBase::YDString NoTag;

YDBase::YDString Text(const char16_t* text)
{
    return YDBase::YDString(text);
}

// An item in the object registry with the tag, template, name and icon the instances copy.
std::unique_ptr<CCItem> MakeItem(const char16_t* tag, const char16_t* templateName, const char16_t* name,
                                 const char16_t* icon)
{
    auto item = std::make_unique<CCItem>(InvalidObjectId);
    item->SetTag(Text(tag));
    item->SetTemplateName(Text(templateName));
    item->SetName(TlkString(name));
    item->SetIconName(Text(icon));
    return item;
}
}

TEST_F(AbilityRecords, ItemAbilitiesTakeTheirSourceAndCooldownFromTheItem)
{
    Load(0);
    auto sword = MakeItem(u"sword", u"gen_sword", u"Flame Blade", u"i_flame");
    auto staff = MakeItem(u"staff", u"gen_staff", u"Old Staff", u"i_staff");
    AbilitySet set;
    AbilityCooldown cooldown;
    const uint32_t cooldownTime = SmartData::MemberIdOf(u"CooldownTime");

    AbilityInstance* fromSword = set.AddAbility(13, AbilitySet::ItemAbility, sword->GetId(), &cooldown);
    ASSERT_NE(fromSword, nullptr);
    EXPECT_EQ(fromSword->sourceItem.Value(), sword->GetId());
    EXPECT_EQ(fromSword->sourceItemTag.Value(), Text(u"sword"));
    EXPECT_EQ(fromSword->refTemplate.Value(), Text(u"gen_sword"));
    EXPECT_EQ(fromSword->itemIcon.Value(), Text(u"i_flame"));
    EXPECT_EQ(fromSword->sourceItemName.Value(), Text(u"Flame Blade"));
    EXPECT_TRUE(fromSword->HasMember(cooldownTime));

    // The same item refreshes its instance; another item granting the ability gets its own.
    EXPECT_EQ(set.AddAbility(13, AbilitySet::ItemAbility, sword->GetId(), &cooldown), fromSword);
    AbilityInstance* fromStaff = set.AddAbility(13, AbilitySet::ItemAbility, staff->GetId(), nullptr);
    ASSERT_NE(fromStaff, nullptr);
    EXPECT_NE(fromStaff, fromSword);
    EXPECT_EQ(set.GetList(AbilitySet::ItemAbility).Value().Size(), 2);
    EXPECT_FALSE(fromStaff->HasMember(cooldownTime));

    // Without an item the ability's own icon shows and no source is named.
    AbilityInstance* talent = set.AddAbility(10, AbilitySet::Talent, InvalidObjectId, nullptr);
    ASSERT_NE(talent, nullptr);
    EXPECT_EQ(talent->itemIcon.Value(), Text(u"ico"));
    EXPECT_EQ(talent->sourceItem.Value(), InvalidObjectId);
    EXPECT_TRUE(talent->sourceItemTag.Value().IsEmpty());

    // The tag is matched whatever its case.
    set.ReleaseCooldown(13, AbilitySet::ItemAbility, Text(u"SWORD"));
    EXPECT_EQ(fromSword->GetCooldown(), nullptr);
    EXPECT_FALSE(fromSword->HasMember(cooldownTime));
}

TEST_F(AbilityRecords, ItemAbilitiesAreHeldAndUsableOnlyThroughAUsableSourceItem)
{
    Load(0);
    auto sword = MakeItem(u"sword", u"gen_sword", u"Sword", u"i");
    auto staff = MakeItem(u"staff", u"gen_staff", u"Staff", u"i");
    auto axe = MakeItem(u"axe", u"gen_axe", u"Axe", u"i");
    CCCreature creature(InvalidObjectId);
    AbilitySet set;
    set.AddAbility(13, AbilitySet::ItemAbility, sword->GetId(), nullptr);
    set.AddAbility(13, AbilitySet::ItemAbility, staff->GetId(), nullptr);
    set.AddAbility(13, AbilitySet::ItemAbility, axe->GetId(), nullptr);
    set.AddAbility(10, AbilitySet::Talent, InvalidObjectId, nullptr);
    staff->SetDamaged(1);
    // The axe's ability stays on the quickbar after the axe is gone, without a source.
    set.SetEntry(0, 13, Text(u"axe"), NoTag);
    set.RemoveAbility(13, AbilitySet::ItemAbility, Text(u"axe"));
    ASSERT_EQ(set.GetList(AbilitySet::ItemAbility).Value().Size(), 3);

    struct Case
    {
        uint32_t ability;
        const char16_t* tag;
        ObjectId item;
        bool held;
        bool usable;
    };
    const Case cases[] = {
        {13, u"", InvalidObjectId, true, true},
        {13, u"Sword", InvalidObjectId, true, true},
        {13, u"sword", staff->GetId(), false, true},
        {13, u"staff", staff->GetId(), true, false},   // a damaged item cannot be used
        {13, u"axe", InvalidObjectId, false, false},    // no source any more
        {10, u"", InvalidObjectId, false, false},       // not an item ability
        {12, u"", InvalidObjectId, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(&c - cases);
        EXPECT_EQ(set.HasItemAbility(c.ability, Text(c.tag), c.item), c.held);
        EXPECT_EQ(set.CanUseItemAbility(c.ability, creature, Text(c.tag)), c.usable);
    }
}

TEST_F(AbilityRecords, QuickbarEntriesWithoutAnInstanceShowTheItemTemplate)
{
    Load(0);
    ObjectFakes::TableRules itemRules;
    itemRules.strings[{ItemRules::BaseItemTable, 7, Crc32Wide(u"defaulticon")}] = u"i_staff";
    // Ability records are read through the installed rules too.
    ObjectFakes::AddAbilityRow(itemRules, 13, AbilitySet::ItemAbility);
    ObjectFakes::AddAbilityRow(itemRules, 11, AbilitySet::Spell);
    AbilitySet set;
    set.SetEntry(0, 13, Text(u"fs"), Text(u"flame_sword"));
    set.SetEntry(1, 13, Text(u"ps"), Text(u"plain_staff"));
    set.SetEntry(2, 13, Text(u"gone"), Text(u"no_such_template"));
    set.SetEntry(3, 11, NoTag, NoTag);
    set.RebuildQuickSlots();

    struct Case
    {
        int32_t slot;
        const char16_t* tag;  // null: the slot stays empty
        const char16_t* templateName;
        const char16_t* icon;
        const char16_t* name;
    };
    const Case cases[] = {
        {0, u"fs", u"flame_sword", u"i_flame_sword", u"Flame Sword"},
        {1, u"ps", u"plain_staff", u"i_staff", u"Plain Staff"},  // the base item's icon
        {2, u"gone", u"no_such_template", u"", u""},
        {3, nullptr, nullptr, nullptr, nullptr},                 // a known ability has no template
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slot);
        const AbilityInstance* instance = set.GetQuickSlots().Value()[c.slot].Value();
        if (!c.tag)
        {
            EXPECT_EQ(instance, nullptr);
            continue;
        }
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->GetAbilityId(), 13);
        EXPECT_EQ(instance->sourceItem.Value(), InvalidObjectId);
        EXPECT_EQ(instance->sourceItemTag.Value(), Text(c.tag));
        EXPECT_EQ(instance->refTemplate.Value(), Text(c.templateName));
        EXPECT_EQ(instance->itemIcon.Value(), Text(c.icon));
        EXPECT_EQ(instance->sourceItemName.Value(), Text(c.name));
    }

    // A later rebuild finds the instances it made instead of making more.
    set.SetEntry(4, 13, Text(u"fs"), Text(u"flame_sword"));
    set.RebuildQuickSlots();
    EXPECT_EQ(set.GetList(AbilitySet::ItemAbility).Value().Size(), 3);
    EXPECT_EQ(set.GetQuickSlots().Value()[4].Value(), set.GetQuickSlots().Value()[0].Value());

    // The record's type chooses the list; an ability without record makes nothing.
    AbilityInstance* direct = set.AddAbilityFromEntry(13, AbilitySet::Talent, Text(u"t"), Text(u"flame_sword"));
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(set.FindInstance(13, set.GetList(AbilitySet::ItemAbility), Text(u"t")), direct);
    EXPECT_EQ(set.AddAbilityFromEntry(99, AbilitySet::Talent, Text(u"t"), Text(u"flame_sword")), nullptr);
}

TEST_F(AbilityRecords, TheStatsAreToldOfEveryAbilityInListOrder)
{
    Load(0);
    auto sword = MakeItem(u"sword", u"gen_sword", u"Sword", u"i");
    auto staff = MakeItem(u"staff", u"gen_staff", u"Staff", u"i");
    CCCreature teacher(InvalidObjectId);
    CCCreature pupil(InvalidObjectId);
    CCCreatureStats& from = *teacher.GetStats();
    CCCreatureStats& to = *pupil.GetStats();
    from.CreateAbilitySet();
    to.CreateAbilitySet();

    // A known ability is added again only when another item grants it.
    struct Add
    {
        int32_t ability;
        ObjectId item;
        bool added;
    };
    const Add adds[] = {
        {14, InvalidObjectId, true}, {10, InvalidObjectId, true}, {14, InvalidObjectId, false},
        {13, sword->GetId(), true},  {13, staff->GetId(), true},  {13, InvalidObjectId, false},
        {99, InvalidObjectId, false},
    };
    for (const Add& add : adds)
        EXPECT_EQ(from.AddAbility(add.ability, 0, add.item), add.added) << add.ability;

    const auto ids = [](AbilitySet::InstanceList& list) {
        std::vector<std::pair<int32_t, ObjectId>> out;
        for (const AbilityInstance* instance : list.Value())
            out.push_back({instance->GetAbilityId(), instance->sourceItem.Value()});
        return out;
    };
    AbilitySet& taught = from.GetAbilitySet();
    taught.ForEachAbility(AbilitySet::Talent, to);
    taught.ForEachAbility(AbilitySet::ItemAbility, to);
    AbilitySet& learnt = to.GetAbilitySet();
    EXPECT_EQ(ids(learnt.GetList(AbilitySet::Talent)), ids(taught.GetList(AbilitySet::Talent)));
    EXPECT_EQ(ids(learnt.GetList(AbilitySet::ItemAbility)),
              (std::vector<std::pair<int32_t, ObjectId>>{{13, sword->GetId()}, {13, staff->GetId()}}));

    // Told to take them away, the stats empty the very list being walked.
    taught.ForEachAbility(AbilitySet::ItemAbility, from, AbilitySet::Tell::Remove);
    taught.ForEachAbility(AbilitySet::Talent, from, AbilitySet::Tell::Remove);
    EXPECT_EQ(taught.GetList(AbilitySet::ItemAbility).Value().Size(), 0);
    EXPECT_EQ(taught.GetList(AbilitySet::Talent).Value().Size(), 0);
    EXPECT_FALSE(from.HasAbility(14));
    EXPECT_TRUE(to.HasAbility(14));
}

TEST_F(AbilityRecords, ModuleCodesComeFromTheOverrideTable)
{
    Load(0);
    struct Case
    {
        const char16_t* module;
        const char16_t* code;
    };
    const Case cases[] = {
        {u"single player", u"SP"},
        {u"camp", u"CMP"},  // the first row whose trimmed name matches
        {u"Camp", u""},
        {u"elsewhere", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AbilitySet::GetModuleCode(Text(c.module)), Text(c.code)) << (&c - cases);
}

TEST_F(AbilityRecords, StatsTakeAbilitiesAwayByMode)
{
    Load(0);
    auto sword = MakeItem(u"sword", u"gen_sword", u"Sword", u"i");
    CCCreature creature(InvalidObjectId);
    CCCreatureStats& stats = *creature.GetStats();
    stats.CreateAbilitySet();
    AbilitySet& set = stats.GetAbilitySet();
    ASSERT_TRUE(stats.AddAbility(13, 0, sword->GetId()));
    ASSERT_TRUE(stats.AddAbility(10, 0, InvalidObjectId));
    AbilityInstance* granted = set.FindInstance(13, set.GetList(AbilitySet::ItemAbility), Text(u"sword"));
    ASSERT_NE(granted, nullptr);
    AbilityCooldown cooldown;
    granted->BindCooldown(&cooldown);
    set.SetEntry(0, 13, Text(u"sword"), NoTag);
    set.SetEntry(1, 10, NoTag, NoTag);
    set.SetEntry(2, 10, NoTag, NoTag);

    // The item ability keeps its quick slot, but no longer its item or the item's cooldown.
    stats.RemoveAbility(13, 0, Text(u"sword"), CCCreatureStats::KeepQuickSlots);
    EXPECT_EQ(set.GetList(AbilitySet::ItemAbility).Value().Size(), 1);
    EXPECT_EQ(granted->sourceItem.Value(), InvalidObjectId);
    EXPECT_EQ(granted->GetCooldown(), nullptr);
    EXPECT_TRUE(set.IsOnQuickbar(13, Text(u"sword")));

    // A full removal clears every quick slot of the ability.
    stats.RemoveAbility(10, 0, NoTag, CCCreatureStats::FullRemoval);
    EXPECT_FALSE(stats.HasAbility(10));
    EXPECT_FALSE(set.IsOnQuickbar(10, NoTag));
    EXPECT_EQ(set.GetSlotSet(0).size(), 1u);
}
}
