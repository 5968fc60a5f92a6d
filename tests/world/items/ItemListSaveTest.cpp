// A location's items saved into a list of "ITL1" structs of a real GFF V4.0 document, serialised,
// read back and restored into another location: every item field, the capacity, runes, and the
// elements a damaged save holds.
#include "base/objects/CGameObjectArray.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "tests/support/Gff32TestFiles.h"
#include "tests/support/ScriptFolder.h"
#include "tests/world/objects/ItemRulesFake.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCItem.h"
#include "world/items/ItemLocation.h"
#include "world/objects/CCObject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <memory>
#include <string>
#include <vector>

namespace ItemListSaveTestLocal
{
namespace
{
// Labels within the owner struct. Saving and loading are given the list label alone and handle the
// capacity by themselves; the tests name the capacity label to check the number and to damage it.
constexpr uint32_t ItemsField = 16210;
constexpr uint32_t CapacityField = 16226;
// Root fields: the owner struct, and one whose list holds structs of another type.
constexpr uint32_t OwnerLabel = 1;
constexpr uint32_t StrangerLabel = 2;

YDBase::YDString Str(const char* text)
{
    return QmTest::ScriptFolder::Wide(text);
}

// The narrow text is a temporary, so it is copied into the returned string before it goes away.
std::string Narrow(const YDBase::YDString& text)
{
    return text.ToNarrow().c_str();
}

// Adds no behaviour of its own, so the tests run the saving and loading of ListItemLocation
// itself.
struct Bag final : ListItemLocation
{
    explicit Bag(int32_t capacity) : ListItemLocation(capacity) {}
    ~Bag() override = default;
};

// Asks by id, which works for an object that may already be deleted, where a pointer could not be
// used. A lookup succeeds with 0.
bool IsRegistered(ObjectId id)
{
    CGameObject* object = nullptr;
    return ObjectRegistry::Lookup(id, object) == 0 && object != nullptr;
}

// The document is held by pointer because Reload replaces it with a new one. Structs and lists
// taken from it before that belong to the old document and must be fetched again.
struct ItemListSave : testing::Test
{
    QmTest::ScriptFolder folder;
    ObjectFakes::TableRules rules;
    std::unique_ptr<GFF4Document> doc = std::make_unique<GFF4Document>();

    // Builds the schema from the inside out. A struct field names its definition by index, so the
    // item junk comes before the struct that lists it, and both owners come before the root.
    ItemListSave()
    {
        CGameObjectArray::Create();
        // Base items: 9 a potion that stacks to 20, 3 a gem.
        rules.ints[{ItemRules::BaseItemTable, 9, BaseItemColumn::StackSize}] = 20;
        rules.ints[{ItemRules::BaseItemTable, 3, BaseItemColumn::StackSize}] = 1;
        AddTemplate("potion", 9);
        AddTemplate("gem", 3);

        GFF4StructDefinition owner(YDBase::FourCC("BAG1"));
        DeclareItemListField(owner, *doc, ItemsField);
        owner.AddField(CapacityField, GFF4::Int32);
        // Looks like an item list, but its elements are no item structs.
        GFF4StructDefinition junk(YDBase::FourCC("JNK1"));
        // The id and the template name have the same labels and meaning as in an item; the struct
        // type is what sets these elements apart.
        junk.AddField(CGameObject::ObjectIdField, GFF4::Int32);
        junk.AddField(CCObject::TemplateField, GFF4::String);
        const int32_t junkIndex = doc->AddStructDefinition(junk);
        GFF4StructDefinition stranger(YDBase::FourCC("BAG2"));
        // The type word joins the flags for a list and for a struct with the index of the
        // definition its elements use.
        stranger.AddField(ItemsField, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(junkIndex));
        GFF4StructDefinition root;
        root.AddField(OwnerLabel, GFF4::StructFlag | static_cast<uint32_t>(doc->AddStructDefinition(owner)));
        root.AddField(StrangerLabel, GFF4::StructFlag | static_cast<uint32_t>(doc->AddStructDefinition(stranger)));
        // Fatal assertions return from the function and cannot be used in a constructor, so the
        // checks here are the non-fatal kind.
        EXPECT_GE(doc->SetRootStructDefinition(root), 0);
        EXPECT_TRUE(doc->ApplySchema());
    }
    // By now the bags and items of the test body are gone, so none of them outlives the object
    // array.
    ~ItemListSave() override { CGameObjectArray::Destroy(); }

    // Writes a template with nothing but its base item. An item that later reports base item 9 or
    // 3 must have got it from this file, as the tests do not set it by hand.
    void AddTemplate(const std::string& name, int32_t baseItem)
    {
        Gff32Test::Builder gff;
        gff.Word(0, "BaseItem", GFF32::TypeINT, static_cast<uint32_t>(baseItem));
        const std::vector<uint8_t> bytes = gff.Write("UTI ");
        folder.Add(name + ".uti", std::string(bytes.begin(), bytes.end()));
    }
    // Returned by value but still a view of the document: setting a field through it changes what
    // the next Serialize writes.
    GFF4Struct Owner() const { return doc->GetRootStruct().GetStruct(OwnerLabel); }
    // Goes through the bytes into an empty document, so whatever a test reads afterwards was
    // really written.
    void Reload()
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(doc->Serialize(bytes));
        doc = std::make_unique<GFF4Document>();
        ASSERT_TRUE(doc->Load(bytes.data(), bytes.size()));
    }
    // The tag starts out equal to the template name. A test that must tell the two apart sets
    // another tag, such as "potion_heal".
    static std::unique_ptr<CCItem> Item(const char* templateName)
    {
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        item->SetTemplateName(Str(templateName));
        item->SetTag(Str(templateName));
        return item;
    }
};
}

// The saved bag lives in an inner scope, so its items are destroyed and their ids are free before
// the load. The loaded items then take the same ids again, which are copied out beforehand for the
// comparison.
TEST_F(ItemListSave, EveryItemFieldAndRuneComesBackPastASmallerCapacity)
{
    ObjectId potionId = InvalidObjectId;
    ObjectId plainId = InvalidObjectId;
    {
        Bag saved(5);
        auto potion = Item("potion");
        potion->SetTag(Str("potion_heal"));
        potion->SetMaxStackSize(20);
        potion->SetStackSize(7);
        potion->SetDroppable(true);
        potion->SetStealable(true);
        potion->SetAbilityId(300);
        potion->AddProperty(12, 3);
        potion->AddProperty(14, 1);
        // The second property is made the active one, so a load that simply took the first would
        // give 12 instead of 14.
        potion->SetActiveOnHitProperty(14, 1);
        potion->SetRecipeId(31);
        potion->SetDamaged(1);
        // A new material recomputes the cost: the material goes first.
        potion->SetMaterial(7);
        potion->SetBaseCost(25);
        potion->SetCost(40);
        potion->SetIrremovable(true);
        potion->SetIndestructible(true);
        potion->SetInfiniteStock(true);
        potion->SetHeraldry(4);
        potion->SetPlot(true);
        auto gem = Item("gem");
        // The first slot is left empty on purpose: a load that packed the runes together would put
        // the gem into slot 0. The gem dies with this scope, so the rune found later is a new
        // object.
        potion->SetRuneSlots({InvalidObjectId, gem->GetId()});
        potionId = potion->GetId();
        ASSERT_TRUE(saved.AddItem(std::move(potion)).Succeeded());
        auto plain = Item("potion");
        plainId = plain->GetId();
        ASSERT_TRUE(saved.AddItem(std::move(plain)).Succeeded());
        // Default ammunition is made again by its launcher; a save never holds it.
        auto ammunition = Item("gem");
        ammunition->SetDefaultAmmo(true);
        ASSERT_TRUE(saved.AddItem(std::move(ammunition)).Succeeded());

        GFF4Struct owner = Owner();
        saved.SaveItems(owner, ItemsField);
        // Three items went in and two are written, as the ammunition is skipped. The capacity of 5
        // is written along with the list.
        EXPECT_EQ(owner.GetList(ItemsField).GetCount(), 2u);
        EXPECT_EQ(owner.GetInt32Field(CapacityField, 0), 5);
    }
    // A damaged capacity must not cost the player items.
    Owner().SetInt32Field(CapacityField, 1);
    Reload();

    Bag loaded(9);
    auto before = Item("gem");
    const ObjectId beforeId = before->GetId();
    ASSERT_TRUE(loaded.AddItem(std::move(before)).Succeeded());
    loaded.LoadItems(Owner(), ItemsField);
    EXPECT_FALSE(IsRegistered(beforeId)) << "loading deletes what the location held";
    EXPECT_EQ(loaded.GetCapacity(), 1);
    ASSERT_EQ(loaded.GetItemCount(), 2);

    // Items come back in the order they were saved, so index 0 is the potion.
    const CCItem& potion = *loaded.FindItemByIndex(0);
    EXPECT_EQ(potion.GetId(), potionId);
    EXPECT_EQ(potion.GetLocation(), &loaded);
    EXPECT_EQ(potion.GetBaseItem(), 9) << "made from its template";
    EXPECT_EQ(Narrow(potion.GetTemplateName()), "potion");
    EXPECT_EQ(Narrow(potion.GetTag()), "potion_heal");
    EXPECT_EQ(potion.GetStackSize(), 7);
    EXPECT_TRUE(potion.IsDroppable());
    EXPECT_TRUE(potion.IsStealable());
    EXPECT_EQ(potion.GetAbilityId(), 300u);
    ASSERT_EQ(potion.GetProperties().size(), 2u);
    EXPECT_EQ(potion.GetProperties()[0].id, 12);
    EXPECT_EQ(potion.GetProperties()[0].power, 3);
    EXPECT_EQ(potion.GetProperties()[1].id, 14);
    EXPECT_EQ(potion.GetActiveOnHitProperty(), 14);
    EXPECT_EQ(potion.GetActiveOnHitPower(), 1u);
    EXPECT_EQ(potion.GetRecipeId(), 31);
    EXPECT_EQ(potion.GetDamaged(), 1);
    EXPECT_EQ(potion.GetBaseCost(), 25);
    EXPECT_EQ(potion.GetCost(), 40);
    EXPECT_TRUE(potion.IsIrremovable());
    EXPECT_TRUE(potion.IsIndestructible());
    EXPECT_EQ(potion.GetMaterial(), 7);
    EXPECT_TRUE(potion.IsInfiniteStock());
    EXPECT_EQ(potion.GetHeraldry(), 4);
    EXPECT_TRUE(potion.IsPlot());
    // The rune is made again from its template, into the slot it was saved in.
    ASSERT_EQ(potion.GetRuneSlots().size(), 2u);
    EXPECT_EQ(potion.GetRune(0), InvalidObjectId);
    CGameObject* rune = nullptr;
    ASSERT_EQ(ObjectRegistry::Lookup(potion.GetRune(1), rune), 0);
    ASSERT_NE(rune, nullptr);
    ASSERT_NE(rune->AsItem(), nullptr);
    EXPECT_EQ(rune->AsItem()->GetBaseItem(), 3);

    // This item had nothing set beyond its names, so it shows the defaults and that no value of
    // the element before it carries over.
    const CCItem& plain = *loaded.FindItemByIndex(1);
    EXPECT_EQ(plain.GetId(), plainId);
    EXPECT_EQ(plain.GetStackSize(), 1);
    EXPECT_TRUE(plain.GetRuneSlots().empty());
    EXPECT_TRUE(plain.GetProperties().empty());
}

// In each case a bad element stands before a good one, so the load has to go on past the bad one
// rather than stop there.
TEST_F(ItemListSave, ElementsThatMakeNoItemAreLeftOut)
{
    struct Case
    {
        const char* what;
        const char* templateName;
        bool stranger;
    };
    const Case cases[] = {
        {"no template name", "", false},
        {"a template that does not exist", "missing", false},
        {"an element of another struct type", "potion", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GFF4Struct list = doc->GetRootStruct().GetStruct(c.stranger ? StrangerLabel : OwnerLabel);
        GFF4List items = list.GetList(ItemsField);
        // The document still holds the elements of the case before, carried over by Reload.
        // Emptying the list first gives this case new elements.
        ASSERT_TRUE(items.Resize(0));
        ASSERT_TRUE(items.Resize(2));
        GFF4Struct bad = items.GetStructElement(0);
        bad.SetInt32Field(CGameObject::ObjectIdField, -1);
        bad.SetStringField(CCObject::TemplateField, Str(c.templateName));
        GFF4Struct good = items.GetStructElement(1);
        // A real item struct is filled by saving an item, which is destroyed at the end of this
        // block, so its id is free when the list is loaded. The other struct type has just the two
        // fields to fill.
        if (!c.stranger)
        {
            auto item = Item("potion");
            item->SetStackSize(3);
            item->SaveToGff(good);
        }
        else
        {
            good.SetInt32Field(CGameObject::ObjectIdField, -1);
            good.SetStringField(CCObject::TemplateField, Str("potion"));
        }
        Reload();

        Bag loaded(-1);
        loaded.LoadItems(doc->GetRootStruct().GetStruct(c.stranger ? StrangerLabel : OwnerLabel), ItemsField);
        // Both elements name a template that exists, so it is their type alone that keeps them
        // out.
        if (c.stranger)
        {
            EXPECT_EQ(loaded.GetItemCount(), 0);
            continue;
        }
        // One item with a stack of 3 shows that the good element was the one restored.
        ASSERT_EQ(loaded.GetItemCount(), 1);
        EXPECT_EQ(loaded.FindItemByIndex(0)->GetStackSize(), 3);
    }
}

// Loading normally deletes what a location holds. With an empty struct, or a label the struct does
// not have, there is no list to load and the bag must keep its items; the pointer comparison shows
// it is the same object, not a copy made anew.
TEST_F(ItemListSave, AStructWithoutTheListLeavesTheItemsAlone)
{
    Bag bag(-1);
    auto item = Item("potion");
    CCItem* kept = item.get();
    ASSERT_TRUE(bag.AddItem(std::move(item)).Succeeded());
    GFF4Struct none;
    bag.LoadItems(none, ItemsField);
    bag.LoadItems(Owner(), 4711);
    ASSERT_EQ(bag.GetItemCount(), 1);
    EXPECT_EQ(bag.FindItemByIndex(0), kept);

    // Clearing leaves an empty list.
    GFF4Struct owner = Owner();
    bag.SaveItems(owner, ItemsField);
    EXPECT_EQ(owner.GetList(ItemsField).GetCount(), 1u);
    bag.ClearSavedItems(owner, ItemsField);
    EXPECT_EQ(owner.GetList(ItemsField).GetCount(), 0u);
}

// The element carries the id of an item that is alive in another bag. The load neither makes a
// second object with that id nor takes the item over; the element is dropped.
TEST_F(ItemListSave, AnIdThatAnotherLocationHoldsLeavesThatItemAlone)
{
    Bag other(-1);
    auto item = Item("potion");
    CCItem* held = item.get();
    ASSERT_TRUE(other.AddItem(std::move(item)).Succeeded());
    GFF4List items = Owner().GetList(ItemsField);
    ASSERT_TRUE(items.Resize(1));
    GFF4Struct element = items.GetStructElement(0);
    held->SaveToGff(element);

    Bag loaded(-1);
    loaded.LoadItems(Owner(), ItemsField);
    EXPECT_EQ(loaded.GetItemCount(), 0);
    EXPECT_EQ(held->GetLocation(), &other);
    EXPECT_EQ(other.GetItemCount(), 1);
}

// The seeds of the fuzz target fuzz/ItemLists.cpp, written into $QM_ITEMLISTS_SEEDS: a saved list
// (with a capacity and a stack), the same list cut short, labelled item templates whole and cut,
// and a GFF V4.0 item template.
TEST_F(ItemListSave, FuzzSeedsWhenAsked)
{
    const char* folder = std::getenv("QM_ITEMLISTS_SEEDS");
    if (!folder)
        GTEST_SKIP() << "QM_ITEMLISTS_SEEDS not set";
    // Each file starts with one byte that chooses the reader, 0 for a saved list and 1 for an item
    // template, followed by the data. The folder must already exist, as opening a file does not
    // create it.
    const auto write = [&](const char* name, uint8_t reader, const std::vector<uint8_t>& bytes) {
        std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
        out.put(static_cast<char>(reader));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    // The fuzz target reads the list from the root struct.
    GFF4Document document;
    GFF4StructDefinition root(YDBase::FourCC("BAG1"));
    DeclareItemListField(root, document, ItemsField);
    root.AddField(CapacityField, GFF4::Int32);
    ASSERT_EQ(document.SetRootStructDefinition(root), 0);
    ASSERT_TRUE(document.ApplySchema());
    Bag bag(4);
    auto potion = Item("potion");
    potion->SetMaxStackSize(10);
    potion->SetStackSize(3);
    ASSERT_TRUE(bag.AddItem(std::move(potion)).Succeeded());
    ASSERT_TRUE(bag.AddItem(Item("gem")).Succeeded());
    GFF4Struct data = document.GetRootStruct();
    bag.SaveItems(data, ItemsField);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(document.Serialize(bytes));
    write("list.gff", 0, bytes);
    // Dropping the last 11 bytes leaves the start intact, so the reader gets past the header
    // before the data runs out.
    bytes.resize(bytes.size() - 11);
    write("list-cut.gff", 0, bytes);

    Gff32Test::Builder gff;
    gff.Word(0, "BaseItem", GFF32::TypeINT, 17);
    gff.String(0, "Tag", "gen_im_arrow");
    gff.Word(0, "StackSize", GFF32::TypeWORD, 20);
    gff.Word(0, "Droppable", GFF32::TypeBYTE, 1);
    gff.Word(0, "OnHitEffectID", GFF32::TypeINT, 17);
    gff.Word(0, "OnHitPower", GFF32::TypeINT, 2);
    // The property is a struct of its own. The index returned here is used to fill its fields and
    // then to enter it in the list.
    const uint32_t property = gff.AddStruct(0);
    gff.Word(property, "PropertyID", GFF32::TypeINT, 5);
    gff.Word(property, "PropertyPower", GFF32::TypeINT, 3);
    gff.List(0, "PropertiesList", {property});
    std::vector<uint8_t> uti = gff.Write("UTI ");
    write("template.uti", 1, uti);
    uti.resize(uti.size() / 2);
    write("template-cut.uti", 1, uti);

    // The GFF V4.0 form: base item, stack size and variation.
    GFF4Document v4;
    // This form is marked by its file type and version, and goes to the same reader as the older
    // form, hence the same first byte of 1.
    v4.SetFileType(YDBase::FourCC("UTI "), YDBase::FourCC("V4.0"));
    GFF4StructDefinition top(YDBase::FourCC("ITEM"));
    top.AddField(1000, GFF4::Int32);
    top.AddField(1002, GFF4::Int32);
    top.AddField(1007, GFF4::UInt8);
    ASSERT_EQ(v4.SetRootStructDefinition(top), 0);
    ASSERT_TRUE(v4.ApplySchema());
    v4.GetRootStruct().SetInt32Field(1000, 17);
    v4.GetRootStruct().SetInt32Field(1002, 12);
    v4.GetRootStruct().SetByteField(1007, 2);
    ASSERT_TRUE(v4.Serialize(bytes));
    write("template-v4.uti", 1, bytes);
}

// Seven runes are saved and the load keeps no more than MaxRuneSlots of them. The second half asks
// for two billion items: the call still succeeds but stops at MaxCreatedItems, so a huge count
// cannot exhaust the memory.
TEST_F(ItemListSave, ASaveGivesAtMostFiveRuneSlotsAndAScriptAtMostTenThousandItems)
{
    std::vector<std::unique_ptr<CCItem>> runes;
    std::vector<ObjectId> slots;
    for (int i = 0; i < 7; ++i)
    {
        runes.push_back(Item("gem"));
        slots.push_back(runes.back()->GetId());
    }
    {
        // Gone before the load, which would otherwise leave the live item where it is.
        Bag saved(-1);
        auto sword = Item("potion");
        sword->SetRuneSlots(slots);
        ASSERT_TRUE(saved.AddItem(std::move(sword)).Succeeded());
        GFF4Struct owner = Owner();
        saved.SaveItems(owner, ItemsField);
    }
    Reload();
    // The gems stay alive through the saving and are destroyed before the load. A rune id that is
    // registered afterwards therefore belongs to an object the load made.
    runes.clear();
    Bag loaded(-1);
    loaded.LoadItems(Owner(), ItemsField);
    ASSERT_EQ(loaded.GetItemCount(), 1);
    const std::vector<ObjectId>& restored = loaded.FindItemByIndex(0)->GetRuneSlots();
    EXPECT_EQ(restored.size(), CCItem::MaxRuneSlots);
    for (ObjectId rune : restored)
        EXPECT_TRUE(IsRegistered(rune));

    std::vector<std::unique_ptr<CCItem>> made;
    ASSERT_TRUE(CCItem::CreateItems(ResRef(u"potion"), Str("many"), 2000000000, made));
    EXPECT_EQ(made.size(), static_cast<size_t>(CCItem::MaxCreatedItems));
}
}
