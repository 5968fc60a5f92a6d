/*
 * Answers what the interface movies ask about the live game: tactics lists, item data, requirement
 * texts, abilities and achievements. RegisterInterfaceQueryFunctions enters two constant handler
 * tables into a MovieCommandTable; a handler then parses its argument, asks InterfaceQueryHost,
 * and sends back either a return value or an array variable under _root. The ability attribute
 * query is the exception, since it resolves a token path itself instead of asking the host. Host
 * methods find objects by id on each call and keep no pointers between calls, so an object that
 * has gone simply reads as missing.
 */
#include "gui/framework/InterfaceQueries.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/ISystems.h"
#include "client/CClientExoApp.h"
#include "gui/framework/MovieCommandTable.h"
#include "gui/framework/ScaleformHooks.h"
#include "gui/framework/ScaleformMovie.h"
#include "messages/smartdata/TokenManager.h"
#include "platform/flash/GFx.h"
#include "world/actions/PartyTactics.h"
#include "world/items/CCItem.h"
#include "world/items/ItemRules.h"
#include "world/objects/AbilityInstance.h"
#include "world/objects/AbilitySet.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureComponents.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <string>

namespace GUI
{
namespace
{
using YDBase::YDString;

// --- the live game

CClientExoApp* QueryApp()
{
    return CClientExoApp::GetInstance();
}

CCCreature* QueryCreature(ObjectId id)
{
    // Null stands both for no running client and for an id that names no creature, so callers test
    // a single pointer.
    CClientExoApp* app = QueryApp();
    return app ? app->GetCreatureByObjectId(id) : nullptr;
}

CCItem* QueryItem(ObjectId id)
{
    CClientExoApp* app = QueryApp();
    return app ? app->GetItemByObjectId(id) : nullptr;
}

const CCCreatureStats* QueryStats(ObjectId id)
{
    // Stats are reached through the creature, so null here means either that the creature is
    // missing or that it has no stats.
    const CCCreature* creature = QueryCreature(id);
    return creature ? creature->GetStats() : nullptr;
}

// The tactics answer object ids and rows alike as 32-bit words.
std::vector<int32_t> QueryIdsAsWords(const std::vector<ObjectId>& ids)
{
    // The bits are kept and only the sign changes: id 0x80000001 reaches the movie as -2147483647.
    return std::vector<int32_t>(ids.begin(), ids.end());
}

// --- the rules the requirement texts read

constexpr uint32_t kRequirementPrefixText = 336186;
// The rows are the attribute numbers that GetItemRequirement reports. When the table is absent, a
// requirement is still listed, but with its value alone and no name.
constexpr int32_t kRequirableAttributeTable = 98;
constexpr uint32_t kAttributeNameColumn = 0xAFEA8EFBu;
constexpr uint32_t kAttributeLabelColumn = 0x1F872A59u;
// The rows are the property ids held by an item. When the table is absent, no property can be
// recognised as a requirement and that part of the text is left out.
constexpr int32_t kItemPropertyTable = 107;
constexpr uint32_t kPropertyKindColumn = 0x4FE5E973u;
constexpr uint32_t kPropertyNameColumn = 0xB133F6F9u;
constexpr uint32_t kPropertyLabelColumn = 0xB49CA166u;
// Properties of this kind are requirements: a script decides whether the creature meets them.
constexpr int32_t kRequirementPropertyKind = 3;
// Prerequisite chains longer than this are damaged data; the walk stops there.
constexpr int32_t kPrereqChainBound = 20;

// --- reading the arguments

// The words of a text argument, read as formatted stream input in the "C" locale: the first word
// that is missing or not a number stops the reading, and it and every later word keep their
// defaults.
class QueryWords
{
public:
    // Null text reads as empty, so each word takes its default. The classic locale keeps a user's
    // digit grouping from changing how numbers are read.
    explicit QueryWords(const char* text) : m_in(text ? text : "") { m_in.imbue(std::locale::classic()); }

    // Reads into a local because a failed extraction can leave zero or a limit value behind, and
    // the caller must get the fallback instead. For "12 x 7" read as three int32_t with fallback
    // 0, the results are 12, 0 and 0: the x stops the reading and the 7 is never reached.
    template <class T>
    T Next(T fallback)
    {
        T value{};
        if (m_stopped || !(m_in >> value))
        {
            m_stopped = true;
            return fallback;
        }
        return value;
    }
    // Read as unsigned so that ids above 2147483647 are accepted; a signed read would fail on them
    // and stop the rest of the argument too.
    ObjectId NextId() { return Next<uint32_t>(InvalidObjectId); }
    // Extraction ends at white space, so this yields one piece without blanks, or an empty string
    // when nothing is left.
    YDString NextWord()
    {
        const std::string word = Next<std::string>(std::string());
        return KitTextToEngine(word.c_str());
    }

private:
    std::istringstream m_in;
    bool m_stopped = false;
};

// More lenient than QueryWords: leading blanks are skipped, trailing text is ignored, and text
// without a number gives 0. "12abc" gives 12. As an object id, a missing number is therefore 0 and
// not InvalidObjectId.
int32_t QueryOneNumber(const char* text)
{
    return std::atoi(text ? text : "");
}

// A number value as an object id: truncated toward zero, its low 32 bits. Another kind, or a
// number no 64-bit integer holds, names no object.
ObjectId QueryValueId(const KitValue& value)
{
    // The range is tested before the cast because converting NaN, infinity or a too large double
    // to an integer is undefined. The bound lies just below 2^63, which is about 9.22e18.
    if (value.type != KitValue_Number || !std::isfinite(value.number) || std::fabs(value.number) >= 9.2e18)
        return InvalidObjectId;
    // Going through int64_t first lets negative numbers keep their bit pattern: -1 becomes
    // 0xFFFFFFFF, and 12.9 becomes 12.
    return ObjectId(uint64_t(int64_t(value.number)));
}

// --- answering

void QueryAnswer(ScaleformMovie* movie, const KitValue& value)
{
    // Without a movie there is nobody to answer, so the value is dropped.
    if (movie)
        movie->SetReturnValue(value);
}

void QueryAnswerText(ScaleformMovie* movie, const YDString& text)
{
    QueryAnswer(movie, KitValue::Wide(text.c_str()));
}

// The array is sized to the list first: a shorter list than the movie's last answer must not show
// the old answer's tail.
void QueryWriteArray(ScaleformMovie* movie, const char* path, KitArrayType type, const void* data, size_t count)
{
    // The view obtained here is released at the end of the function, so a new early return placed
    // after the null test would have to release it as well.
    GFxMovieView* view = movie ? movie->GetMovieView() : nullptr;
    if (!view)
        return;
    view->SetVariableArraySize(path, int32_t(count));
    // The element type behind data must match the array type: int32_t for KitArray_Int and
    // KitValue for KitArray_Value. Count is in elements, not bytes, and writing starts at index 0.
    view->SetVariableArray(type, path, 0, data, int32_t(count));
    view->Release();
}

void QueryAnswerList(ScaleformMovie* movie, const char* path, const std::vector<int32_t>& list)
{
    // An empty list is written too; it shrinks the movie's array to zero elements instead of
    // leaving the previous answer in place.
    QueryWriteArray(movie, path, KitArray_Int, list.data(), list.size());
}

// Both variables are written on each call, even when one list is empty, so the movie never pairs
// new rows with members from an earlier query.
void QueryAnswerLists(ScaleformMovie* movie, const std::vector<int32_t>& rows, const std::vector<int32_t>& members)
{
    QueryAnswerList(movie, "_root.fsc_retval", rows);
    QueryAnswerList(movie, "_root.fsc_retval2", members);
}

// --- text commands

void QueryListTacticTargets(ScaleformMovie* movie, const char* argument)
{
    std::vector<int32_t> rows, members;
    InterfaceQueryHost::Get().ListTacticTargets(ObjectId(QueryOneNumber(argument)), rows, members);
    QueryAnswerLists(movie, rows, members);
}

void QueryListTacticBaseConditions(ScaleformMovie* movie, const char* argument)
{
    std::vector<int32_t> rows;
    InterfaceQueryHost::Get().ListTacticBaseConditions(QueryOneNumber(argument), rows);
    QueryAnswerList(movie, "_root.fsc_retval", rows);
}

void QueryListTacticConditions(ScaleformMovie* movie, const char* argument)
{
    // The argument holds the base condition first and the target second, the same order as the
    // host call. The action and ability queries take the target before the base condition.
    const MovieArgumentHalves halves = SplitMovieArgumentAtSpace(KitTextToEngine(argument));
    std::vector<int32_t> rows, members;
    InterfaceQueryHost::Get().ListTacticConditions(MovieArgumentSigned(halves.first),
                                                   MovieArgumentSigned(halves.second), rows, members);
    QueryAnswerLists(movie, rows, members);
}

void QueryListTacticActions(ScaleformMovie* movie, const char* argument)
{
    QueryWords words(argument);
    // Each read moves the stream on, so the words are taken in separate statements. Written
    // directly as arguments of the host call, they would be evaluated in no fixed order.
    const ObjectId creature = words.NextId();
    const int32_t target = words.Next<int32_t>(0);
    const int32_t baseCondition = words.Next<int32_t>(0);
    std::vector<int32_t> rows;
    InterfaceQueryHost::Get().ListTacticActions(creature, target, baseCondition, rows);
    QueryAnswerList(movie, "_root.fsc_retval", rows);
}

void QueryListTacticAbilities(ScaleformMovie* movie, const char* argument)
{
    QueryWords words(argument);
    // Same argument layout as the action query: creature, target, base condition. A missing
    // creature word gives InvalidObjectId, and missing numbers give 0.
    const ObjectId creature = words.NextId();
    const int32_t target = words.Next<int32_t>(0);
    const int32_t baseCondition = words.Next<int32_t>(0);
    std::vector<int32_t> abilities;
    InterfaceQueryHost::Get().ListTacticAbilities(creature, target, baseCondition, abilities);
    QueryAnswerList(movie, "_root.fsc_retval", abilities);
}

void QueryListTacticModalAbilities(ScaleformMovie* movie, const char* argument)
{
    std::vector<int32_t> abilities;
    InterfaceQueryHost::Get().ListTacticModalAbilities(ObjectId(QueryOneNumber(argument)), abilities);
    QueryAnswerList(movie, "_root.fsc_retval", abilities);
}

void QueryListTacticItems(ScaleformMovie* movie, const char* argument)
{
    std::vector<int32_t> items;
    // The argument is a target number, not an object id. The items come back as object ids in
    // signed words.
    InterfaceQueryHost::Get().ListTacticItems(QueryOneNumber(argument), items);
    QueryAnswerList(movie, "_root.fsc_retval", items);
}

void QueryCreatureCanUseItem(ScaleformMovie* movie, const char* argument)
{
    QueryWords words(argument);
    const ObjectId creature = words.NextId();
    const ObjectId item = words.NextId();
    const InterfaceQueryHost& host = InterfaceQueryHost::Get();
    InterfaceItemData data;
    // The item data is fetched only to prove that the item exists. If either object is missing no
    // answer is set, which keeps "unknown" apart from the 0 that means the creature cannot use the
    // item.
    if (host.CreatureExists(creature) && host.GetItem(item, data))
        QueryAnswer(movie, KitValue::Number(host.CanUseItem(creature, item) ? 1.0 : 0.0));
}

void QueryGetItemStat(ScaleformMovie* movie, const char* argument)
{
    QueryWords words(argument);
    const ObjectId item = words.NextId();
    // Read as unsigned and then cast, so a word such as 4294967295 is accepted and becomes -1
    // where a signed read would have failed.
    const int32_t stat = int32_t(words.Next<uint32_t>(0));
    const InterfaceQueryHost& host = InterfaceQueryHost::Get();
    InterfaceItemData data;
    // An item that does not exist gets no answer, while the host's own fallback for it would be 0.
    if (host.GetItem(item, data))
        QueryAnswer(movie, KitValue::Number(double(host.GetItemStat(item, stat))));
}

// A talk-table name when the rules row names one, else the row's label marked as untranslated.
YDString QueryRulesName(int32_t table, int32_t row, uint32_t nameColumn, uint32_t labelColumn, const char16_t* open)
{
    const ItemRules& rules = ItemRules::Get();
    // Zero serves both as the default and as the mark for "no talk-table name".
    const int32_t name = rules.IntOr(table, row, nameColumn, 0);
    if (name != 0)
        return InterfaceQueryHost::Get().GetTalkText(uint32_t(name));
    // The opening text must bring its own bracket, since only the closing one is added below: with
    // "?(" and the label Foo the result is "?(Foo)".
    YDString text(open);
    text += rules.StringOr(table, row, labelColumn);
    text += u')';
    return text;
}

void QueryAppendRequirement(YDString& answer, bool met, const YDString& text)
{
    // A record is two fields, each closed by a semicolon, so records can be joined without a
    // separator. A met requirement named Foo adds "1;Foo;".
    answer += met ? u"1;" : u"0;";
    answer += text;
    answer += u';';
}

// Builds the list from three sources in a fixed order: attribute requirements, property
// requirements decided by script, and finally the equip check. An unknown item gives an empty
// text, the same as an item with nothing to report.
YDString QueryRequirementText(ObjectId item, ObjectId creature)
{
    const InterfaceQueryHost& host = InterfaceQueryHost::Get();
    InterfaceItemData data;
    YDString answer;
    if (!host.GetItem(item, data))
        return answer;
    // A missing creature is allowed. The requirements are then listed as met, and the equip check
    // is skipped because there is nobody to test it on.
    const bool hasCreature = host.CreatureExists(creature);
    const ItemRules& rules = ItemRules::Get();
    // The waiver covers the attribute requirements only; the property requirements and the equip
    // check below still apply.
    if (!data.waivesRequirements)
    {
        YDString prefix = host.GetTalkText(kRequirementPrefixText);
        prefix += u": ";
        for (int32_t i = 0; i < data.requirementCount; ++i)
        {
            int32_t attribute = 0;
            float value = 0.0f;
            // The creature is handed over because the item works out the requirement with it;
            // InvalidObjectId asks for the requirement without a creature.
            host.GetItemRequirement(item, i, hasCreature ? creature : InvalidObjectId, attribute, value);
            // Attribute 0 marks a slot without a requirement. It is also what the host reports
            // when the item can no longer be found.
            if (attribute == 0)
                continue;
            const bool met = !hasCreature || host.MeetsItemRequirement(creature, item, i);
            // The required value shows as a whole number, cut toward zero.
            const double whole = std::isfinite(value) ? std::trunc(double(value)) : 0.0;
            YDString text = prefix;
            // A required value of 20.7 shows as "20", and a value that is not finite shows as "0".
            // The attribute name follows after a space, when its table exists.
            text += YDString(std::to_string(int64_t(whole)).c_str());
            if (rules.HasTable(kRequirableAttributeTable))
            {
                text += u' ';
                text += QueryRulesName(kRequirableAttributeTable, attribute, kAttributeNameColumn,
                                       kAttributeLabelColumn, u"?(");
            }
            QueryAppendRequirement(answer, met, text);
        }
    }
    if (rules.HasTable(kItemPropertyTable))
    {
        for (size_t i = 0; i < data.properties.size(); ++i)
        {
            // Two different numbers are in play: the property id picks the rules row, while the
            // position i tells the host which of the item's properties to run the script for.
            const int32_t property = data.properties[i];
            if (rules.IntOr(kItemPropertyTable, property, kPropertyKindColumn, 0) != kRequirementPropertyKind)
                continue;
            // The creature test comes first, so no script is run when there is no creature.
            const bool met = !hasCreature || host.PassesItemPropertyScript(creature, item, int32_t(i));
            QueryAppendRequirement(
                answer, met,
                QueryRulesName(kItemPropertyTable, property, kPropertyNameColumn, kPropertyLabelColumn, u"?("));
        }
    }
    // A zero mask means there is no equip rule to break, so such items never get this line. It is
    // added only on failure and carries a fixed token instead of a talk-table text.
    if (hasCreature && data.equipMask != 0 && !host.CanEquipItem(creature, item))
        answer += u"0;CANNOT_EQUIP_ON_CREATURE;";
    return answer;
}

void QueryGetItemRequirements(ScaleformMovie* movie, const char* argument)
{
    QueryWords words(argument);
    const ObjectId item = words.NextId();
    const ObjectId creature = words.NextId();
    QueryAnswerText(movie, QueryRequirementText(item, creature));
}

void QueryHasAbility(ScaleformMovie* movie, const char* argument)
{
    QueryWords words(argument);
    const ObjectId creature = words.NextId();
    const int32_t ability = int32_t(words.Next<uint32_t>(0));
    const InterfaceQueryHost& host = InterfaceQueryHost::Get();
    // Answers 1 or 0 as a number for an existing creature; for a missing one the return value is
    // not touched.
    if (host.CreatureExists(creature))
        QueryAnswer(movie, KitValue::Number(host.HasAbility(creature, ability) ? 1.0 : 0.0));
}

void QueryFirstPrereqOf(ScaleformMovie* movie, const char* argument)
{
    QueryWords words(argument);
    const uint32_t ability = words.Next<uint32_t>(0);
    // The answer is an ability id, sent as a double, which holds any 32-bit value exactly.
    QueryAnswer(movie, KitValue::Number(double(InterfaceQueryHost::Get().GetPrereqAncestor(ability, kPrereqChainBound))));
}

void QueryGetObjectNameByID(ScaleformMovie* movie, const char* argument)
{
    QueryWords words(argument);
    YDString name;
    // The name is cleared on failure so that nothing from the failed lookup is shown. An answer is
    // set in both cases: an unknown id gives an empty text.
    if (!InterfaceQueryHost::Get().GetObjectName(words.NextId(), name))
        name = YDString();
    QueryAnswerText(movie, name);
}

void QueryIsModalAbilityActive(ScaleformMovie* movie, const char* argument)
{
    QueryWords words(argument);
    const ObjectId creature = words.NextId();
    const int32_t ability = int32_t(words.Next<uint32_t>(0));
    const InterfaceQueryHost& host = InterfaceQueryHost::Get();
    // Unlike HasAbility, this query also answers for a missing creature, with a boolean false
    // instead of the number 0 that stands for an inactive ability.
    if (host.CreatureExists(creature))
        QueryAnswer(movie, KitValue::Number(host.IsModalAbilityActive(creature, ability) ? 1.0 : 0.0));
    else
        QueryAnswer(movie, KitValue::Bool(false));
}

void QueryHasAchievement(ScaleformMovie* movie, const char* argument)
{
    QueryWords words(argument);
    // Only the first word of the argument is used, so achievements are asked for by a name without
    // blanks.
    QueryAnswer(movie, KitValue::Bool(InterfaceQueryHost::Get().HasAchievement(words.NextWord())));
}

void QueryHasAbilityPreRequisites(ScaleformMovie* movie, const char* argument)
{
    QueryWords words(argument);
    const ObjectId creature = words.NextId();
    const int32_t ability = int32_t(words.Next<uint32_t>(0));
    const InterfaceQueryHost& host = InterfaceQueryHost::Get();
    if (host.CreatureExists(creature))
        QueryAnswer(movie, KitValue::Bool(host.MeetsAbilityPrerequisites(creature, ability)));
}

// --- call commands

void QueryIgnoreItemRequirements(ScaleformMovie* movie, const KitValue* values, uint32_t count)
{
    // Exactly one value is accepted here and in the level-up query; the gender and attribute
    // queries ignore extra values.
    if (count != 1 || !values)
        return;
    InterfaceItemData data;
    if (InterfaceQueryHost::Get().GetItem(QueryValueId(values[0]), data))
        AnswerMovieCall(movie, KitValue::Bool(data.waivesRequirements));
}

void QueryCanLevelUpFromCharacterSheet(ScaleformMovie* movie, const KitValue* values, uint32_t count)
{
    if (count != 1 || !values)
        return;
    // A value that is not a usable number becomes InvalidObjectId, so it takes the same path as an
    // id whose creature is gone.
    const ObjectId creature = QueryValueId(values[0]);
    const InterfaceQueryHost& host = InterfaceQueryHost::Get();
    if (host.CreatureExists(creature))
        AnswerMovieCall(movie, KitValue::Bool(host.HasPointsToSpend(creature)));
}

void QueryGetGender(ScaleformMovie* movie, const KitValue* values, uint32_t count)
{
    if (count < 1 || !values)
        return;
    const ObjectId creature = QueryValueId(values[0]);
    const InterfaceQueryHost& host = InterfaceQueryHost::Get();
    // A missing creature is answered with 0, so the movie cannot tell it from a creature whose
    // gender value is 0.
    AnswerMovieCall(movie, KitValue::Number(host.CreatureExists(creature) ? double(host.GetGender(creature)) : 0.0));
}

void QueryGetItemAttributes(ScaleformMovie* movie, const KitValue* values, uint32_t count)
{
    if (count < 1 || !values || values[0].type != KitValue_Number)
        return;
    InterfaceItemData data;
    if (!InterfaceQueryHost::Get().GetItem(QueryValueId(values[0]), data))
        return;
    // The movie receives these by position, 0 for the id up to 16 for the indestructible flag, so
    // reordering or inserting an element shifts the meaning of those after it. The text elements
    // are built from pointers into data, which has to stay alive until the array is written.
    const KitValue attributes[] = {
        KitValue::Number(double(data.id)),
        KitValue::Wide(data.tag.c_str()),
        KitValue::Wide(data.name.c_str()),
        KitValue::Wide(data.description.c_str()),
        KitValue::Wide(data.icon.c_str()),
        KitValue::Number(double(data.baseItem)),
        KitValue::Number(double(data.equipMask)),
        KitValue::Number(double(data.stackSize)),
        KitValue::Number(double(data.abilityId)),
        KitValue::Number(double(data.cost)),
        KitValue::Number(double(data.storeFlag)),
        KitValue::Bool(data.damaged),
        KitValue::Number(double(data.runeSlotCount)),
        KitValue::Number(double(data.runeSlotMask)),
        KitValue::Bool(data.newlyAcquired),
        KitValue::Bool(data.irremovable),
        KitValue::Bool(data.indestructible),
    };
    QueryWriteArray(movie, "_root.ReturnedItemAttributes", KitArray_Value, attributes, std::size(attributes));
}

void QueryGetAbilityAttributes(ScaleformMovie* movie, const KitValue* values, uint32_t count)
{
    if (count < 1 || !values || values[0].type != KitValue_String || !values[0].string)
        return;
    // Uses the token manager only if one already exists; without it nothing resolves and the
    // movie's array keeps its earlier content.
    SmartData::TokenManager* tokens = SmartData::TokenManager::GetExisting();
    SmartData::IAttribute* found = tokens ? tokens->Resolve(KitTextToEngine(values[0].string)) : nullptr;
    // The path may end on the instance itself or on an attribute that points at it.
    const auto* instance = found ? dynamic_cast<const AbilityInstance*>(found->AsSmartObject()) : nullptr;
    // The instance belongs to its owner's ability list, while the template holds the ability's
    // general data; both are needed below.
    const Ability* ability = instance ? instance->abilityTemplate.Value() : nullptr;
    if (!ability)
        return;
    // Positions matter here as well. The first five values describe the template, and the sixth,
    // the error, is read from the instance. An error of 0xFFFFFFFF goes through int32_t to become
    // -1 and not 4294967295.
    const KitValue attributes[] = {
        KitValue::Number(double(ability->id.Value())),
        KitValue::Number(double(ability->useType.Value())),
        KitValue::Wide(ability->icon.Value().c_str()),
        KitValue::Number(double(ability->guiType.Value())),
        KitValue::Number(double(ability->prereqAbilityId.Value())),
        // "No cause" is all bits set, which the movies read as -1.
        KitValue::Number(double(int32_t(instance->error.Value()))),
    };
    QueryWriteArray(movie, "_root.ReturnedAbilityAttributes", KitArray_Value, attributes, std::size(attributes));
}

// Text and call commands have separate row types because their handlers differ: one takes a single
// text, the other an array of typed values with its count.
struct QueryTextCommand
{
    const char* name;
    MovieCommandTable::TextHandler handler;
};
struct QueryCallCommand
{
    const char* name;
    MovieCommandTable::CallHandler handler;
};

// The names are the keys under which the handlers are registered, and the same rows feed the name
// list below, so a new command needs one row here and nothing else.
constexpr QueryTextCommand kQueryTextCommands[] = {
    {"ListTacticTargets", &QueryListTacticTargets},
    {"ListTacticBaseConditions", &QueryListTacticBaseConditions},
    {"ListTacticConditions", &QueryListTacticConditions},
    {"ListTacticActions", &QueryListTacticActions},
    {"ListTacticAbilities", &QueryListTacticAbilities},
    {"ListTacticModalAbilities", &QueryListTacticModalAbilities},
    {"ListTacticItems", &QueryListTacticItems},
    {"CreatureCanUseItem", &QueryCreatureCanUseItem},
    {"GetItemStat", &QueryGetItemStat},
    {"GetItemRequirements", &QueryGetItemRequirements},
    {"HasAbility", &QueryHasAbility},
    {"FirstPrereqOf", &QueryFirstPrereqOf},
    {"GetObjectNameByID", &QueryGetObjectNameByID},
    {"IsModalAbilityActive", &QueryIsModalAbilityActive},
    {"HasAchievement", &QueryHasAchievement},
    {"HasAbilityPreRequisites", &QueryHasAbilityPreRequisites},
};
constexpr QueryCallCommand kQueryCallCommands[] = {
    {"IgnoreItemRequirements", &QueryIgnoreItemRequirements},
    {"CanLevelUpFromCharacterSheet", &QueryCanLevelUpFromCharacterSheet},
    {"GetItemAttributes", &QueryGetItemAttributes},
    {"GetAbilityAttributes", &QueryGetAbilityAttributes},
    {"GetGender", &QueryGetGender},
};
}

// --- the host over the live game

void InterfaceQueryHost::ListTacticTargets(ObjectId creature, std::vector<int32_t>& rows,
                                           std::vector<int32_t>& members) const
{
    // The ids are collected apart from the rows because PartyTactics writes them as ObjectId,
    // while the movie arrays hold signed words. The result replaces whatever members held.
    std::vector<ObjectId> ids;
    PartyTactics::ListTargets(creature, &rows, &ids);
    members = QueryIdsAsWords(ids);
}

void InterfaceQueryHost::ListTacticBaseConditions(int32_t target, std::vector<int32_t>& rows) const
{
    PartyTactics::ListBaseConditions(target, &rows);
}

void InterfaceQueryHost::ListTacticConditions(int32_t baseCondition, int32_t target, std::vector<int32_t>& rows,
                                              std::vector<int32_t>& members) const
{
    std::vector<ObjectId> ids;
    // The base condition precedes the target in this call, and the rows go straight to the
    // caller's vector.
    PartyTactics::ListConditions(baseCondition, target, &rows, &ids);
    members = QueryIdsAsWords(ids);
}

void InterfaceQueryHost::ListTacticActions(ObjectId creature, int32_t target, int32_t baseCondition,
                                           std::vector<int32_t>& rows) const
{
    PartyTactics::ListActions(creature, target, baseCondition, &rows);
}

void InterfaceQueryHost::ListTacticAbilities(ObjectId creature, int32_t target, int32_t baseCondition,
                                             std::vector<int32_t>& abilities) const
{
    PartyTactics::ListAbilities(creature, target, baseCondition, &abilities);
}

void InterfaceQueryHost::ListTacticModalAbilities(ObjectId creature, std::vector<int32_t>& abilities) const
{
    PartyTactics::ListModalAbilities(creature, &abilities);
}

void InterfaceQueryHost::ListTacticItems(int32_t target, std::vector<int32_t>& items) const
{
    std::vector<ObjectId> ids;
    PartyTactics::ListItems(target, &ids);
    items = QueryIdsAsWords(ids);
}

bool InterfaceQueryHost::CreatureExists(ObjectId creature) const
{
    return QueryCreature(creature) != nullptr;
}

bool InterfaceQueryHost::CanUseItem(ObjectId creature, ObjectId item) const
{
    CCCreature* found = QueryCreature(creature);
    // Only the creature is tested here; QueryCreatureCanUseItem confirms that the item exists
    // before it calls.
    return found && found->CheckItemPropertyScripts(QueryItem(item));
}

bool InterfaceQueryHost::MeetsItemRequirement(ObjectId creature, ObjectId item, int32_t index) const
{
    const CCCreature* found = QueryCreature(creature);
    const CCItem* object = QueryItem(item);
    // The index is the requirement's position in the item, from 0 up to requirementCount - 1, and
    // not an attribute number.
    return found && object && found->MeetsItemRequirement(*object, index);
}

bool InterfaceQueryHost::PassesItemPropertyScript(ObjectId creature, ObjectId item, int32_t index) const
{
    // Fetched as non-const, unlike in the neighbouring checks, because this one runs a script on
    // the creature.
    CCCreature* found = QueryCreature(creature);
    const CCItem* object = QueryItem(item);
    return found && object && found->RunItemPropertyScript(*object, index);
}

bool InterfaceQueryHost::CanEquipItem(ObjectId creature, ObjectId item) const
{
    const CCCreature* found = QueryCreature(creature);
    const CCItem* object = QueryItem(item);
    return found && object && found->CanEquipByMask(*object);
}

bool InterfaceQueryHost::HasAbility(ObjectId creature, int32_t ability) const
{
    const CCCreatureStats* stats = QueryStats(creature);
    return stats && stats->KnowsAbility(ability, 0);
}

bool InterfaceQueryHost::IsModalAbilityActive(ObjectId creature, int32_t ability) const
{
    const CCCreatureStats* stats = QueryStats(creature);
    if (!stats)
        return false;
    const std::vector<int32_t>& active = stats->GetActiveAbilities();
    // The active list is searched by ability id, so the cost grows with the number of active
    // abilities; the list itself is not copied.
    return std::find(active.begin(), active.end(), ability) != active.end();
}

bool InterfaceQueryHost::MeetsAbilityPrerequisites(ObjectId creature, int32_t ability) const
{
    const CCCreatureStats* stats = QueryStats(creature);
    return stats && stats->MeetsPrerequisites(ability);
}

bool InterfaceQueryHost::HasPointsToSpend(ObjectId creature) const
{
    const CCCreature* found = QueryCreature(creature);
    return found && found->HasPointsToSpend();
}

int32_t InterfaceQueryHost::GetGender(ObjectId creature) const
{
    const CCCreature* found = QueryCreature(creature);
    return found ? found->GetGender() : 0;
}

bool InterfaceQueryHost::GetItem(ObjectId item, InterfaceItemData& data) const
{
    // On failure the caller's data is left untouched, so its contents may be used only after a
    // true result.
    const CCItem* found = QueryItem(item);
    if (!found)
        return false;
    data.id = found->GetId();
    data.tag = found->GetTag();
    data.name = found->GetName().GetText();
    data.description = found->GetDescription().GetText();
    data.icon = found->GetIconName();
    data.baseItem = found->GetBaseItem();
    // The mask belongs to the base item and not to this single item; 0 is the default passed for
    // the column and means that the equip check is skipped.
    data.equipMask = found->GetBaseItemColumn(BaseItemColumn::UsableBy, 0);
    data.stackSize = found->GetStackSize();
    data.abilityId = found->GetAbilityId();
    data.cost = found->GetCost();
    data.storeFlag = found->GetStoreFlag();
    data.damaged = found->GetDamaged() != 0;
    data.runeSlotCount = found->GetRuneSlotCount();
    data.runeSlotMask = found->GetRuneSlotMask();
    data.newlyAcquired = found->IsNewlyAcquired();
    data.irremovable = found->IsIrremovable();
    data.indestructible = found->IsIndestructible();
    // Having a rules property is what switches off the attribute requirements in
    // QueryRequirementText.
    data.waivesRequirements = found->HasRulesProperty();
    data.requirementCount = found->GetRequirementCount();
    // Cleared first, because a structure used for a second item would otherwise still list the
    // first one's properties. The order of the item is kept, as property scripts are addressed by
    // position.
    data.properties.clear();
    for (const CCItem::Property& property : found->GetProperties())
        data.properties.push_back(property.id);
    return true;
}

float InterfaceQueryHost::GetItemStat(ObjectId item, int32_t stat) const
{
    const CCItem* found = QueryItem(item);
    return found ? found->GetBaseStat(stat) : 0.0f;
}

void InterfaceQueryHost::GetItemRequirement(ObjectId item, int32_t index, ObjectId creature, int32_t& attribute,
                                            float& value) const
{
    // Both outputs are set before the lookup, so a missing item yields attribute 0, which the
    // requirement text skips.
    attribute = 0;
    value = 0.0f;
    if (const CCItem* found = QueryItem(item))
        found->GetRequirement(index, attribute, value, QueryCreature(creature));
}

bool InterfaceQueryHost::GetObjectName(ObjectId object, YDBase::YDString& name) const
{
    CClientExoApp* app = QueryApp();
    // Looks among all object kinds, so this also names objects that are neither creatures nor
    // items.
    const CCObject* found = app ? app->GetCCObjectByObjectId(object) : nullptr;
    if (!found)
        return false;
    name = found->GetName().GetText();
    return true;
}

uint32_t InterfaceQueryHost::GetPrereqAncestor(uint32_t ability, int32_t steps) const
{
    // The leading :: selects the free function of the same name; without it the method would call
    // itself without end.
    return ::GetPrereqAncestor(ability, steps);
}

YDBase::YDString InterfaceQueryHost::GetTalkText(uint32_t stringId) const
{
    CClientExoApp* app = QueryApp();
    return app ? app->GetTalkTableString(stringId) : YDBase::YDString();
}

bool InterfaceQueryHost::HasAchievement(const YDBase::YDString& name) const
{
    YDWinApp* app = YDWinApp::Get();
    // With no application or no online features, an achievement counts as not held.
    const Ydrin::IOnlineFeatures* online = app ? app->GetOnlineFeatures() : nullptr;
    return online && online->HasAchievement(name);
}

// --- registration

void RegisterInterfaceQueryFunctions(MovieCommandTable& table)
{
    // The table receives the handlers as plain function pointers, so registration leaves no object
    // behind that must be kept alive.
    for (const QueryTextCommand& command : kQueryTextCommands)
        table.AddTextCommand(YDString(command.name), command.handler);
    for (const QueryCallCommand& command : kQueryCallCommands)
        table.AddCallCommand(YDString(command.name), command.handler);
}

const std::vector<const char*>& InterfaceQueryTextCommandNames()
{
    // Built once, on the first call, from the constant table. The stored pointers refer to string
    // literals, so the returned list and its names stay valid for the whole run.
    static const std::vector<const char*> names = [] {
        std::vector<const char*> out;
        for (const QueryTextCommand& command : kQueryTextCommands)
            out.push_back(command.name);
        return out;
    }();
    return names;
}

const std::vector<const char*>& InterfaceQueryCallCommandNames()
{
    // Same scheme for the call commands; the order is that of the handler table, which is also the
    // order of registration.
    static const std::vector<const char*> names = [] {
        std::vector<const char*> out;
        for (const QueryCallCommand& command : kQueryCallCommands)
            out.push_back(command.name);
        return out;
    }();
    return names;
}
}
