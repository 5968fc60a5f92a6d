/*
 * Turns the items of one location into the rows that screens read. SetFilter and SetCreature store
 * their setting and then run Rebuild, which gathers the accepted items, folds runs of one stacking
 * group, attaches ability instances, sorts and last of all notifies observers. Rows hold item ids
 * instead of item pointers, so an item is looked up again when it is needed and a row can outlast
 * it. Row objects move between m_entries and m_spareEntries from one build to the next, so a row
 * pointer kept across a rebuild may come to describe another item.
 */
#include "world/items/FilteredGroupedItemView.h"

#include "world/items/CCItem.h"
#include "world/items/Inventory.h"
#include "world/items/ItemInterfaceServices.h"
#include "world/items/ItemLocation.h"
#include "world/objects/AbilityInstance.h"
#include "world/objects/AbilitySet.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureComponents.h"

#include <algorithm>
#include <utility>

namespace
{
// Recipes: an item that teaches a recipe the party knows is not listed.
constexpr uint16_t RecipeBaseItem = 108;

// A row with its item looked up once, so that the order sees every row the same way throughout a
// sort: a row whose item is gone has none and goes last, by id.
struct SortedRow
{
    std::unique_ptr<FilteredGroupedItemView::Entry> entry;
    // Not owned, and used only while one Sort runs. Null when the id no longer finds an item.
    const CCItem* item = nullptr;
    // The item's keys, read once: a sort compares each row many times, and reading them through
    // the item would reach a new place in memory for every comparison of a long list.
    int32_t subgroup = 0;
    // Sort fills the keys of the mode it was given; the others keep their defaults.
    int32_t cost = 0;
    YDBase::YDString name;
};

// Shared first step of both orders. When decided comes back true the result is final; when false
// both items exist and the caller compares its own keys. With one item gone, the row that still
// has its item goes first. With both gone, id 12 goes before id 40.
bool MissingItemOrder(const SortedRow& a, const SortedRow& b, bool& decided)
{
    decided = !a.item || !b.item;
    if (!decided)
        return false;
    if (a.item || b.item)
        return a.item != nullptr;
    return a.entry->GetItemId() < b.entry->GetItemId();
}

bool SubgroupOrder(const SortedRow& a, const SortedRow& b)
{
    bool decided = false;
    const bool before = MissingItemOrder(a, b, decided);
    if (decided)
        return before;
    const int32_t first = a.subgroup;
    const int32_t second = b.subgroup;
    // Subgroups 0, 2 and 1 come out as 1, 2, 0. Equal subgroups, including two of 0, fall through
    // to the cost.
    if (first != second)
    {
        // A subgroup of its own comes before the items of none.
        if (first == 0 || second == 0)
            return second == 0;
        return first < second;
    }
    // Strictly greater, so two rows of equal cost are each not before the other, as std::sort
    // requires.
    return a.cost > b.cost;
}

bool NameOrder(const SortedRow& a, const SortedRow& b)
{
    bool decided = false;
    const bool before = MissingItemOrder(a, b, decided);
    if (decided)
        return before;
    // Compares UTF-16 code units, not by language rules: "Z" goes before "a", and a name goes
    // before a longer one that begins with it.
    return std::u16string_view(a.name.c_str(), a.name.Length()) < std::u16string_view(b.name.c_str(), b.name.Length());
}

// The map owns the filters, and views keep plain pointers into it, so it must live as long as any
// view that selected one of them.
std::shared_ptr<const std::map<int32_t, std::unique_ptr<ItemFilter>>> MakeFilters()
{
    auto filters = std::make_shared<std::map<int32_t, std::unique_ptr<ItemFilter>>>();
    (*filters)[ItemFilterKeyAll] = std::make_unique<ItemFilterAll>();
    (*filters)[ItemFilterKeyWeapons] = std::make_unique<ItemFilterWeapons>();
    (*filters)[ItemFilterKeyArmour] = std::make_unique<ItemFilterArmour>();
    (*filters)[ItemFilterKeyAccessories] = std::make_unique<ItemFilterAccessories>();
    (*filters)[ItemFilterKeyOther] = std::make_unique<ItemFilterOther>();
    (*filters)[ItemFilterKeyCrafting] = std::make_unique<ItemFilterCrafting>();
    (*filters)[ItemFilterKeyPlot] = std::make_unique<ItemFilterPlot>();
    (*filters)[ItemFilterKeyBuybackSellback] = std::make_unique<ItemFilterBuybackSellback>();
    return filters;
}
}

// --- rows ----------------------------------------------------------------------------------------

FilteredGroupedItemView::Entry::Entry()
{
    DeclareEntryAttributes();
}

// The base is built fresh instead of copied, and the attributes are declared again so that the
// names refer to this row's own members. Only then are the values taken over.
FilteredGroupedItemView::Entry::Entry(const Entry& other) : SmartData::SmartObject()
{
    DeclareEntryAttributes();
    *this = other;
}

FilteredGroupedItemView::Entry& FilteredGroupedItemView::Entry::operator=(const Entry& other)
{
    m_item.SetValue(other.m_item.Value());
    m_groupSize.SetValue(other.m_groupSize.Value());
    // Copies the pointer alone: both rows then refer to the same ability instance.
    m_abilityInstance.SetValue(other.m_abilityInstance.Value());
    return *this;
}

FilteredGroupedItemView::Entry::~Entry() = default;

void FilteredGroupedItemView::Entry::DeclareEntryAttributes()
{
    DeclareAttribute(u"Item", m_item);
    DeclareAttribute(u"GroupSize", m_groupSize);
    DeclareAttribute(u"AbilityInstance", m_abilityInstance);
}

// --- the view ------------------------------------------------------------------------------------

FilteredGroupedItemView::FilteredGroupedItemView(ItemLocation* location) : m_location(location), m_filters(MakeFilters())
{
}

// Sharing m_filters keeps a copied m_filter valid even after the other view is gone. The rows are
// copied one by one, so each view owns its own; the spare rows are not taken along.
FilteredGroupedItemView::FilteredGroupedItemView(const FilteredGroupedItemView& other)
    : SmartData::SmartObject(), SmartData::IIndexedSmartObjects(), m_location(other.m_location),
      m_filter(other.m_filter), m_creature(other.m_creature), m_filters(other.m_filters)
{
    m_entries.reserve(other.m_entries.size());
    for (const std::unique_ptr<Entry>& entry : other.m_entries)
        m_entries.push_back(std::make_unique<Entry>(*entry));
}

FilteredGroupedItemView::~FilteredGroupedItemView() = default;

const FilteredGroupedItemView::Entry& FilteredGroupedItemView::GetEntry(int32_t index) const
{
    // Holds the attribute defaults: item id 0xFFFFFFFF, group size 0 and no ability instance.
    static const Entry empty;
    return index >= 0 && index < GetEntryCount() ? *m_entries[static_cast<size_t>(index)] : empty;
}

SmartData::SmartObject* FilteredGroupedItemView::GetObjectInSlot(int32_t slot) const
{
    // Gives null out of range, unlike GetEntry. The view still owns the row.
    return slot >= 0 && slot < GetEntryCount() ? m_entries[static_cast<size_t>(slot)].get() : nullptr;
}

void FilteredGroupedItemView::SetFilter(const ItemFilter* filter)
{
    // The filter is not owned: one passed in from outside must outlive its use here, since each
    // later rebuild reads it again.
    m_filter = filter;
    Rebuild(nullptr);
}

void FilteredGroupedItemView::SetFilterByKey(int32_t key)
{
    const auto found = m_filters->find(key);
    SetFilter(found != m_filters->end() ? found->second.get() : nullptr);
}

void FilteredGroupedItemView::SetCreature(ObjectId creature)
{
    // Kept as an id and looked up at each rebuild, so a creature that is gone merely leaves the
    // rows without ability instances.
    m_creature = creature;
    Rebuild(nullptr);
}

void FilteredGroupedItemView::Rebuild(ItemLocation* location)
{
    // A location passed in serves this one build. m_location is not changed, so the next SetFilter
    // or SetCreature goes back to the view's own.
    ItemLocation* source = location ? location : m_location;
    for (std::unique_ptr<Entry>& entry : m_entries)
        m_spareEntries.push_back(std::move(entry));
    // The loop above has moved every row out, so only null pointers are dropped here.
    m_entries.clear();
    if (!source)
    {
        NotifyChanged();
        return;
    }
    // A negative count would turn into a huge size_t, hence the floor of 0.
    m_entries.reserve(static_cast<size_t>(std::max(source->GetItemCount(), 0)));
    ItemInterfaceServices& services = ItemInterfaceServices::Get();
    const bool grouping = !services.IsOptionOn(YDBase::YDString(u"DisableItemGrouping"));
    // The creature, its stats and the ability set may each be missing; abilities is then null and
    // no row gets an instance.
    const CCCreature* creature = m_creature == InvalidObjectId ? nullptr : CCCreature::Find(m_creature);
    CCCreatureStats* stats = creature ? creature->GetStats() : nullptr;
    AbilitySet* abilities = stats ? &stats->GetAbilitySet() : nullptr;
    const Inventory* party = services.GetPlayerPartyInventory();

    // Filtering comes before folding, so a hidden item between two of the same group does not
    // split their run.
    std::vector<CCItem*> shown;
    for (CCItem* item : source->GetItems())
    {
        if (m_filter && !m_filter->Accepts(*item))
            continue;
        // Without a party inventory there is nothing to ask, and recipes stay listed.
        if (party && item->GetBaseItem() == RecipeBaseItem && party->KnowsRecipe(item->GetRecipeId()))
            continue;
        shown.push_back(item);
    }
    // From the last item to the first: a run of one group is one row, standing for its last item.
    int32_t previousGroup = 0;
    // Groups 5, 5, 0, 5 in list order give three rows: the last 5 alone, the 0 alone, then the
    // first two folded with a size of 2. Only neighbours fold, and group 0 never does.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
    {
        CCItem& item = **it;
        const int32_t group = item.GetStackingGroup();
        if (group != 0 && group == previousGroup && grouping && !m_entries.empty())
        {
            Entry& row = *m_entries.back();
            row.SetGroupSize(row.GetGroupSize() + 1);
            // A row shows as new when any item it folds is.
            if (item.IsNewlyAcquired())
                if (CCItem* shownItem = CCItem::Find(row.GetItemId()))
                    shownItem->SetNewlyAcquired(true);
        }
        else
        {
            std::unique_ptr<Entry> row;
            if (m_spareEntries.empty())
            {
                row = std::make_unique<Entry>();
            }
            else
            {
                row = std::move(m_spareEntries.back());
                m_spareEntries.pop_back();
            }
            // A reused row still carries its old values, so the id, the size and, further down,
            // the ability instance are all set anew.
            row->SetItemId(item.GetId());
            row->SetGroupSize(1);
            m_entries.push_back(std::move(row));
            previousGroup = group;
        }
        // Set even when null, which clears what a reused row held.
        AbilityInstance* instance = nullptr;
        if (abilities && item.GetAbilityId() != CCItem::NoAbility)
            instance = abilities->FindInstanceById(item.GetAbilityId(), item.GetTag());
        m_entries.back()->SetAbilityInstance(instance);
    }
    // Sorting comes before the notification, so observers find the rows in their final order.
    Sort(source->GetSortMode());
    NotifyChanged();
}

void FilteredGroupedItemView::Sort(int32_t mode)
{
    // After a rebuild, an unsorted mode leaves the rows as they were built, with the location's
    // last item first.
    if (mode != 0 && mode != 1)
        return;
    std::vector<SortedRow> rows;
    rows.reserve(m_entries.size());
    for (std::unique_ptr<Entry>& entry : m_entries)
    {
        SortedRow row;
        row.item = CCItem::Find(entry->GetItemId());
        if (row.item && mode == 0)
        {
            row.subgroup = row.item->GetInventorySubgroup();
            row.cost = row.item->GetCost();
        }
        if (row.item && mode == 1)
            row.name = row.item->GetName().GetText();
        // From here until the last loop the slots of m_entries are null, so nothing may read the
        // view in between.
        row.entry = std::move(entry);
        rows.push_back(std::move(row));
    }
    std::sort(rows.begin(), rows.end(), mode == 0 ? &SubgroupOrder : &NameOrder);
    // Each row was moved out exactly once, so both lists have the same length and every slot is
    // filled again.
    for (size_t i = 0; i < rows.size(); ++i)
        m_entries[i] = std::move(rows[i].entry);
}
