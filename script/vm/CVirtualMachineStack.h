#pragma once
// CVirtualMachineStack: the typed value stack of a virtual machine, and CVirtualMachineValue, one
// value taken off it. Every cell has a type code and a 32-bit value; strings, engine structures
// and array stores are owned by their cell and released with it. The stack grows 256 cells at a
// time up to the machine's ceiling and never shrinks while a run lasts.
//
// A stack with an owner charges every cell and every character of text it creates to the owner's
// run, so that no script, however broken, can make a run take more than a bounded amount of
// memory; past the ceiling a push fails.

#include "script/vm/CVirtualMachineArray.h"

#include <cstdint>

namespace YDBase
{
class YDString;
}
class CVirtualMachine;
class CVirtualMachineStack;

struct CVirtualMachineCell
{
    int32_t type;
    CVirtualMachineCellValue value;
};

class CVirtualMachineValue
{
public:
    CVirtualMachineValue() = default;
    ~CVirtualMachineValue() { Release(); }
    CVirtualMachineValue(const CVirtualMachineValue&) = delete;
    CVirtualMachineValue& operator=(const CVirtualMachineValue&) = delete;

    int32_t GetType() const { return m_type; }
    const CVirtualMachineCellValue& GetValue() const { return m_value; }
    // Releases the value by its type; the value becomes empty.
    void Release();

private:
    friend class CVirtualMachineStack;
    int32_t m_type = 0;
    CVirtualMachineCellValue m_value{};
    CVirtualMachineStack* m_stack = nullptr;
};

class CVirtualMachineStack
{
public:
    static constexpr int32_t GrowthStep = 256;
    // Cells of a stack that has no owner to set its ceiling.
    static constexpr int32_t DefaultCellLimit = 65536;

    explicit CVirtualMachineStack(CVirtualMachine* owner = nullptr);
    ~CVirtualMachineStack();
    CVirtualMachineStack(const CVirtualMachineStack&) = delete;
    CVirtualMachineStack& operator=(const CVirtualMachineStack&) = delete;

    void SetOwner(CVirtualMachine* owner) { m_owner = owner; }
    CVirtualMachine* GetOwner() const { return m_owner; }

    int32_t GetCount() const { return m_count; }
    int32_t GetCapacity() const { return m_capacity; }
    int32_t GetBasePosition() const { return m_base; }
    void SetBasePosition(int32_t base) { m_base = base; }
    // The type of cell i, 0 outside the stack.
    int32_t GetCellType(int32_t i) const { return i >= 0 && i < m_count ? m_cells[i].type : 0; }
    const CVirtualMachineCell& GetCell(int32_t i) const { return m_cells[i]; }
    CVirtualMachineCell& GetCell(int32_t i) { return m_cells[i]; }

    // Releases every cell and frees the cells.
    void ClearStack();
    // A smaller count releases the cells above it; a larger one adds empty cells (type 0). False
    // when the cells cannot be had.
    bool SetCount(int32_t count);

    // Deep copy of the source's global block (just below its base position) and local block (its
    // top cells); both 0 takes the whole stack. Sizes are in bytes, 4 per cell.
    bool CopyFrom(const CVirtualMachineStack& source, int32_t localBytes, int32_t globalBytes);

    // Array element access behind the array instructions; 0 for an index above 1024, else 1.
    int32_t StoreArrayElement(int32_t valueCell, int32_t arrayCell, uint32_t index);
    int32_t LoadArrayElement(int32_t arrayCell, int32_t targetCell, uint32_t index);

    // --- Cell primitives of the interpreter and the machine's stack operations ---
    // The smallest ones are always inlined: the interpreter's loop is too large for the compiler
    // to inline them of its own accord, and a call per push or pop would cost more than the push.
    // Pushes a cell whose value is taken over as it is (owned values pass to the stack).
    bool PushOwned(int32_t type, CVirtualMachineCellValue value);
    bool PushInt(int32_t type, int32_t value);
    // A push into room the stack already has, charging nothing (the caller charged the cell);
    // false, with nothing pushed, when there is no room.
    [[gnu::always_inline]] bool PushIntoRoom(int32_t type, CVirtualMachineCellValue value)
    {
        if (m_count >= m_capacity)
            return false;
        m_cells[m_count].type = type;
        m_cells[m_count].value = value;
        ++m_count;
        return true;
    }
    // Pushes a deep copy of cell i.
    bool PushCopyOf(int32_t i);
    // Pushes a deep copy of a value.
    bool PushCopy(int32_t type, const CVirtualMachineCellValue& value);
    // Deep copy of a value by its type; false (and `out` empty) when it cannot be had.
    bool CopyValue(int32_t type, const CVirtualMachineCellValue& value, CVirtualMachineCellValue& out);
    // Releases a value by its type.
    void ReleaseValue(int32_t type, CVirtualMachineCellValue& value);
    // Releases cell i and leaves it empty (type 0).
    void ReleaseCell(int32_t i);
    // Gives a cell a new value, releasing the old one.
    void AssignCell(int32_t i, int32_t type, CVirtualMachineCellValue value);
    // Takes the top cell off without releasing its value (which passes to the caller).
    CVirtualMachineCell TakeTop() { return m_cells[--m_count]; }
    // Pops the top cell when it has the type.
    [[gnu::always_inline]] bool PopInt(int32_t type, int32_t& out)
    {
        if (m_count <= 0 || m_cells[m_count - 1].type != type)
            return false;
        out = m_cells[--m_count].value.i;
        return true;
    }
    [[gnu::always_inline]] bool PopFloat(float& out)
    {
        if (m_count <= 0 || m_cells[m_count - 1].type != 4)
            return false;
        out = m_cells[--m_count].value.f;
        return true;
    }
    // Pops the top cell as a value for the caller (deep copy).
    bool PopValue(CVirtualMachineValue& out);

    // Charges text created by the stack's users (a concatenation); false past the ceiling.
    bool ChargeText(uint64_t characters);

private:
    // The interpreter keeps the count in a register while it runs the instructions that only
    // touch cells holding their value in place, and stores it back before anything else.
    friend class CVirtualMachine;

    bool Reserve(int32_t cells);
    bool ChargeCells(uint64_t cells);
    int32_t CellLimit() const;

    int32_t m_count = 0;
    int32_t m_base = 0;
    int32_t m_capacity = 0;
    CVirtualMachineCell* m_cells = nullptr;
    CVirtualMachine* m_owner = nullptr;
};
