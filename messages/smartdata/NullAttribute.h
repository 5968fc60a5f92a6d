#pragma once
// SmartData::NullAttribute: the one attribute that stands for "no such member". Every operation is
// inert, nothing can observe it, and its members are itself, so a path that has left the tree stays
// on it. Callers tell "not found" by comparing with its address (IsNull).

#include "base/text/YDString.h"
#include "messages/smartdata/IAttribute.h"

namespace SmartData
{
class NullAttribute final : public IAttribute
{
public:
    // Lives for the whole run; it is never destroyed, so attributes with static storage may still
    // hand it out while the process ends.
    // Inline: every step of a token path compares its result with this address.
    static NullAttribute& Get()
    {
        static NullAttribute* const instance = new NullAttribute();
        return *instance;
    }

    IAttribute* GetMember(uint32_t id) override;
    bool HasMember(uint32_t id) override;
    void AddMember(uint32_t id, IAttribute* attribute) override;
    void RemoveMember(uint32_t id) override;
    void RegisterMemberName(const YDBase::YDString& name, uint32_t id) override;
    uint32_t MemberIdFromName(const YDBase::YDString& text) override;
    YDBase::YDString GetMemberName(uint32_t id) override;
    bool IsNamedLookup() override;
    void NotifyChanged() override;
    void FromString(const YDBase::YDString& text) override;
    YDBase::YDString& ToString(YDBase::YDString& out) override;
    YDBase::YDString ToString() override;
    float AsFloat() override;
    const void* TypeId() override;
    bool CopyFrom(IAttribute& other) override;
    int32_t MemberCount() override;
    MemberIteratorImpl* CreateMemberIterator() override;
    Messages::IObservable* GetObservable() override;
    SmartObject* AsSmartObject() override;
    void Refresh() override;

private:
    NullAttribute() = default;

    // Shown in the text form; it stays empty.
    YDBase::YDString m_name;
};

inline bool IsNull(const IAttribute* attribute)
{
    return attribute == &NullAttribute::Get();
}

// Null or the NullAttribute: the path ends here.
inline bool IsMissing(const IAttribute* attribute)
{
    return !attribute || IsNull(attribute);
}

// The shared empty string that accessors hand out when they have no name to give.
const YDBase::YDString& EmptyName();
}
