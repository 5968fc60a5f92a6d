#pragma once
// CVirtualMachineArray: the value of an array cell. The elements live in one store shared by
// every copy of the value and counted, so pushing, popping and copying an array never copies its
// elements, and a store into an element through any copy is seen through all of them. The last
// release frees the element strings and releases engine structures through the machine's command
// implementer.

#include <cstdint>
#include <vector>

namespace YDBase
{
class YDString;
}
class CVirtualMachine;

// The 32-bit value of a cell or an array element; strings, engine structures and array stores
// are owned by whoever holds the value, as its type says.
// A pointer is the first member so that `{}` clears all eight bytes: value-initialising a union
// sets only its first member, and a cleared int would leave half of a later pointer undefined.
union CVirtualMachineCellValue
{
    void* p;
    int32_t i;
    float f;
    YDBase::YDString* s;
    struct CVirtualMachineArrayStore* a;
};

struct CVirtualMachineArrayStore
{
    int32_t references = 1;
    int32_t elementType = 0;
    CVirtualMachine* owner = nullptr;
    std::vector<CVirtualMachineCellValue> elements;
};

class CVirtualMachineArray
{
public:
    // Highest element index that a script can store or load.
    static constexpr uint32_t MaxIndex = 1024;

    CVirtualMachineArray() = default;
    CVirtualMachineArray(const CVirtualMachineArray& other);
    CVirtualMachineArray(CVirtualMachineArray&& other) noexcept;
    CVirtualMachineArray& operator=(const CVirtualMachineArray& other);
    CVirtualMachineArray& operator=(CVirtualMachineArray&& other) noexcept;
    ~CVirtualMachineArray() { Reset(); }

    // A new empty array of the type (64 to 89; types without element storage get no store).
    // False for a type that is no array type.
    bool MakeEmpty(int32_t arrayType, CVirtualMachine* owner);
    // Shares the store of a cell's value (adding a reference).
    void Share(int32_t arrayType, CVirtualMachineArrayStore* store);
    void Reset();

    bool IsNull() const { return m_type == 0; }
    int32_t GetType() const { return m_type; }
    CVirtualMachineArrayStore* GetStore() const { return m_store; }
    int32_t GetSize() const { return m_store ? static_cast<int32_t>(m_store->elements.size()) : 0; }

    // Element reads for command handlers: false when the index is beyond the array or the array
    // holds another element type.
    bool GetInteger(int32_t index, int32_t& out) const;
    bool GetFloat(int32_t index, float& out) const;
    bool GetObject(int32_t index, int32_t& out) const;
    bool GetString(int32_t index, YDBase::YDString& out) const;

    // The element type of an array type: 3, 4, 5, 6, 96 or 16 + k; 0 for a type without storage.
    static int32_t ElementType(int32_t arrayType);
    static CVirtualMachineArrayStore* NewStore(int32_t arrayType, CVirtualMachine* owner);
    static void AddReference(CVirtualMachineArrayStore* store)
    {
        if (store)
            ++store->references;
    }
    // Drops one reference; the last one frees the elements and the store.
    static void ReleaseStore(CVirtualMachineArrayStore* store);

private:
    bool Element(int32_t index, int32_t type, CVirtualMachineCellValue& out) const;

    int32_t m_type = 0;
    CVirtualMachineArrayStore* m_store = nullptr;
};
