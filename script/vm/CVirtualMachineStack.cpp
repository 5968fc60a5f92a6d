/*
 * Holds the machine's cells in one growing array and decides who owns what they point to. Copies
 * go through CopyValue and disposal through ReleaseValue, so pushes, pops, whole-stack captures
 * and array elements follow the same ownership rules. Copying and growing first ask the owning
 * machine to accept the cost; a stack without an owner is charged nothing and has its own cell
 * limit. A refused charge or failed reservation comes back as false, or as -1 from the array
 * operations.
 */
#include "script/vm/CVirtualMachineStack.h"

#include "base/text/YDString.h"
#include "script/vm/CVirtualMachine.h"
#include "script/vm/CVirtualMachineCmdImplementer.h"
#include "script/vm/ScriptCode.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace ScriptCode;

void CVirtualMachineValue::Release()
{
    // The value goes back through the stack it was popped from, so that stack must outlive it;
    // type 0 afterwards makes a second call harmless.
    if (m_stack)
        m_stack->ReleaseValue(m_type, m_value);
    m_type = 0;
    m_value = {};
}

CVirtualMachineStack::CVirtualMachineStack(CVirtualMachine* owner) : m_owner(owner)
{
}

CVirtualMachineStack::~CVirtualMachineStack()
{
    // Engine structures are destroyed through the owner's implementer, so the owner must still be
    // usable at this point.
    ClearStack();
}

int32_t CVirtualMachineStack::CellLimit() const
{
    return m_owner ? CVirtualMachine::MaxStackCells : DefaultCellLimit;
}

bool CVirtualMachineStack::ChargeCells(uint64_t cells)
{
    return !m_owner || m_owner->ChargeCells(cells);
}

bool CVirtualMachineStack::ChargeText(uint64_t characters)
{
    return !m_owner || m_owner->ChargeText(characters);
}

bool CVirtualMachineStack::Reserve(int32_t cells)
{
    if (cells <= m_capacity)
        return true;
    if (cells > CellLimit())
        return false;
    // Grows in whole steps from the size needed, so that one large copy reallocates once.
    const int32_t steps = (cells - m_capacity + GrowthStep - 1) / GrowthStep;
    // One missing cell adds one GrowthStep, GrowthStep + 1 missing cells add two. The cap trims a
    // last step that would pass the limit, and still leaves room for the cells asked for.
    const int32_t capacity = std::min(m_capacity + steps * GrowthStep, std::max(CellLimit(), cells));
    auto* grown = new (std::nothrow) CVirtualMachineCell[static_cast<size_t>(capacity)];
    if (!grown)
        return false;
    // A bytewise move carries the owned pointers over, so the old array is freed without releasing
    // its values. Until here a failed allocation has changed nothing.
    if (m_count > 0)
        std::memcpy(grown, m_cells, sizeof(CVirtualMachineCell) * static_cast<size_t>(m_count));
    delete[] m_cells;
    m_cells = grown;
    m_capacity = capacity;
    return true;
}

void CVirtualMachineStack::ClearStack()
{
    for (int32_t i = m_count - 1; i >= 0; --i)
        ReleaseValue(m_cells[i].type, m_cells[i].value);
    delete[] m_cells;
    m_cells = nullptr;
    m_count = 0;
    m_capacity = 0;
    m_base = 0;
}

bool CVirtualMachineStack::SetCount(int32_t count)
{
    if (count < 0)
        return false;
    if (count <= m_count)
    {
        while (m_count > count)
        {
            --m_count;
            ReleaseValue(m_cells[m_count].type, m_cells[m_count].value);
        }
        return true;
    }
    if (!Reserve(count))
        return false;
    // New cells are zeroed because a later release reads their type and value.
    for (int32_t i = m_count; i < count; ++i)
        m_cells[i] = CVirtualMachineCell{0, {}};
    m_count = count;
    return true;
}

void CVirtualMachineStack::ReleaseValue(int32_t type, CVirtualMachineCellValue& value)
{
    // Undoes what CopyValue set up: text is deleted, an engine structure goes to the implementer,
    // and an array gives up one reference.
    if (IsTextType(type))
    {
        delete value.s;
    }
    else if (IsEngineStructureType(type))
    {
        CVirtualMachineCmdImplementer* implementer = m_owner ? m_owner->GetCommandImplementer() : nullptr;
        if (implementer && value.p)
            implementer->DestroyEngineStructure(type - TypeEngineStructure0, value.p);
    }
    else if (IsArrayType(type))
    {
        CVirtualMachineArray::ReleaseStore(value.a);
    }
    // Clearing the caller's slot keeps a second release from freeing the same pointer.
    value = {};
}

bool CVirtualMachineStack::CopyValue(int32_t type, const CVirtualMachineCellValue& value, CVirtualMachineCellValue& out)
{
    out = {};
    if (IsTextType(type))
    {
        // Null text costs nothing and copies as a new empty string, so a successful text copy
        // always has a string.
        const uint32_t length = value.s ? value.s->Length() : 0;
        if (!ChargeText(length))
            return false;
        out.s = value.s ? new YDBase::YDString(*value.s) : new YDBase::YDString();
    }
    else if (IsEngineStructureType(type))
    {
        CVirtualMachineCmdImplementer* implementer = m_owner ? m_owner->GetCommandImplementer() : nullptr;
        if (implementer)
            out.p = implementer->CopyEngineStructure(type - TypeEngineStructure0, value.p);
    }
    else if (IsArrayType(type))
    {
        // Arrays are shared, not duplicated: a store through one copy is seen through the others.
        out.a = value.a;
        CVirtualMachineArray::AddReference(out.a);
    }
    else
    {
        out = value;
    }
    return true;
}

void CVirtualMachineStack::ReleaseCell(int32_t i)
{
    // The count is unchanged, so the slot stays on the stack as an empty cell.
    ReleaseValue(m_cells[i].type, m_cells[i].value);
    m_cells[i].type = 0;
}

void CVirtualMachineStack::AssignCell(int32_t i, int32_t type, CVirtualMachineCellValue value)
{
    // The old value is freed first, so the new one must not be the pointer this cell already owns.
    // The cell then owns it.
    ReleaseValue(m_cells[i].type, m_cells[i].value);
    m_cells[i].type = type;
    m_cells[i].value = value;
}

bool CVirtualMachineStack::PushOwned(int32_t type, CVirtualMachineCellValue value)
{
    if (!ChargeCells(1) || !Reserve(m_count + 1))
    {
        // Ownership passes in even on failure, so callers must not release the value after false.
        ReleaseValue(type, value);
        return false;
    }
    m_cells[m_count].type = type;
    m_cells[m_count].value = value;
    ++m_count;
    return true;
}

bool CVirtualMachineStack::PushInt(int32_t type, int32_t value)
{
    // Without an owner there is nothing to charge, so a stack with room skips both calls.
    if (m_count >= m_capacity || m_owner)
    {
        if (!ChargeCells(1) || !Reserve(m_count + 1))
            return false;
    }
    m_cells[m_count].type = type;
    m_cells[m_count].value.i = value;
    ++m_count;
    return true;
}

bool CVirtualMachineStack::PushCopy(int32_t type, const CVirtualMachineCellValue& value)
{
    CVirtualMachineCellValue copy;
    if (!CopyValue(type, value, copy))
        return false;
    return PushOwned(type, copy);
}

bool CVirtualMachineStack::PushCopyOf(int32_t i)
{
    // Copied first: the push may move the cells.
    const CVirtualMachineCell source = m_cells[i];
    return PushCopy(source.type, source.value);
}

bool CVirtualMachineStack::PopValue(CVirtualMachineValue& out)
{
    // Runs before the empty check, so a failed pop still leaves the caller's value cleared.
    out.Release();
    if (m_count <= 0)
        return false;
    // The cell is dropped without a release because its pointer now belongs to the caller's value.
    CVirtualMachineCell top = m_cells[--m_count];
    // The caller's value is a copy of its own, released by the stack's rules.
    out.m_stack = this;
    out.m_type = top.type;
    out.m_value = top.value;
    return true;
}

bool CVirtualMachineStack::CopyFrom(const CVirtualMachineStack& source, int32_t localBytes, int32_t globalBytes)
{
    ClearStack();
    // The globals end at the base: a base beyond the cells there are takes what the stack holds.
    const int64_t base = std::clamp<int64_t>(source.m_base, 0, source.m_count);
    int64_t n = localBytes / 4;
    int64_t g = globalBytes / 4;
    // Two zero sizes ask for everything: with base 5 and 12 cells, 5 globals and 7 locals.
    if (n == 0 && g == 0)
    {
        g = base;
        n = static_cast<int64_t>(source.m_count) - base;
    }
    g = std::clamp<int64_t>(g, 0, 65536);
    g = std::min<int64_t>(g, base);
    n = std::clamp<int64_t>(n, 0, 65536);
    // A local block larger than the stack takes the cells there are.
    n = std::min<int64_t>(n, source.m_count);
    if (n + g == 0)
        return true;
    // The 16 extra cells let the first pushes after the copy go without a reallocation.
    if (!ChargeCells(static_cast<uint64_t>(n + g)) || !Reserve(static_cast<int32_t>(n + g + 16)))
        return false;
    // The copied globals sit at the bottom, so the new base equals their number.
    m_base = static_cast<int32_t>(g);
    for (int64_t i = 0; i < g + n; ++i)
    {
        // Globals come from just below the source's base, locals from its top. With base 5, 12
        // cells, 12 local bytes and 8 global bytes, cells 3 and 4 are copied, then 9 to 11.
        const int64_t from = i < g ? base - g + i : source.m_count - n + (i - g);
        const CVirtualMachineCell& cell = source.m_cells[from];
        CVirtualMachineCellValue copy;
        if (!CopyValue(cell.type, cell.value, copy))
            return false;
        m_cells[m_count].type = cell.type;
        m_cells[m_count].value = copy;
        // Counting each cell only once it is complete lets ClearStack release a copy that stopped
        // halfway.
        ++m_count;
    }
    return true;
}

int32_t CVirtualMachineStack::StoreArrayElement(int32_t valueCell, int32_t arrayCell, uint32_t index)
{
    // Unusable operands return 1 with nothing stored; 0 is kept for an index beyond MaxIndex and
    // -1 for a refused charge.
    if (valueCell < 0 || arrayCell < 0 || valueCell >= m_count || arrayCell >= m_count || !m_owner)
        return 1;
    if (index > CVirtualMachineArray::MaxIndex)
        return 0;
    const CVirtualMachineCell value = m_cells[valueCell];
    const CVirtualMachineCell array = m_cells[arrayCell];
    if (!IsArrayType(array.type) || !array.value.a || array.value.a->elementType != value.type)
        return 1;
    std::vector<CVirtualMachineCellValue>& elements = array.value.a->elements;
    if (index >= elements.size())
    {
        const size_t grown = static_cast<size_t>(index) + 1;
        // Only the growth is charged: storing at index 7 in an array of 3 elements pays for 5.
        if (!ChargeCells(grown - elements.size()))
            return -1;
        elements.resize(grown, CVirtualMachineCellValue{});
    }
    CVirtualMachineCellValue copy;
    if (!CopyValue(value.type, value.value, copy))
        return -1;
    // The old element goes only after the copy has succeeded, so a refused text charge leaves it
    // in place.
    ReleaseValue(value.type, elements[index]);
    elements[index] = copy;
    return 1;
}

int32_t CVirtualMachineStack::LoadArrayElement(int32_t arrayCell, int32_t targetCell, uint32_t index)
{
    if (arrayCell < 0 || targetCell < 0 || arrayCell >= m_count || targetCell > m_count || !m_owner)
        return 1;
    // Taken by value because the push below may move the cells.
    const CVirtualMachineCell array = m_cells[arrayCell];
    const int32_t elementType = IsArrayType(array.type) ? CVirtualMachineArray::ElementType(array.type) : 0;
    if (elementType == 0)
        return 1;
    // A target equal to the count means a new cell on top.
    if (targetCell == m_count && !PushInt(0, 0))
        return -1;
    // Typed and emptied before the index check, so an index out of range still leaves a cell of
    // the element type.
    AssignCell(targetCell, elementType, {});
    if (index > CVirtualMachineArray::MaxIndex)
        return 0;
    CVirtualMachineCellValue& target = m_cells[targetCell].value;
    // An object element that was never stored reads as -1; other types keep the cleared value, and
    // text gets an empty string below.
    if (elementType == TypeObject)
        target.i = -1;
    const CVirtualMachineArrayStore* store = array.value.a;
    if (store && index < store->elements.size())
    {
        CVirtualMachineCellValue copy;
        if (!CopyValue(elementType, store->elements[index], copy))
            return -1;
        // Written directly, since the target was emptied above and holds nothing to release.
        m_cells[targetCell].value = copy;
    }
    else if (IsTextType(elementType))
    {
        if (!ChargeText(0))
            return -1;
        m_cells[targetCell].value.s = new YDBase::YDString();
    }
    return 1;
}
