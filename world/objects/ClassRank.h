#pragma once
// ClassRank: one class of a creature and its rank there. An entry exists only while the rank is
// not 0; the creature removes it when the rank drops to 0.
//
// Update thread only.

#include "messages/smartdata/AttributeTypes.h"

#include <cstdint>

class ClassRank final : public SmartData::SmartObject
{
public:
    ClassRank(uint32_t classId = 0, uint32_t rank = 0);
    ~ClassRank() override;

    uint32_t GetClassId() const { return m_classId.Value(); }
    uint32_t GetRank() const { return m_rank.Value(); }
    void SetRank(uint32_t rank) { m_rank.SetValue(rank); }

private:
    SmartData::UIntAttribute m_classId{0u};
    SmartData::UIntAttribute m_rank{0u};
};
