#pragma once
// SmartData::Attribute: the attribute class template over a value type, a member lookup policy
// (MemberLookup.h), a storage policy and a notification policy (AttributePolicies.h).
//
// SetValue stores a value and notifies the observers only when it differs from the stored one, so
// owners may set their attributes every frame. Observers run inside SetValue, each receiving an
// AttributeChangedMessage with this attribute as its source. FromString parses into a copy of the
// value and passes it to SetValue; text that does not parse changes nothing.
//
// A copy takes the value and none of the observers; assignment copies the value only, and each
// attribute keeps its own observers.

#include "messages/smartdata/AttributePolicies.h"
#include "messages/smartdata/AttributeText.h"
#include "messages/smartdata/IAttribute.h"
#include "messages/smartdata/MemberLookup.h"

namespace SmartData
{
template <class T, template <class> class Lookup, template <class> class Storage,
          class Notification = ObserverNotification>
class Attribute : public IAttribute, public Lookup<T>, public Storage<T>, public Notification
{
    using LookupPolicy = Lookup<T>;
    using StoragePolicy = Storage<T>;

public:
    using ValueType = T;

    Attribute() = default;
    // A member template, so that an explicit instantiation over another storage does not
    // instantiate it (some compilers instantiate constrained non-template members there).
    template <class S = StoragePolicy>
        requires std::is_same_v<S, InternalStorage<T>>
    explicit Attribute(const T& value)
        : StoragePolicy(value)
    {
    }
    Attribute(const Attribute& other) : IAttribute(other), LookupPolicy(other), StoragePolicy(other), Notification()
    {
    }
    Attribute& operator=(const Attribute& other)
    {
        if (this != &other)
            StoragePolicy::operator=(other);
        return *this;
    }
    ~Attribute() override = default;

    // Stores the value and notifies when it differs from the stored one.
    virtual void SetValue(const T& value)
    {
        if (!Differs(this->Value(), value))
            return;
        this->Store(value);
        // Most attributes have no observer: spare them the call.
        if (this->GetObserverCount() != 0)
            NotifyChanged();
    }

    // --- IAttribute ----------------------------------------------------------------------------

    IAttribute* GetMember(uint32_t id) override { return LookupPolicy::LookupMember(*this, id); }
    bool HasMember(uint32_t id) override { return LookupPolicy::LookupHas(*this, id); }
    void AddMember(uint32_t id, IAttribute* attribute) override
    {
        LookupPolicy::LookupAdd(*this, id, attribute);
        NotifyChanged();
    }
    void RemoveMember(uint32_t id) override
    {
        LookupPolicy::LookupRemove(*this, id);
        NotifyChanged();
    }
    void RegisterMemberName(const YDBase::YDString& name, uint32_t id) override
    {
        LookupPolicy::LookupRegisterName(*this, name, id);
    }
    uint32_t MemberIdFromName(const YDBase::YDString& text) override
    {
        return LookupPolicy::LookupIdFromName(*this, text);
    }
    YDBase::YDString GetMemberName(uint32_t id) override { return LookupPolicy::LookupName(*this, id); }
    bool IsNamedLookup() override { return LookupPolicy::IsNamed; }
    IAttribute* GetTokenMember(uint32_t crc, const char16_t* text, uint32_t length) override
    {
        return LookupPolicy::LookupTokenMember(*this, crc, text, length);
    }

    void NotifyChanged() override
    {
        if (this->GetObserverCount() == 0)
            return;
        const AttributeChangedMessage message(this);
        this->Notify(message);
    }

    void FromString(const YDBase::YDString& text) override
    {
        T value(this->Value());
        if (ReadText(text, value))
            SetValue(value);
    }
    YDBase::YDString& ToString(YDBase::YDString& out) override
    {
        WriteText(this->Value(), out);
        return out;
    }
    YDBase::YDString ToString() override
    {
        YDBase::YDString text;
        WriteText(this->Value(), text);
        return text;
    }
    float AsFloat() override { return ValueAsFloat(this->Value()); }
    const void* TypeId() override { return &s_typeMarker; }
    bool CopyFrom(IAttribute& other) override
    {
        if (other.TypeId() != TypeId())
            return false;
        SetValue(static_cast<Attribute&>(other).Value());
        return true;
    }
    int32_t MemberCount() override { return LookupPolicy::LookupCount(*this); }
    MemberIteratorImpl* CreateMemberIterator() override { return LookupPolicy::LookupIterator(*this); }
    Messages::IObservable* GetObservable() override { return this; }
    SmartObject* AsSmartObject() override { return LookupPolicy::LookupObject(*this); }
    void Refresh() override {}

    static const void* StaticTypeId() { return &s_typeMarker; }

private:
    // Its address is the class's identity.
    static inline char s_typeMarker = 0;
};
}
