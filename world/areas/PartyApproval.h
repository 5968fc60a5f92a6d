#pragma once
// The party's two small interface objects. PartyMemberApproval is one companion's regard for the
// player (-100 to 100, with the text shown beside it), listed in the party's "Approval";
// PartyPickerEntry is one row of the party picker, where the player chooses who travels in the
// party, listed in the party's "PartyPickerList". The party's lists own them.
//
// Update thread only.

#include "base/objects/ObjectId.h"
#include "messages/smartdata/AttributeTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class PartyMemberApproval final : public SmartData::SmartObject
{
public:
    static constexpr int32_t Highest = 100;
    static constexpr int32_t Lowest = -100;

    explicit PartyMemberApproval(ObjectId creature);
    ~PartyMemberApproval() override;

    ObjectId GetCreature() const { return static_cast<ObjectId>(m_objectId.Value()); }
    int32_t GetValue() const { return m_value.Value(); }
    // The value moves by `delta` and stays within [-100, 100]; summed in 64 bits so that a delta
    // a script passes near the integer limits clamps rather than wrapping to the other end.
    void Adjust(int64_t delta);
    const TlkString& GetDescription() const { return m_description.Value(); }
    void SetDescription(const TlkString& text) { m_description.SetValue(text); }

private:
    SmartData::UIntAttribute m_objectId{0u};
    SmartData::IntAttribute m_value{0};
    SmartData::TlkStringAttribute m_description;
};

class PartyPickerEntry final : public SmartData::SmartObject
{
public:
    // A row whose companion has not been recruited names no creature.
    PartyPickerEntry(ObjectId creature, const YDBase::YDString& tag, int32_t state, const TlkString& name,
                     SmartData::SmartObject* object);
    ~PartyPickerEntry() override;

    ObjectId GetCreature() const { return static_cast<ObjectId>(m_objectId.Value()); }
    const YDBase::YDString& GetTag() const { return m_tag.Value(); }
    int32_t GetState() const { return m_state.Value(); }
    // The picker screen moves a row between 1 (in the party) and 2 (available).
    void SetState(int32_t state) { m_state.SetValue(state); }
    const TlkString& GetName() const { return m_name.Value(); }
    SmartData::SmartObject* GetObject() const { return m_object.Value(); }

private:
    SmartData::UIntAttribute m_objectId{0u};
    SmartData::StringAttribute m_tag;
    SmartData::IntAttribute m_state{0};
    SmartData::TlkStringAttribute m_name;
    // The creature itself, so that the interface reads its attributes through the row.
    SmartData::SmartObjectAttribute m_object{nullptr};
};

// The interface's list of objects a party list owns, in the list's order; its observers hear of
// it even when the list is unchanged.
template <class Entry>
void PublishPartyEntries(const std::vector<std::unique_ptr<Entry>>& entries, SmartData::SmartObjectArrayAttribute& list)
{
    YDBase::YDDynArray<SmartData::SmartObject*> objects;
    objects.Reserve(static_cast<int32_t>(entries.size()));
    for (const std::unique_ptr<Entry>& entry : entries)
        objects.Add(entry.get());
    list.MutableValue() = std::move(objects);
    list.NotifyChanged();
}
