// Items read from templates over rules tables built in code: the labelled (V3.2) and GFF V4.0
// forms, entries of a template's item list, the stacks a count of units makes, the cost of
// consumables, and what the base-item row says (slots, size, weight, model and icon names,
// statistics).
#include "base/objects/CGameObjectArray.h"
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "tests/support/Gff32TestFiles.h"
#include "tests/support/ScriptFolder.h"
#include "tests/world/objects/ItemRulesFake.h"
#include "world/items/CCItem.h"
#include "world/items/ItemLocation.h"
#include "world/items/ItemTransferFlags.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Base items of the tables below.
constexpr int32_t Sword = 3;
constexpr int32_t Arrow = 7;
constexpr int32_t Greatsword = 8;
// No table has a row for this number, so a template that names it must fail to load.
constexpr int32_t Missing = 99;
// Rules tables the item reads.
constexpr int32_t VariationTable = 600;
// A material is looked up in two steps: its row in this table gives the row to read in the next
// one, where the factors stand.
constexpr int32_t MaterialTypeTable = 89;
constexpr int32_t MaterialTable = 159;
// The label in a statistic's row names the column to read in the base-item statistics and in the
// material table.
constexpr int32_t StatisticTable = 109;
constexpr int32_t BaseItemStatTable = 110;

YDBase::YDString TemplateText(const char* text)
{
    return QmTest::ScriptFolder::Wide(text);
}

// The conversion returns a temporary, so its characters are copied into the std::string before it
// goes.
std::string Narrow(const YDBase::YDString& text)
{
    return text.ToNarrow().c_str();
}

// The folder and the rules are members, so they exist before the constructor body fills them and
// outlive the destructor body, which destroys the object array.
struct ItemTemplates : testing::Test
{
    QmTest::ScriptFolder folder;
    ObjectFakes::TableRules rules;

    ItemTemplates()
    {
        CGameObjectArray::Create();
        // Fills the three columns that each base item here needs. Slots are a bit mask, stored
        // through a cast because the table holds signed integers.
        const auto row = [this](int32_t baseItem, int32_t stack, uint32_t slots, int32_t type) {
            rules.ints[{ItemRules::BaseItemTable, baseItem, BaseItemColumn::StackSize}] = stack;
            rules.ints[{ItemRules::BaseItemTable, baseItem, BaseItemColumn::EquippableSlots}] = static_cast<int32_t>(slots);
            rules.ints[{ItemRules::BaseItemTable, baseItem, BaseItemColumn::Type}] = type;
        };
        row(Sword, 1, 1u << 0, 2);
        row(Arrow, 20, 1u << 2, 7);
        // Uses slots 0 and 1 together, which is what separates it from the sword, whose mask has
        // slot 0 alone.
        row(Greatsword, 1, (1u << 0) | (1u << 1), 2);
        rules.ints[{ItemRules::BaseItemTable, Greatsword, BaseItemColumn::IsHeavy}] = 1;
        // Only the sword gets an inventory size. The arrow has none, and a later test relies on
        // that.
        rules.ints[{ItemRules::BaseItemTable, Sword, BaseItemColumn::InvSlotWidth}] = 1;
        rules.ints[{ItemRules::BaseItemTable, Sword, BaseItemColumn::InvSlotHeight}] = 3;
        rules.strings[{ItemRules::BaseItemTable, Sword, BaseItemColumn::DefaultIcon}] = u"i_sword";
        // The base item's row names the table of its variations, and the item's variation is the
        // row in it. Only variation 2 has a row, so other variations find no model or icon there.
        rules.ints[{ItemRules::BaseItemTable, Sword, BaseItemColumn::VariationTable}] = VariationTable;
        rules.strings[{VariationTable, 2, Crc32Wide(u"modeltype")}] = u"w_sword";
        rules.strings[{VariationTable, 2, Crc32Wide(u"modelsubtype")}] = u"lng";
        rules.ints[{VariationTable, 2, Crc32Wide(u"modelvariation")}] = 4;
        rules.strings[{VariationTable, 2, Crc32Wide(u"iconname")}] = u"i_longsword";
    }
    ~ItemTemplates() override
    {
        EXPECT_EQ(ItemTransferFlags::Get(), 0u);
        CGameObjectArray::Destroy();
    }

    void AddTemplate(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // Built from a pair of iterators, so zero bytes inside the binary template are kept.
        folder.Add(name + ".uti", std::string(bytes.begin(), bytes.end()));
    }
    // A labelled template of the base item with a tag; `extra` adds fields to the top struct.
    template <class Extra>
    void AddV32(const std::string& name, int32_t baseItem, Extra extra)
    {
        Gff32Test::Builder gff;
        gff.Word(0, "BaseItem", GFF32::TypeINT, static_cast<uint32_t>(baseItem));
        gff.String(0, "Tag", name);
        // Runs after the common fields and before the file is written, so whatever the callback
        // adds ends up in the template.
        extra(gff);
        AddTemplate(name, gff.Write("UTI "));
    }
    void AddV32(const std::string& name, int32_t baseItem)
    {
        AddV32(name, baseItem, [](Gff32Test::Builder&) {});
    }
    // A GFF V4.0 template: base item (1000), stack size (1002), variation (1007).
    void AddV40(const std::string& name, int32_t baseItem, int32_t stack, uint8_t variation)
    {
        GFF4Document document;
        document.SetFileType(YDBase::FourCC("UTI "), YDBase::FourCC("V4.0"));
        GFF4StructDefinition root(YDBase::FourCC("ITEM"));
        root.AddField(1000, GFF4::Int32);
        root.AddField(1002, GFF4::Int32);
        root.AddField(1007, GFF4::UInt8);
        // The root definition has to be set before the schema is applied, and the root struct is
        // fetched only after that. A failed ASSERT here leaves this helper only: the test goes on
        // without the template and fails when it loads it.
        ASSERT_GE(document.SetRootStructDefinition(root), 0);
        ASSERT_TRUE(document.ApplySchema());
        GFF4Struct top = document.GetRootStruct();
        // Each setter matches the type declared for its field number above: two Int32 fields and
        // one byte.
        top.SetInt32Field(1000, baseItem);
        top.SetInt32Field(1002, stack);
        top.SetByteField(1007, variation);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(document.Serialize(bytes));
        AddTemplate(name, bytes);
    }
    // Gives null when the load fails, and the half-read item is destroyed on return. The move is
    // written out because a unique_ptr cannot be copied out of the conditional.
    static std::unique_ptr<CCItem> Load(const char* name)
    {
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        return item->Load(ResRef(TemplateText(name)), false, YDBase::YDString()) ? std::move(item) : nullptr;
    }
};

struct ListBag final : ListItemLocation
{
    ~ListBag() override = default;
};
}

TEST_F(ItemTemplates, TheLabelledFormReadsAbilityPropertiesIconAndCost)
{
    AddV32("blade", Sword, [](Gff32Test::Builder& gff) {
        // A negative ability is no ability.
        gff.Word(0, "AbilityID", GFF32::TypeINT, static_cast<uint32_t>(-5));
        gff.Word(0, "ModelVariation", GFF32::TypeBYTE, 2);
        gff.Word(0, "Cost", GFF32::TypeINT, 40);
        gff.Word(0, "OnHitEffectID", GFF32::TypeINT, 17);
        gff.Word(0, "OnHitPower", GFF32::TypeINT, 2);
        // Two list entries, of which only the first has both an id and a power. Property 6 must
        // not show up in the loaded item.
        const uint32_t a = gff.AddStruct(0);
        gff.Word(a, "PropertyID", GFF32::TypeINT, 5);
        gff.Word(a, "PropertyPower", GFF32::TypeINT, 3);
        // An entry without a power adds nothing.
        const uint32_t b = gff.AddStruct(0);
        gff.Word(b, "PropertyID", GFF32::TypeINT, 6);
        gff.List(0, "PropertiesList", {a, b});
    });
    // The on-hit fields without a property list are not read.
    AddV32("plain", Sword, [](Gff32Test::Builder& gff) {
        gff.Word(0, "OnHitEffectID", GFF32::TypeINT, 17);
        gff.Word(0, "OnHitPower", GFF32::TypeINT, 2);
        gff.String(0, "Icon", "i_custom.dds");
    });

    std::unique_ptr<CCItem> blade = Load("blade");
    ASSERT_TRUE(blade);
    EXPECT_EQ(blade->GetAbilityId(), CCItem::NoAbility);
    // Entry 5 from the list, then the on-hit pair 17 with power 2 appended behind it.
    ASSERT_EQ(blade->GetProperties().size(), 2u);
    EXPECT_EQ(blade->GetProperties()[0].id, 5);
    EXPECT_EQ(blade->GetProperties()[1].id, 17);
    EXPECT_EQ(blade->GetProperties()[1].power, 2);
    // Type, underscore, subtype and variation number from row 2 of the variation table: "w_sword",
    // "lng" and 4.
    EXPECT_EQ(Narrow(blade->GetModelName()), "w_sword_lng4");
    EXPECT_EQ(Narrow(blade->GetIconName()), "i_longsword");
    // The sword's type is not the consumable one, so the cost of 40 comes through unchanged.
    EXPECT_EQ(blade->GetCost(), 40);
    EXPECT_EQ(blade->GetIntByName(TemplateText("BaseItemID")), Sword);
    EXPECT_EQ(blade->GetIntByName(TemplateText("SizeY")), 3);
    EXPECT_EQ(blade->GetItemType(), 2);

    std::unique_ptr<CCItem> plain = Load("plain");
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->GetProperties().empty());
    // The template's own icon goes before the row's default "i_sword", and its file extension is
    // dropped.
    EXPECT_EQ(Narrow(plain->GetIconName()), "i_custom");
    // This template names no variation, and the table has a row for variation 2 only, so no model
    // name can be put together.
    EXPECT_TRUE(plain->GetModelName().IsEmpty());
}

TEST_F(ItemTemplates, BothFormsNeedTheBaseItemsRow)
{
    // The same missing row in both forms. A name without a file must fail in the same way, by
    // returning false.
    AddV32("ghost", Missing);
    AddV40("ghost4", Missing, 1, 0);
    AddV40("quiver", Arrow, 12, 0);
    AddV40("longsword", Sword, 1, 2);
    EXPECT_FALSE(Load("ghost"));
    EXPECT_FALSE(Load("ghost4"));
    EXPECT_FALSE(Load("nothing"));

    std::unique_ptr<CCItem> quiver = Load("quiver");
    ASSERT_TRUE(quiver);
    EXPECT_EQ(quiver->GetBaseItem(), Arrow);
    // The stack size comes from the template's field, the maximum of 20 from the base item's row.
    EXPECT_EQ(quiver->GetStackSize(), 12);
    EXPECT_EQ(quiver->GetMaxStackSize(), 20);
    std::unique_ptr<CCItem> longsword = Load("longsword");
    ASSERT_TRUE(longsword);
    EXPECT_EQ(longsword->GetModelVariation(), 2);
    EXPECT_EQ(Narrow(longsword->GetIconName()), "i_longsword");
}

TEST_F(ItemTemplates, ConsumablesCostAThirdButNeverLessThanOne)
{
    struct Case
    {
        int32_t baseCost;
        int32_t expected;
    };
    // The results fit a factor of 0.33 with the fraction cut off: 5 gives 1.65 and so 1, 10 gives
    // 3, and 300 gives 99 where an exact third would be 100. A cost of 0 stays 0; the minimum of 1
    // is for items that cost something.
    for (const Case& c : {Case{5, 1}, Case{10, 3}, Case{0, 0}, Case{300, 99}})
    {
        // A name for each case, so that no load finds the template of the one before.
        const std::string name = "ammo" + std::to_string(c.baseCost);
        // Capturing by reference is fine here, because AddV32 calls the function before it
        // returns.
        AddV32(name, Arrow, [&c](Gff32Test::Builder& gff) {
            gff.Word(0, "Cost", GFF32::TypeINT, static_cast<uint32_t>(c.baseCost));
        });
        std::unique_ptr<CCItem> item = Load(name.c_str());
        ASSERT_TRUE(item);
        EXPECT_EQ(item->GetCost(), c.expected) << "base cost " << c.baseCost;
    }
}

TEST_F(ItemTemplates, ACountOfUnitsMakesFullStacksAndOneWithTheRest)
{
    AddV32("arrows", Arrow);
    AddV32("sword", Sword);
    // A template with a stack size of its own, unlike "arrows", to show which of the two sizes
    // wins.
    AddV32("bundle", Arrow, [](Gff32Test::Builder& gff) { gff.Word(0, "StackSize", GFF32::TypeINT, 4); });
    struct Case
    {
        const char* name;
        int32_t count;
        // The expected stack sizes in the order the items are made, full stacks first.
        std::vector<int32_t> stacks;
    };
    // 45 arrows at 20 to a stack make 20, 20 and 5, and exactly 20 leave no empty stack behind.
    // Swords have a maximum of 1, so three units are three items. Counts of 1 and 0 keep the size
    // the template gives, here 4.
    for (const Case& c : {Case{"arrows", 45, {20, 20, 5}}, Case{"arrows", 20, {20}}, Case{"sword", 3, {1, 1, 1}},
                          Case{"bundle", 1, {4}}, Case{"bundle", 0, {4}}})
    {
        std::vector<std::unique_ptr<CCItem>> made;
        ASSERT_TRUE(CCItem::CreateItems(ResRef(TemplateText(c.name)), TemplateText("given"), c.count, made));
        std::vector<int32_t> stacks;
        for (const auto& item : made)
        {
            stacks.push_back(item->GetStackSize());
            // The tag passed in replaces the one from the template on each item made.
            EXPECT_EQ(Narrow(item->GetTag()), "given");
            EXPECT_EQ(item->GetBaseItem(), made.front()->GetBaseItem());
        }
        EXPECT_EQ(stacks, c.stacks) << c.name << " x" << c.count;
    }
    std::vector<std::unique_ptr<CCItem>> none;
    // A template that cannot be loaded adds nothing to the output vector.
    EXPECT_FALSE(CCItem::CreateItems(ResRef(u"nothing"), YDBase::YDString(), 3, none));
    EXPECT_TRUE(none.empty());
}

TEST_F(ItemTemplates, AnItemListFillsALocationEntryByEntry)
{
    AddV32("arrows", Arrow);
    AddV32("ghost", Missing);
    Gff32Test::Builder list;
    const uint32_t first = list.AddStruct(0);
    list.ResRef(first, "TemplateResRef", "arrows");
    // The entry's own stack size, set on top of a template that gives none.
    list.Word(first, "StackSize", GFF32::TypeINT, 6);
    list.Word(first, "Droppable", GFF32::TypeBYTE, 1);
    list.Word(first, "Infinite", GFF32::TypeBYTE, 1);
    // The older name of the template field; the stack joins the first one, which as an endless
    // stack takes it without growing.
    const uint32_t second = list.AddStruct(0);
    list.ResRef(second, "InventoryRes", "arrows");
    list.Word(second, "StackSize", GFF32::TypeINT, 3);
    // Its base item has no row, so this entry adds no item to the bag.
    const uint32_t broken = list.AddStruct(0);
    list.ResRef(broken, "TemplateResRef", "ghost");
    list.List(0, "ItemList", {first, second, broken});
    const std::vector<uint8_t> bytes = list.Write("UTP ");
    // The reader is given only a pointer and a size; the bytes are a named local that outlives it.
    CResGFF gff(bytes.data(), bytes.size(), "UTP");
    CResStruct top;
    ASSERT_TRUE(gff.GetTopLevelStruct(&top));

    ListBag bag;
    bag.LoadItemsFromTemplateList(gff, top);
    // One item from three entries: the second joined the first and the third could not be loaded.
    ASSERT_EQ(bag.GetItemCount(), 1);
    const CCItem* stack = bag.FindItemByIndex(0);
    // Still 6 and not 9, since the endless stack takes in the 3 units without growing.
    EXPECT_EQ(stack->GetStackSize(), 6);
    EXPECT_TRUE(stack->IsDroppable());
    EXPECT_TRUE(stack->IsInfiniteStock());
    EXPECT_EQ(Narrow(stack->GetTemplateName()), "arrows");
    // The attribute follows the number of entries, not the units in them.
    EXPECT_EQ(bag.GetSizeAttribute().Value(), 1);
}

TEST_F(ItemTemplates, TheBaseItemRowNamesSlotsSizeAndWeight)
{
    // Slots 0 to 19 give their own bit. The neighbours just outside, 20 and -1, both give 255, so
    // that value does not name a single slot.
    EXPECT_EQ(CItem::GetSlotMask(0), 1u);
    EXPECT_EQ(CItem::GetSlotMask(19), 1u << 19);
    EXPECT_EQ(CItem::GetSlotMask(20), 255u);
    EXPECT_EQ(CItem::GetSlotMask(-1), 255u);
    // The lowest set bit decides: 0b1100 has bits 2 and 3, so the answer is 2. Bit 25 lies beyond
    // the known slots and counts as none.
    EXPECT_EQ(CItem::GetFirstSlot(0b1100u), 2);
    EXPECT_EQ(CItem::GetFirstSlot(1u << 25), CItem::NoSlot);

    struct Case
    {
        int32_t baseItem;
        // True only when slot 0 is the whole mask. The greatsword fits slot 0 too, but also slot
        // 1, so it is false there.
        bool slotZeroOnly;
        bool heavy;
    };
    for (const Case& c : {Case{Sword, true, false}, Case{Greatsword, false, true}, Case{Arrow, false, false}})
    {
        CCItem item(InvalidObjectId);
        item.SetBaseItem(static_cast<uint16_t>(c.baseItem));
        EXPECT_EQ(item.IsSlotZeroOnly(), c.slotZeroOnly) << c.baseItem;
        EXPECT_EQ(item.IsHeavy(), c.heavy) << c.baseItem;
    }
    CCItem arrow(InvalidObjectId);
    arrow.SetBaseItem(Arrow);
    // Started at 0 so that the -1 values below prove that the call wrote both, even without size
    // columns in the row.
    int32_t width = 0;
    int32_t height = 0;
    arrow.GetInventorySize(width, height);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    // Default ammunition never stacks.
    EXPECT_TRUE(arrow.IsStackable());
    arrow.SetDefaultAmmo(true);
    EXPECT_FALSE(arrow.IsStackable());
}

TEST_F(ItemTemplates, ABaseStatisticTakesTheMaterialsFactor)
{
    // The label has a capital letter while the columns are hashed in lower case, so the lookup has
    // to fold the case before hashing.
    rules.strings[{StatisticTable, 4, Crc32Wide(u"label")}] = u"Damage";
    rules.floats[{BaseItemStatTable, Sword, Crc32Wide(u"damage")}] = 6.0f;
    rules.ints[{MaterialTypeTable, 2, Crc32Wide(u"material")}] = 11;
    rules.floats[{MaterialTable, 11, Crc32Wide(u"damage")}] = 1.5f;
    rules.ints[{MaterialTypeTable, 3, Crc32Wide(u"material")}] = 12;
    rules.floats[{MaterialTable, 12, Crc32Wide(u"damage")}] = -2.0f;

    CCItem sword(InvalidObjectId);
    sword.SetBaseItem(Sword);
    // No material is set yet, so the base value of 6 stands alone.
    EXPECT_FLOAT_EQ(sword.GetBaseStat(4), 6.0f);
    sword.SetMaterial(2);
    // Material 2 leads to row 11 with its factor of 1.5, and 6 * 1.5 is 9.
    EXPECT_FLOAT_EQ(sword.GetBaseStat(4), 9.0f);
    // A factor of 0 or below counts as 1.
    sword.SetMaterial(3);
    EXPECT_FLOAT_EQ(sword.GetBaseStat(4), 6.0f);
    // Statistic 5 has no label, so there is no column to read and the value is 0.
    EXPECT_FLOAT_EQ(sword.GetBaseStat(5), 0.0f);
}

TEST_F(ItemTemplates, ItemEventsUseUpAUnitAndTakeTheItemOutBeforeItGoes)
{
    ListBag bag;
    auto item = std::make_unique<CCItem>(InvalidObjectId);
    item->SetBaseItem(Arrow);
    // Two units, so that using one up leaves the item alive for the second event.
    item->SetStackSize(2);
    CCItem* arrows = item.get();
    ASSERT_TRUE(bag.AddItem(std::move(item)).Succeeded());
    arrows->HandleAIEvent(CCItem::ConsumeUnitEvent, arrows->GetId(), nullptr, 0, 0);
    EXPECT_EQ(arrows->GetStackSize(), 1);
    // The id is copied first, because the next event destroys the item and the pointer must not be
    // used after it.
    const ObjectId id = arrows->GetId();
    arrows->HandleAIEvent(CCItem::DestroyItemEvent, id, nullptr, 0, 0);
    EXPECT_EQ(bag.GetItemCount(), 0);
    EXPECT_EQ(bag.GetSizeAttribute().Value(), 0);
    // The id no longer finds anything, so the item was destroyed and not merely taken out of the
    // bag.
    EXPECT_EQ(CCItem::Find(id), nullptr);
}
