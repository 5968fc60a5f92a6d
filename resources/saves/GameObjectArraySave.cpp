// The object registry's part of a save game: the last id issued by each range, so that the ids
// handed out after a load never collide with the ids of the objects the save brings back. It lives
// here rather than beside the registry because it speaks the GFF V4.0 document, which the base
// library must not depend on.
#include "base/objects/CGameObjectArray.h"

#include "base/log/Log.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"

namespace
{
constexpr uint32_t RangeStructType = YDBase::FourCC("WDBE");
constexpr uint32_t RangeListLabel = 16500;
constexpr uint32_t RangeNumberLabel = 16501;
constexpr uint32_t LastIssuedLabel = 16502;

// The order in which the ranges stand in the saved list. Saves have always held range 1 first;
// loading goes by the range number in each element, not by position.
constexpr int SavedRangeOrder[CGameObjectArray::RangeCount] = {1, 0, 2};
}

int32_t CGameObjectArray::DeclareRangeStruct(GFF4Document& document)
{
    GFF4StructDefinition definition(RangeStructType);
    definition.AddField(RangeNumberLabel, GFF4::UInt32);
    definition.AddField(LastIssuedLabel, GFF4::UInt32);
    return document.AddStructDefinition(definition);
}

bool CGameObjectArray::DeclareRangeList(GFF4StructDefinition& owner, int32_t rangeStructIndex)
{
    if (rangeStructIndex < 0 || static_cast<uint32_t>(rangeStructIndex) > GFF4::TypeMask)
    {
        QM_LOG(WorldDatabase, u"Object id ranges: no list declared for the struct index %d", rangeStructIndex);
        return false;
    }
    owner.AddField(RangeListLabel, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(rangeStructIndex));
    return true;
}

bool CGameObjectArray::SaveRanges(GFF4Struct& data) const
{
    GFF4List list = data.GetList(RangeListLabel);
    if (list.IsEmpty())
    {
        QM_LOG(WorldDatabase, u"Object id ranges not saved: the save struct has no list %d", RangeListLabel);
        return false;
    }
    if (!list.Resize(RangeCount))
    {
        QM_LOG(WorldDatabase, u"Object id ranges not saved: the list could not be sized");
        return false;
    }
    bool complete = true;
    for (uint32_t i = 0; i < RangeCount; ++i)
    {
        const int range = SavedRangeOrder[i];
        ObjectId lastIssued = 0;
        bool wrapped = false;
        // A registry between Reset without new ranges and its end has none to save.
        const bool exists = GetRangeState(range, lastIssued, wrapped);
        GFF4Struct element = list.GetStructElement(i);
        const bool written = exists && element.SetUInt32Field(RangeNumberLabel, static_cast<uint32_t>(range)) &&
                             element.SetUInt32Field(LastIssuedLabel, lastIssued);
        if (!written)
        {
            QM_LOG(WorldDatabase, u"Object id range %d not saved", range);
            complete = false;
        }
    }
    return complete;
}

bool CGameObjectArray::LoadRanges(const GFF4Struct& data)
{
    const GFF4List list = data.GetList(RangeListLabel);
    if (list.IsEmpty())
    {
        QM_LOG(WorldDatabase, u"Object id ranges not loaded: the save struct has no list %d", RangeListLabel);
        return false;
    }
    bool complete = true;
    const uint32_t count = list.GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const GFF4Struct element = list.GetStructElement(i);
        const uint32_t range = element.GetUInt32Field(RangeNumberLabel, InvalidObjectId);
        ObjectId current = 0;
        bool wrapped = false;
        if (range >= RangeCount || !GetRangeState(static_cast<int>(range), current, wrapped))
        {
            QM_LOG(WorldDatabase, u"Object id ranges: element %d names no range (%d); skipped", i, range);
            complete = false;
            continue;
        }
        const ObjectId saved = element.GetUInt32Field(LastIssuedLabel, current);
        // A counter outside its range would hand out ids of another range, or the invalid id. A
        // missing counter reads as the current one and changes nothing.
        if (saved != current && !SetRangeLastIssued(static_cast<int>(range), saved))
        {
            QM_LOG(WorldDatabase, u"Object id range %d: saved counter %u lies outside the range; kept %u", range,
                   saved, current);
            complete = false;
        }
    }
    return complete;
}
