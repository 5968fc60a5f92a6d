/*
 * Decodes placeable state tables into plain State records and shares the decoded tables by name.
 * Load reads through a temporary G2DA and Decode copies the cells, so queries never go back to the
 * source. A refused or unreadable table has zero states, which is how GetOrLoad recognises a
 * failure. Holders pair each successful GetOrLoad with one Release; a table without references
 * stays cached until PurgeUnused destroys it.
 */
#include "resources/rules/PlaceableStateTable.h"

#include "base/log/Log.h"
#include "resources/rules/G2DA.h"

#include <algorithm>

namespace
{
constexpr int32_t FirstTransitionColumn = 2;
constexpr int32_t CellsPerAction = 3;
// Real tables have a handful of states; a corrupt one must not make the decoder allocate without
// bound for cells that are not even stored.
constexpr int64_t MaxTransitionCells = int64_t(1) << 24;
}

PlaceableStateTable::PlaceableStateTable(const YDBase::YDString& name) : m_name(name)
{
}

bool PlaceableStateTable::Load()
{
    G2DA table(m_name + u".GDA");
    if (!table.Load())
    {
        m_states.clear();
        return false;
    }
    return Decode(table);
}

bool PlaceableStateTable::Decode(const C2DASource& table)
{
    m_states.clear();
    const int32_t n = table.GetRowCount();
    if (n <= 0)
        return false;
    // The limit keeps every state number below 0xFFFF, which GetTransition reads as "the same
    // state".
    if (n > MaxStates)
    {
        QM_LOG(TwoDASystem, u"2DA: state table '%s' has %d states, more than a placeable can number", m_name.c_str(), n);
        return false;
    }
    // Only the transition columns the rows can hold are kept; the others read 0 as missing cells do.
    const int32_t storedTransitions = std::clamp(table.GetColumnCount() - FirstTransitionColumn, 0, n);
    // The product is formed in 64 bits because n times n can exceed int32_t. 4096 states with 4096
    // transitions each just reach the limit and pass.
    if (int64_t(n) * storedTransitions > MaxTransitionCells)
    {
        QM_LOG(TwoDASystem, u"2DA: state table '%s' is too large (%d states)", m_name.c_str(), n);
        return false;
    }

    const int32_t flagColumn = table.GetColumnIndex(FlagColumnHash);
    // A flag column that lies among the transitions (or none at all) leaves no room for actions.
    const int32_t actionCount =
        flagColumn < 0 ? 0 : std::clamp((flagColumn - n - FirstTransitionColumn) / CellsPerAction, 0, MaxActions);

    m_states.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
    {
        State& state = m_states[static_cast<size_t>(i)];
        state.transitions.assign(static_cast<size_t>(storedTransitions), 0);
        for (int32_t j = 0; j < storedTransitions; ++j)
            table.GetIntByIndex(i, FirstTransitionColumn + j, state.transitions[static_cast<size_t>(j)]);
        for (int32_t k = 0; k < actionCount; ++k)
        {
            // With n = 4, action 0 takes columns 6 to 8 and action 1 columns 9 to 11.
            const int32_t column = n + FirstTransitionColumn + CellsPerAction * k;
            int32_t key = 0, target = 0, alternate = 0;
            table.GetIntByIndex(i, column, key);
            table.GetIntByIndex(i, column + 1, target);
            table.GetIntByIndex(i, column + 2, alternate);
            // Keeping the low 16 bits turns a stored -1 into 0xFFFF, which is NoTarget.
            state.actions[k] = {static_cast<uint16_t>(key), static_cast<uint16_t>(target), static_cast<uint16_t>(alternate)};
        }
        if (flagColumn >= 0)
        {
            int32_t flag = 0;
            table.GetIntByIndex(i, flagColumn, flag);
            state.flag = flag != 0;
        }
    }
    return true;
}

const PlaceableStateTable::State* PlaceableStateTable::GetState(int32_t state) const
{
    return state >= 0 && state < GetStateCount() ? &m_states[static_cast<size_t>(state)] : nullptr;
}

int32_t PlaceableStateTable::GetTransition(uint16_t from, uint16_t to) const
{
    // This comes before the range tests, which 0xFFFF itself would fail: from 3 to 0xFFFF reads
    // transitions[3].
    if (to == NoTarget)
        to = from;
    const State* state = GetState(from);
    if (!state || to >= GetStateCount() || to >= state->transitions.size())
        return 0;
    return state->transitions[to];
}

bool PlaceableStateTable::GetFlag(int32_t state) const
{
    const State* s = GetState(state);
    return s && s->flag;
}

uint16_t PlaceableStateTable::GetActionKey(int32_t state, int32_t action) const
{
    const State* s = GetState(state);
    return s && action >= 0 && action < MaxActions ? s->actions[action].key : 0;
}

uint16_t PlaceableStateTable::GetActionTarget(int32_t state, uint16_t key, bool alternate) const
{
    const State* s = GetState(state);
    // Slots that received no action keep key 0, so key 0 must not be searched for.
    if (!s || key == 0)
        return NoTarget;
    for (const Action& action : s->actions)
        if (action.key == key)
            return alternate ? action.alternateTarget : action.target;
    return NoTarget;
}

PlaceableStateTableCache::PlaceableStateTableCache() = default;
PlaceableStateTableCache::~PlaceableStateTableCache() = default;

PlaceableStateTable* PlaceableStateTableCache::GetOrLoad(const YDBase::YDString& name)
{
    for (const auto& table : m_tables)
    {
        if (table->GetName() == name)
        {
            table->AddRef();
            return table.get();
        }
    }
    auto table = std::make_unique<PlaceableStateTable>(name);
    // Success is judged by the state count below. A failed table is not stored, so the next
    // request for the name tries to read it again.
    table->Load();
    if (table->GetStateCount() == 0)
        return nullptr;
    table->AddRef();
    m_tables.push_back(std::move(table));
    return m_tables.back().get();
}

void PlaceableStateTableCache::Release(PlaceableStateTable* table)
{
    if (table)
        table->Release();
}

void PlaceableStateTableCache::PurgeUnused()
{
    std::erase_if(m_tables, [](const std::unique_ptr<PlaceableStateTable>& table) { return table->GetRefCount() == 0; });
}
