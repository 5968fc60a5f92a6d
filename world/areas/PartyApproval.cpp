/*
 * Constructors here register each field under an attribute name and then store the starting
 * values, so both kinds of entry are complete once constructed; Adjust is the one method that
 * computes a new value.
 */
#include "world/areas/PartyApproval.h"

#include <algorithm>

PartyMemberApproval::PartyMemberApproval(ObjectId creature)
{
    DeclareAttribute(u"ObjectID", m_objectId);
    DeclareAttribute(u"Approval", m_value);
    DeclareAttribute(u"Desc", m_description);
    m_objectId.SetValue(static_cast<uint32_t>(creature));
}

PartyMemberApproval::~PartyMemberApproval() = default;

void PartyMemberApproval::Adjust(int64_t delta)
{
    // The clamp comes before the narrowing cast, so the cast gets a value that fits. With 90
    // stored, a delta of 25 sums to 115 and stores 100.
    const int64_t sum = static_cast<int64_t>(m_value.Value()) + delta;
    m_value.SetValue(static_cast<int32_t>(std::clamp<int64_t>(sum, Lowest, Highest)));
}

PartyPickerEntry::PartyPickerEntry(ObjectId creature, const YDBase::YDString& tag, int32_t state, const TlkString& name,
                                   SmartData::SmartObject* object)
{
    DeclareAttribute(u"ObjectID", m_objectId);
    DeclareAttribute(u"Tag", m_tag);
    DeclareAttribute(u"State", m_state);
    DeclareAttribute(u"Name", m_name);
    DeclareAttribute(u"Creature", m_object);
    m_objectId.SetValue(static_cast<uint32_t>(creature));
    m_tag.SetValue(tag);
    m_state.SetValue(state);
    m_name.SetValue(name);
    m_object.SetValue(object);
}

PartyPickerEntry::~PartyPickerEntry() = default;
