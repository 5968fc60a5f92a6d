/*
 * Implements counted handles to script arrays: copies of a handle share one store, and the last
 * release frees it together with the elements it owns. A null handle has type 0 and no store. The
 * getters go through Element, which checks type and index before a value is read. A store
 * remembers the machine it was made for, because destroying engine structures needs that machine's
 * implementer.
 */
#include "script/vm/CVirtualMachineArray.h"

#include "base/text/YDString.h"
#include "script/vm/CVirtualMachine.h"
#include "script/vm/CVirtualMachineCmdImplementer.h"
#include "script/vm/ScriptCode.h"

#include <utility>

// Copies the handle, not the elements: a change made through one handle is seen through the other.
CVirtualMachineArray::CVirtualMachineArray(const CVirtualMachineArray& other)
    : m_type(other.m_type), m_store(other.m_store)
{
    AddReference(m_store);
}

// The reference moves along with the pointer, so the count stays the same and the source becomes a
// null handle.
CVirtualMachineArray::CVirtualMachineArray(CVirtualMachineArray&& other) noexcept
    : m_type(std::exchange(other.m_type, 0)), m_store(std::exchange(other.m_store, nullptr))
{
}

CVirtualMachineArray& CVirtualMachineArray::operator=(const CVirtualMachineArray& other)
{
    if (this != &other)
    {
        AddReference(other.m_store);
        Reset();
        m_type = other.m_type;
        m_store = other.m_store;
    }
    return *this;
}

CVirtualMachineArray& CVirtualMachineArray::operator=(CVirtualMachineArray&& other) noexcept
{
    // Without this test, moving a handle onto itself would release its store and leave it null.
    if (this != &other)
    {
        Reset();
        m_type = std::exchange(other.m_type, 0);
        m_store = std::exchange(other.m_store, nullptr);
    }
    return *this;
}

bool CVirtualMachineArray::MakeEmpty(int32_t arrayType, CVirtualMachine* owner)
{
    // The type is checked before Reset, so a refused call keeps the array the handle had.
    if (!ScriptCode::IsArrayType(arrayType))
        return false;
    Reset();
    m_type = arrayType;
    m_store = NewStore(arrayType, owner);
    return true;
}

void CVirtualMachineArray::Share(int32_t arrayType, CVirtualMachineArrayStore* store)
{
    // The reference is added before the old store is let go. If the handle already holds the only
    // reference to this same store, resetting first would free it.
    AddReference(store);
    Reset();
    m_type = arrayType;
    m_store = store;
}

void CVirtualMachineArray::Reset()
{
    ReleaseStore(m_store);
    m_store = nullptr;
    m_type = 0;
}

bool CVirtualMachineArray::Element(int32_t index, int32_t type, CVirtualMachineCellValue& out) const
{
    // For a store of 3 elements, indices 0 to 2 pass. The value handed out is the raw cell: a text
    // pointer in it still belongs to the store, so GetString copies the text.
    if (!m_store || m_store->elementType != type || index < 0 || index >= GetSize())
        return false;
    out = m_store->elements[static_cast<size_t>(index)];
    return true;
}

bool CVirtualMachineArray::GetInteger(int32_t index, int32_t& out) const
{
    CVirtualMachineCellValue v;
    if (!Element(index, ScriptCode::TypeInt, v))
        return false;
    out = v.i;
    return true;
}

bool CVirtualMachineArray::GetFloat(int32_t index, float& out) const
{
    CVirtualMachineCellValue v;
    if (!Element(index, ScriptCode::TypeFloat, v))
        return false;
    out = v.f;
    return true;
}

// Object ids use the same integer field as ints; only the element type tells them apart, so
// GetInteger fails on an array of objects.
bool CVirtualMachineArray::GetObject(int32_t index, int32_t& out) const
{
    CVirtualMachineCellValue v;
    if (!Element(index, ScriptCode::TypeObject, v))
        return false;
    out = v.i;
    return true;
}

// Accepts both text types. An element without a string succeeds with empty text.
bool CVirtualMachineArray::GetString(int32_t index, YDBase::YDString& out) const
{
    CVirtualMachineCellValue v;
    if (!Element(index, ScriptCode::TypeString, v) && !Element(index, ScriptCode::TypeResource, v))
        return false;
    if (v.s)
        out = *v.s;
    else
        out.clear();
    return true;
}

int32_t CVirtualMachineArray::ElementType(int32_t arrayType)
{
    switch (arrayType)
    {
    case ScriptCode::TypeArrayInt: return ScriptCode::TypeInt;
    case ScriptCode::TypeArrayFloat: return ScriptCode::TypeFloat;
    case ScriptCode::TypeArrayString: return ScriptCode::TypeString;
    case ScriptCode::TypeArrayObject: return ScriptCode::TypeObject;
    case ScriptCode::TypeArrayResource: return ScriptCode::TypeResource;
    default: break;
    }
    // Both ranges run in parallel, so the offset carries over: TypeArrayEngineStructure0 + 3 holds
    // elements of TypeEngineStructure0 + 3. A result of 0 means the type is not an array type, and
    // NewStore relies on that.
    if (arrayType >= ScriptCode::TypeArrayEngineStructure0 && arrayType <= ScriptCode::TypeArrayLast)
        return ScriptCode::TypeEngineStructure0 + (arrayType - ScriptCode::TypeArrayEngineStructure0);
    return 0;
}

// The first reference belongs to whoever receives the store, so MakeEmpty keeps the pointer
// without adding another. The result is null for a type that is not an array.
CVirtualMachineArrayStore* CVirtualMachineArray::NewStore(int32_t arrayType, CVirtualMachine* owner)
{
    const int32_t elementType = ElementType(arrayType);
    if (elementType == 0)
        return nullptr;
    auto* store = new CVirtualMachineArrayStore;
    store->elementType = elementType;
    store->owner = owner;
    return store;
}

void CVirtualMachineArray::ReleaseStore(CVirtualMachineArrayStore* store)
{
    // Going from 2 references to 1 ends here; only the step to 0 goes on to free the elements.
    if (!store || --store->references > 0)
        return;
    if (ScriptCode::IsTextType(store->elementType))
    {
        for (CVirtualMachineCellValue& v : store->elements)
            delete v.s;
    }
    else if (ScriptCode::IsEngineStructureType(store->elementType))
    {
        // The implementer is looked up when the store is freed, not when it is made, so the owning
        // machine must still exist at that moment.
        CVirtualMachineCmdImplementer* implementer = store->owner ? store->owner->GetCommandImplementer() : nullptr;
        const int32_t kind = store->elementType - ScriptCode::TypeEngineStructure0;
        if (implementer)
            for (CVirtualMachineCellValue& v : store->elements)
                if (v.p)
                    implementer->DestroyEngineStructure(kind, v.p);
    }
    delete store;
}
