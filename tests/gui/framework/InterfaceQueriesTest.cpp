// The movies' questions to the game over a movie on the kit, with the game's answers from tables:
// the tactic lists and how their arguments are read, the creature and item answers with what is
// left unanswered, the requirement texts, prerequisite chains, the call forms with wrong counts and
// kinds, and the attribute arrays.

#include "GUITestSupport.h"

#include "gui/framework/InterfaceQueries.h"
#include "gui/framework/MovieCommandTable.h"
#include "messages/smartdata/TokenManager.h"
#include "tests/world/objects/ItemRulesFake.h"
#include "world/objects/AbilityInstance.h"
#include "world/objects/AbilitySet.h"

#include <map>
#include <set>
#include <tuple>

namespace
{
using namespace GUITest;
using FlashStandIn::Value;

// Creatures and items have separate id ranges, so a command that mixes up its two arguments finds
// nothing instead of a plausible match.
constexpr ObjectId kHero = 7;
constexpr ObjectId kFollower = 8;
constexpr ObjectId kSword = 20;
constexpr ObjectId kShield = 21;
constexpr ObjectId kRelic = 22;

// What one creature can do, as sets of ids: an id in a set means yes and an absent one means no. A
// default record therefore answers no to every question.
struct QueryCreature
{
    int32_t gender = 0;
    std::set<int32_t> abilities;
    std::set<int32_t> activeModal;
    std::set<int32_t> prerequisitesMet;
    bool pointsToSpend = false;
    std::set<ObjectId> usableItems;
    std::set<ObjectId> equippableItems;
    // Keyed by item and by the position of the requirement in that item's list, so one creature
    // can meet the first requirement of an item and fail the second.
    std::set<std::pair<ObjectId, int32_t>> requirementsMet;
    std::set<std::pair<ObjectId, int32_t>> propertyScriptsPassed;
};

struct QueryRequirement
{
    int32_t attribute;
    float value;
};

// The game as tables. The tactic lists answer what they were asked, so a test sees how the movie's
// text was read.
class QueryGame final : public GUI::InterfaceQueryHost
{
public:
    // Installing returns the host that was active before, and the destructor puts it back. Hosts
    // that overlap must therefore be destroyed in the reverse order of their making.
    QueryGame() { previous = Install(this); }
    ~QueryGame() override { Install(previous); }

    void ListTacticTargets(ObjectId creature, std::vector<int32_t>& rows, std::vector<int32_t>& members) const override
    {
        // An unknown creature leaves both lists as they were handed in. Row 4 appears twice with
        // different members, so the two arrays have to be kept in step and repeated rows must not
        // be merged.
        if (creatures.count(creature))
            rows = {1, 4, 4}, members = {-1, int32_t(kFollower), 9};
    }
    void ListTacticBaseConditions(int32_t target, std::vector<int32_t>& rows) const override { rows = {target}; }
    void ListTacticConditions(int32_t base, int32_t target, std::vector<int32_t>& rows,
                              std::vector<int32_t>& members) const override
    {
        // The base comes first and the target second, so the written array shows which number of
        // the text was read into which argument.
        rows = {base, target}, members = {-1, -1};
    }
    void ListTacticActions(ObjectId creature, int32_t target, int32_t base, std::vector<int32_t>& rows) const override
    {
        rows = {int32_t(creature), target, base};
    }
    void ListTacticAbilities(ObjectId creature, int32_t target, int32_t base,
                             std::vector<int32_t>& abilities) const override
    {
        // The closing 0 is fixed: it shows that a zero entry is written out like the others and
        // does not end the list.
        abilities = {int32_t(creature), target, base, 0};
    }
    void ListTacticModalAbilities(ObjectId creature, std::vector<int32_t>& abilities) const override
    {
        abilities = {int32_t(creature)};
    }
    void ListTacticItems(int32_t target, std::vector<int32_t>& items) const override
    {
        // Other targets leave the list untouched, which gives the case of an empty answer.
        if (target == 1)
            items = {int32_t(kSword), int32_t(kRelic)};
    }

    bool CreatureExists(ObjectId creature) const override { return creatures.count(creature) != 0; }
    // Throws for an unknown creature, so a command has to ask CreatureExists before any of the
    // questions below; the cases with creature 99 would fail otherwise.
    const QueryCreature& Creature(ObjectId id) const { return creatures.at(id); }
    bool CanUseItem(ObjectId creature, ObjectId item) const override { return Creature(creature).usableItems.count(item); }
    bool MeetsItemRequirement(ObjectId creature, ObjectId item, int32_t index) const override
    {
        return Creature(creature).requirementsMet.count({item, index});
    }
    bool PassesItemPropertyScript(ObjectId creature, ObjectId item, int32_t index) const override
    {
        return Creature(creature).propertyScriptsPassed.count({item, index});
    }
    bool CanEquipItem(ObjectId creature, ObjectId item) const override
    {
        return Creature(creature).equippableItems.count(item);
    }
    bool HasAbility(ObjectId creature, int32_t ability) const override { return Creature(creature).abilities.count(ability); }
    bool IsModalAbilityActive(ObjectId creature, int32_t ability) const override
    {
        return Creature(creature).activeModal.count(ability);
    }
    bool MeetsAbilityPrerequisites(ObjectId creature, int32_t ability) const override
    {
        return Creature(creature).prerequisitesMet.count(ability);
    }
    bool HasPointsToSpend(ObjectId creature) const override { return Creature(creature).pointsToSpend; }
    int32_t GetGender(ObjectId creature) const override { return Creature(creature).gender; }

    bool GetItem(ObjectId item, GUI::InterfaceItemData& data) const override
    {
        // An unknown item returns false and leaves the caller's data alone.
        const auto found = items.find(item);
        if (found == items.end())
            return false;
        data = found->second;
        return true;
    }
    // Answers for ids that have no item too, so the unanswered case for item 99 rests on the
    // command's own check. Item 20 with stat 3 gives 20 + 3 / 4 = 20.75, which a float holds
    // exactly.
    float GetItemStat(ObjectId item, int32_t stat) const override { return float(item) + float(stat) / 4.0f; }
    void GetItemRequirement(ObjectId item, int32_t index, ObjectId creature, int32_t& attribute,
                            float& value) const override
    {
        // Notes which creature was passed, so a test can see that an id without a creature was
        // replaced before it got here.
        askedFor.push_back(creature);
        // Throws when the item has no requirement at this index, so an item's requirementCount
        // must match the length of its list in this table.
        const QueryRequirement& requirement = requirements.at(item).at(size_t(index));
        attribute = requirement.attribute;
        value = requirement.value;
    }
    bool GetObjectName(ObjectId object, YDString& name) const override
    {
        const auto found = items.find(object);
        if (found == items.end())
            return false;
        name = found->second.name;
        return true;
    }
    YDString GetTalkText(uint32_t id) const override
    {
        // An unknown id yields an empty text.
        const auto found = talk.find(id);
        return found == talk.end() ? YDString() : YDString(found->second.c_str());
    }
    bool HasAchievement(const YDString& name) const override { return achievements.count(Utf8(name)) != 0; }

    std::map<ObjectId, QueryCreature> creatures;
    std::map<ObjectId, GUI::InterfaceItemData> items;
    std::map<ObjectId, std::vector<QueryRequirement>> requirements;
    std::map<uint32_t, std::u16string> talk;
    std::set<std::string> achievements;
    // Mutable because the host's questions are const and this record is written from inside one of
    // them.
    mutable std::vector<ObjectId> askedFor;
    GUI::InterfaceQueryHost* previous = nullptr;
};

// The other fields keep their defaults, and each test item sets just those it needs.
GUI::InterfaceItemData MakeQueryItem(ObjectId id, const char16_t* name)
{
    GUI::InterfaceItemData item;
    item.id = id;
    item.name = name;
    return item;
}

class InterfaceQueries : public GUIWorld, protected MovieCommandCaller
{
protected:
    void SetUp() override
    {
        Initialise();
        // The table belongs to the movie manager, which does not exist before Initialise.
        GUI::RegisterInterfaceQueryFunctions(gui->GetMovieManager()->GetCommandTable());
        AddScreen(4, u"Inventory");
        gui->ShowScreen(4);
        movie = Movie(u"Inventory");
        ASSERT_NE(movie, nullptr);

        // The hero holds one matching entry for most questions, so each can be asked once with a
        // yes and once with a no. The follower's default record is the creature that exists but
        // has nothing.
        QueryCreature hero;
        hero.gender = 1;
        hero.abilities = {100};
        hero.activeModal = {200};
        hero.prerequisitesMet = {100};
        hero.pointsToSpend = true;
        hero.usableItems = {kSword};
        hero.propertyScriptsPassed = {{kSword, 0}};
        game.creatures[kHero] = hero;
        game.creatures[kFollower] = QueryCreature{};

        // The sword asks for strength 12.7 (not met by the hero) and a skill without a name; its
        // first property is a requirement, its second is not.
        GUI::InterfaceItemData sword = MakeQueryItem(kSword, u"Sword");
        sword.tag = u"gen_im_sword";
        sword.description = u"Sharp";
        sword.icon = u"ico_sword";
        sword.baseItem = 3;
        sword.stackSize = 1;
        sword.abilityId = 4;
        sword.cost = 150;
        sword.storeFlag = 2;
        sword.damaged = true;
        sword.runeSlotCount = 2;
        sword.runeSlotMask = 6;
        sword.indestructible = true;
        // Two, to match the two entries given to the sword in the requirements table below; a
        // larger count would ask for an index that is not there.
        sword.requirementCount = 2;
        sword.properties = {300, 301};
        game.items[kSword] = sword;
        // The texts show the whole part of a value, so 12.7 is printed as 12.
        game.requirements[kSword] = {{1, 12.7f}, {2, 5.0f}};
        // Equippable only by some kinds, and no requirement of its own.
        GUI::InterfaceItemData shield = MakeQueryItem(kShield, u"Shield");
        // No creature lists the shield as equippable, so with this mask set the hero gets the
        // cannot-equip entry.
        shield.equipMask = 4;
        game.items[kShield] = shield;
        // It carries the property that waives its requirements.
        GUI::InterfaceItemData relic = MakeQueryItem(kRelic, u"Relic");
        relic.waivesRequirements = true;
        // The relic does have a requirement, so the empty text expected for it comes from the
        // waiver and not from a lack of entries.
        relic.requirementCount = 1;
        game.items[kRelic] = relic;
        game.requirements[kRelic] = {{1, 3.0f}};
        game.talk = {{336186, u"Requires"}, {5001, u"Strength"}, {5002, u"Sealed"}};
        game.achievements = {"ACH_FIRST_BLOOD"};

        // Attribute 1 leads to talk text 5001, "Strength". Attribute 2 has 0 there, so its name
        // falls back to the string of the same row and is shown as "?(SKILL)".
        rules.ints[{98, 1, 0xAFEA8EFBu}] = 5001;
        rules.ints[{98, 2, 0xAFEA8EFBu}] = 0;
        rules.strings[{98, 2, 0x1F872A59u}] = u"SKILL";
        // A table counts as present through its row entry; a test erases the entry to take the
        // table away and leaves the cells as they are.
        rules.rows[98] = 2;
        // Property 300 holds 3 in the column where 301 holds 1, and of the two just 300 produces a
        // requirement entry. With no talk text of its own it is shown as "?(lvl_req)".
        rules.ints[{107, 300, 0x4FE5E973u}] = 3;
        rules.ints[{107, 300, 0xB133F6F9u}] = 0;
        rules.strings[{107, 300, 0xB49CA166u}] = u"lvl_req";
        rules.ints[{107, 301, 0x4FE5E973u}] = 1;
        rules.rows[107] = 2;
    }
    // Runs before the fixture's members are destroyed, so the cached abilities go while the rule
    // tables still exist.
    void TearDown() override { ClearAbilityCaches(); }

    // A sentinel answer, so that a command that answers nothing can be told from one that does.
    void Unanswered() { movie->SetReturnValue(KitValue::String("unset")); }
    // Sized from the movie's own array, so leftover elements from an earlier, longer answer would
    // appear in the result. An empty array is not read at all.
    std::vector<int32_t> IntArray(const char* path) const
    {
        std::vector<int32_t> out(size_t(movie->View()->GetVariableArraySize(path)));
        if (!out.empty())
            movie->View()->GetVariableArray(KitArray_Int, path, 0, out.data(), int32_t(out.size()));
        return out;
    }
    // Reads the elements as kit values and converts them one by one, so a comparison covers the
    // kind of each element as well as its content.
    std::vector<Value> ValueArray(const char* path) const
    {
        std::vector<KitValue> values(size_t(movie->View()->GetVariableArraySize(path)));
        if (!values.empty())
            movie->View()->GetVariableArray(KitArray_Value, path, 0, values.data(), int32_t(values.size()));
        std::vector<Value> out;
        for (const KitValue& value : values)
            out.push_back(Value::From(value));
        return out;
    }

    ObjectFakes::TableRules rules;
    QueryGame game;
};

// This builder and the three after it convert through Value::From, as Answer does, so expected and
// actual values are compared on the same terms.
Value QueryNumber(double number)
{
    return Value::From(KitValue::Number(number));
}

Value QueryBool(bool flag)
{
    return Value::From(KitValue::Bool(flag));
}

Value QueryText(const char* text)
{
    return Value::From(KitValue::String(text));
}

// Wide and plain text are different kinds: answers with names arrive as wide text, while an
// ability's token path is accepted as plain text alone.
Value QueryWide(const char16_t* text)
{
    return Value::From(KitValue::Wide(text));
}

// Must hold the same text as the sentinel written by Unanswered, or the cases that expect no
// answer would fail.
const Value kUnset = QueryText("unset");

TEST(InterfaceQueryNames, EveryQueryIsItsOwnKeyBesideTheBuiltInCommands)
{
    GUI::MovieCommandTable table;
    // Counted before registering, so the check measures what is added and does not depend on how
    // many commands are built in.
    const size_t text = table.GetTextCommandCount(), call = table.GetCallCommandCount();
    GUI::RegisterInterfaceQueryFunctions(table);
    // A name whose key another name already had would replace that command rather than add one.
    EXPECT_EQ(table.GetTextCommandCount(), text + 16);
    EXPECT_EQ(table.GetCallCommandCount(), call + 5);
    for (const char* name : GUI::InterfaceQueryTextCommandNames())
        EXPECT_TRUE(table.HasTextCommand(name)) << name;
    for (const char* name : GUI::InterfaceQueryCallCommandNames())
        EXPECT_TRUE(table.HasCallCommand(name)) << name;
    // Registering again must leave the counts unchanged, since the keys are the same.
    GUI::RegisterInterfaceQueryFunctions(table);
    EXPECT_EQ(table.GetTextCommandCount(), text + 16) << "a second registration replaces";
}

TEST_F(InterfaceQueries, TacticListsAreWrittenAsIntegerArraysAndReadTheirArgumentsAsLeadingNumbers)
{
    struct Case
    {
        const char* command;
        const char* argument;
        std::vector<int32_t> rows;
        std::vector<int32_t> members; // for the two that write a second array
    };
    const int32_t none = -1;
    // Reading skips leading blanks, accepts a sign and takes digits up to the first other
    // character: " +7xyz" gives 7. A word without digits reads as 0, or as -1 where a creature is
    // expected. In "7 x 3" the x also ends the reading, so the 3 is not used and both later
    // numbers are 0.
    const Case cases[] = {
        {"ListTacticTargets", "7", {1, 4, 4}, {none, int32_t(kFollower), 9}},
        {"ListTacticTargets", "99", {}, {}}, // no such creature: two empty arrays
        {"ListTacticTargets", " +7xyz", {1, 4, 4}, {none, int32_t(kFollower), 9}},
        {"ListTacticBaseConditions", "  12abc", {12}, {}},
        {"ListTacticBaseConditions", "x", {0}, {}},
        {"ListTacticConditions", "3 4", {3, 4}, {none, none}},
        {"ListTacticConditions", "5", {5, 5}, {none, none}},  // one number is read twice
        {"ListTacticConditions", "5 x", {5, 0}, {none, none}}, // the target holds no number
        {"ListTacticConditions", "-2 -3", {-2, -3}, {none, none}},
        {"ListTacticActions", "7 2 -1", {7, 2, -1}, {}},
        {"ListTacticActions", "7 x 3", {7, 0, 0}, {}},    // a word that is not a number stops the reading
        {"ListTacticActions", "abc 1 1", {none, 0, 0}, {}}, // a missing creature is no object
        {"ListTacticActions", "", {none, 0, 0}, {}},
        {"ListTacticAbilities", "\t8\n 3  1", {8, 3, 1, 0}, {}},
        {"ListTacticModalAbilities", "8", {8}, {}},
        {"ListTacticItems", "1", {int32_t(kSword), int32_t(kRelic)}, {}},
        {"ListTacticItems", "3", {}, {}},
    };
    for (const Case& c : cases)
    {
        // A longer earlier answer must not show through a shorter one.
        movie->View()->SetVariableArray(KitArray_Int, "_root.fsc_retval", 0, std::vector<int32_t>(6, 77).data(), 6);
        // The second array gets the same filler of six, so a command that does not write it can be
        // recognised by the filler still being there.
        movie->View()->SetVariableArray(KitArray_Int, "_root.fsc_retval2", 0, std::vector<int32_t>(6, 77).data(), 6);
        Command(c.command, c.argument);
        EXPECT_EQ(IntArray("_root.fsc_retval"), c.rows) << c.command << " '" << c.argument << "'";
        // The commands for targets and conditions write a second array; for the others the six
        // values of 77 must survive.
        const bool twoLists = std::string(c.command) == "ListTacticTargets" || std::string(c.command) == "ListTacticConditions";
        EXPECT_EQ(IntArray("_root.fsc_retval2"), twoLists ? c.members : std::vector<int32_t>(6, 77))
            << c.command << " '" << c.argument << "'";
    }
}

TEST_F(InterfaceQueries, CreatureItemAndNameAnswersAndWhatIsLeftUnanswered)
{
    struct Case
    {
        const char* command;
        const char* argument;
        Value answer;
    };
    // Unknown objects are not treated alike. Most commands leave the sentinel, but
    // IsModalAbilityActive answers false for creature 99, and GetObjectNameByID answers an empty
    // text. The kind matters as well: HasAbility answers with a number, HasAbilityPreRequisites
    // with a boolean. HasAchievement takes the first word of its argument and drops the rest.
    const Case cases[] = {
        {"CreatureCanUseItem", "7 20", QueryNumber(1)},
        {"CreatureCanUseItem", "7 21", QueryNumber(0)},
        {"CreatureCanUseItem", "7 x", kUnset}, // the item is looked up as -1
        {"CreatureCanUseItem", "99 20", kUnset},
        {"GetItemStat", "20 3", QueryNumber(20.75)},
        {"GetItemStat", "99 3", kUnset},
        {"HasAbility", "7 100", QueryNumber(1)},
        {"HasAbility", "7 101", QueryNumber(0)},
        {"HasAbility", "99 100", kUnset},
        {"IsModalAbilityActive", "7 200", QueryNumber(1)},
        {"IsModalAbilityActive", "7 201", QueryNumber(0)},
        {"IsModalAbilityActive", "99 200", QueryBool(false)},
        {"HasAbilityPreRequisites", "7 100", QueryBool(true)},
        {"HasAbilityPreRequisites", "8 100", QueryBool(false)},
        {"HasAbilityPreRequisites", "99 100", kUnset},
        {"GetObjectNameByID", "20", QueryWide(u"Sword")},
        {"GetObjectNameByID", "99", QueryWide(u"")},
        {"GetObjectNameByID", "x", QueryWide(u"")},
        {"HasAchievement", "ACH_FIRST_BLOOD", QueryBool(true)},
        {"HasAchievement", "  ACH_FIRST_BLOOD trailing", QueryBool(true)},
        {"HasAchievement", "ACH_OTHER", QueryBool(false)},
        {"HasAchievement", "", QueryBool(false)},
    };
    for (const Case& c : cases)
    {
        // Written anew for each case, so the answer of the previous command cannot pass for this
        // one's.
        Unanswered();
        Command(c.command, c.argument);
        EXPECT_EQ(Answer(), c.answer) << c.command << " '" << c.argument << "'";
    }
}

TEST_F(InterfaceQueries, RequirementTextsWithAndWithoutCreatureAndTheCannotEquipEntry)
{
    // The follower meets the sword's first requirement and passes no property script, the reverse
    // of the hero on both points.
    game.creatures[kFollower].requirementsMet = {{kSword, 0}};
    struct Case
    {
        const char* argument;
        const char16_t* text;
    };
    // Each entry is a flag and a text, both closed by a semicolon. For the hero the sword gives 0
    // for strength, 0 for the skill and 1 for the property, whose script he passes; for the
    // follower the flags are 1, 0 and 0. A creature id that does not exist is treated like no
    // creature, which turns all three flags to 1.
    const Case cases[] = {
        // Strength is not met by the hero; the skill has no name; the requirement property passes.
        {"20 7", u"0;Requires: 12 Strength;0;Requires: 5 ?(SKILL);1;?(lvl_req);"},
        {"20 8", u"1;Requires: 12 Strength;0;Requires: 5 ?(SKILL);0;?(lvl_req);"},
        // Without a creature every entry is met.
        {"20", u"1;Requires: 12 Strength;1;Requires: 5 ?(SKILL);1;?(lvl_req);"},
        {"20 99", u"1;Requires: 12 Strength;1;Requires: 5 ?(SKILL);1;?(lvl_req);"},
        {"21 7", u"0;CANNOT_EQUIP_ON_CREATURE;"},
        {"21", u""},
        {"22 7", u""}, // the waiving property hides its requirements
        {"99 7", u""},
        {"x 7", u""},
    };
    for (const Case& c : cases)
    {
        // With the sentinel in place, an expected empty text proves that the command did answer.
        Unanswered();
        Command("GetItemRequirements", c.argument);
        EXPECT_EQ(Answer(), QueryWide(c.text)) << c.argument;
    }
    // The cases above also recorded creatures. After clearing, the two entries belong to this one
    // command, one for each requirement of the sword.
    game.askedFor.clear();
    Command("GetItemRequirements", "20 99");
    EXPECT_EQ(game.askedFor, (std::vector<ObjectId>{InvalidObjectId, InvalidObjectId}))
        << "a creature that does not exist is not handed to the requirement";

    // Without the attribute table the requirements have no names; without the property table
    // there are no property entries.
    rules.rows.erase(98);
    rules.rows.erase(107);
    // The flags and values are still written, but the names drop out together with the space
    // before them, and the property entry is gone.
    Command("GetItemRequirements", "20 7");
    EXPECT_EQ(Answer(), QueryWide(u"0;Requires: 12;0;Requires: 5;"));
}

TEST_F(InterfaceQueries, FirstPrereqOfFollowsTheChainAtMostTwentyLinks)
{
    // Abilities 500..525: each names the one below it as its prerequisite; 600 has none.
    for (int32_t id = 500; id <= 525; ++id)
    {
        ObjectFakes::AddAbilityRow(rules, id, 1);
        // The chain ends at 500, whose prerequisite is 0. Every other ability in the range points
        // to the id just below it.
        rules.ints[{1, id, Crc32Wide(u"prereqability")}] = id == 500 ? 0 : id - 1;
    }
    ObjectFakes::AddAbilityRow(rules, 600, 1);
    struct Case
    {
        const char* argument;
        double answer;
    };
    // 503 reaches 500 in three links and 520 reaches it in exactly twenty. 525 would need
    // twenty-five, so it stops after twenty at 505. An ability without a row is its own answer,
    // and a text without a number reads as ability 0.
    const Case cases[] = {
        {"600", 600}, {"503", 500}, {"520", 500}, {"525", 505}, {"999", 999}, {"x", 0},
    };
    for (const Case& c : cases)
    {
        Unanswered();
        Command("FirstPrereqOf", c.argument);
        EXPECT_EQ(Answer(), QueryNumber(c.answer)) << c.argument;
    }
}

TEST_F(InterfaceQueries, CallFormsAnswerOnlyWithTheirCountAndAnExistingObject)
{
    // A default value is what a call yields when the command sets no result.
    const Value undefined;
    struct Case
    {
        const char* command;
        std::vector<Value> values;
        Value answer;
    };
    // The number of values is checked differently: IgnoreItemRequirements refuses a second value,
    // while GetGender ignores it. Fractions are cut off, so 20.9 asks about the sword, item 20,
    // which waives nothing. GetGender answers 0 for a creature that does not exist, also for -1
    // and for a number far beyond the integer range, where the other two leave the result
    // undefined.
    const Case cases[] = {
        {"IgnoreItemRequirements", {QueryNumber(22)}, QueryBool(true)},
        {"IgnoreItemRequirements", {QueryNumber(20.9)}, QueryBool(false)},
        {"IgnoreItemRequirements", {QueryNumber(99)}, undefined},
        {"IgnoreItemRequirements", {}, undefined},
        {"IgnoreItemRequirements", {QueryNumber(22), QueryNumber(1)}, undefined},
        {"IgnoreItemRequirements", {QueryText("22")}, undefined},
        {"CanLevelUpFromCharacterSheet", {QueryNumber(7)}, QueryBool(true)},
        {"CanLevelUpFromCharacterSheet", {QueryNumber(8)}, QueryBool(false)},
        {"CanLevelUpFromCharacterSheet", {QueryNumber(99)}, undefined},
        {"CanLevelUpFromCharacterSheet", {}, undefined},
        {"GetGender", {QueryNumber(7)}, QueryNumber(1)},
        {"GetGender", {QueryNumber(7), QueryText("extra")}, QueryNumber(1)},
        {"GetGender", {QueryNumber(99)}, QueryNumber(0)},
        {"GetGender", {QueryNumber(-1)}, QueryNumber(0)},
        {"GetGender", {QueryNumber(1e300)}, QueryNumber(0)},
        {"GetGender", {}, undefined},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.command, c.values), c.answer) << c.command << " with " << c.values.size() << " values";
}

TEST_F(InterfaceQueries, ItemAndAbilityAttributeArraysWithTheirKindsAndTheBadCallsThatWriteNothing)
{
    const Value undefined;
    // The call itself returns nothing; its data goes into an array variable of the movie, which is
    // read back below.
    EXPECT_EQ(Call("GetItemAttributes", {QueryNumber(20)}), undefined);
    // The order of the seventeen values is part of the contract with the movies. Fields the sword
    // leaves at their defaults still take their place as 0 or false, so later positions do not
    // shift.
    const std::vector<Value> item = {
        QueryNumber(20),  QueryWide(u"gen_im_sword"), QueryWide(u"Sword"), QueryWide(u"Sharp"), QueryWide(u"ico_sword"),
        QueryNumber(3),   QueryNumber(0),             QueryNumber(1),      QueryNumber(4),      QueryNumber(150),
        QueryNumber(2),   QueryBool(true),            QueryNumber(2),      QueryNumber(6),      QueryBool(false),
        QueryBool(false), QueryBool(true),
    };
    EXPECT_EQ(ValueArray("_root.ReturnedItemAttributes"), item);

    // Ability instances are found by token path.
    Ability ability;
    ability.id.SetValue(310);
    ability.useType.SetValue(2);
    ability.icon.SetValue(YDString(u"ico_shield_wall"));
    ability.guiType.SetValue(5);
    ability.prereqAbilityId.SetValue(309);
    AbilityInstance instance;
    // The instance points to the local ability, which is declared first and so is destroyed after
    // it.
    instance.abilityTemplate.SetValue(&ability);
    AbilityInstance bare;
    SmartData::TokenManager::GetInstance().RegisterRoot(u"QueryAbility", &instance);
    SmartData::TokenManager::GetInstance().RegisterRoot(u"QueryBare", &bare);
    EXPECT_EQ(Call("GetAbilityAttributes", {QueryText("QueryAbility")}), undefined);
    // Five values come from the fields set above; the sixth, which this test does not set, is
    // expected as -1.
    const std::vector<Value> abilityValues = {QueryNumber(310), QueryNumber(2), QueryWide(u"ico_shield_wall"),
                                              QueryNumber(5),   QueryNumber(309), QueryNumber(-1)};
    EXPECT_EQ(ValueArray("_root.ReturnedAbilityAttributes"), abilityValues);

    // No values, a value of another kind, or nothing found: the arrays keep what they held.
    const std::vector<std::pair<const char*, std::vector<Value>>> bad = {
        {"GetItemAttributes", {}},
        {"GetItemAttributes", {QueryText("20")}},
        {"GetItemAttributes", {QueryWide(u"20")}},
        {"GetItemAttributes", {QueryBool(true)}},
        {"GetItemAttributes", {QueryNumber(99)}},
        {"GetAbilityAttributes", {}},
        {"GetAbilityAttributes", {QueryNumber(5)}},
        {"GetAbilityAttributes", {QueryWide(u"QueryAbility")}},
        {"GetAbilityAttributes", {QueryText("QueryNoSuchRoot.At.All")}},
        {"GetAbilityAttributes", {QueryText("QueryBare")}}, // an instance without its ability
        {"GetAbilityAttributes", {Value()}},
    };
    // Both arrays hold valid answers at this point, so a bad call that cleared or rewrote one of
    // them would be caught by the two comparisons after the loop.
    for (const auto& [command, values] : bad)
        EXPECT_EQ(Call(command, values), undefined) << command;
    EXPECT_EQ(ValueArray("_root.ReturnedItemAttributes"), item);
    EXPECT_EQ(ValueArray("_root.ReturnedAbilityAttributes"), abilityValues);
    // Roots are registered by name but removed by the checksum of that name. They have to go
    // before the test ends, because the token manager outlives the local instances they point to.
    SmartData::TokenManager::GetInstance().RemoveRoot(Crc32Wide(u"QueryAbility"));
    SmartData::TokenManager::GetInstance().RemoveRoot(Crc32Wide(u"QueryBare"));
}
}
