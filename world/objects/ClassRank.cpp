/*
 * Registers both attributes by name, then stores the class id and rank.
 */
#include "world/objects/ClassRank.h"

ClassRank::ClassRank(uint32_t classId, uint32_t rank)
{
    DeclareAttribute(u"ClassID", m_classId);
    DeclareAttribute(u"Rank", m_rank);
    m_classId.SetValue(classId);
    m_rank.SetValue(rank);
}

ClassRank::~ClassRank() = default;
