/*
 * Gives the root object its default behaviour: it saves a lone id, loads without reading anything
 * and finds its type name by trying the casts in turn. The id is kept in the attribute, and saving
 * reads it back from there. DeclareGffFields and SaveToGff must agree on the field and its type,
 * or the id is not written.
 */
#include "world/core/CGameObject.h"

#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"

CGameObject::CGameObject(GameObjectType type, ObjectId id) : m_id(0u), m_type(type)
{
    // Through the setter, so that the attribute starts from 0 like every other and a requested id
    // reads as a change.
    m_id.SetValue(id);
}

bool CGameObject::IsOfTypeMask(uint32_t mask) const
{
    // Creature is 6, so the shift is 5 and the mask needs 0x20. None wraps at 0 - 1 and tests bit
    // 31.
    const uint32_t shift = (static_cast<uint32_t>(m_type) - 1u) & 31u;
    return ((mask >> shift) & 1u) != 0;
}

void CGameObject::SetObjectId(ObjectId) {}

void CGameObject::SaveToGff(GFF4Struct& data)
{
    data.SetInt32Field(ObjectIdField, static_cast<int32_t>(GetId()));
}

bool CGameObject::LoadTransformFromGff(const GFF4Struct&, uint32_t)
{
    return true;
}

bool CGameObject::LoadFromGffStruct(const CResGFF&, CResStruct, uint32_t)
{
    return true;
}

void CGameObject::GetTypeName(YDBase::YDString& out)
{
    const char16_t* name = u"CGameObject";
    // Stores, sound objects and map objects have no branch of their own: such an object is named
    // by a broader cast it answers, else CGameObject.
    if (AsModule())
        name = u"CModule";
    else if (AsArea())
        name = u"CArea";
    else if (AsCreature())
        name = u"CCreature";
    else if (AsItem())
        name = u"CItem";
    else if (AsTrigger())
        name = u"CTrigger";
    else if (AsWayPoint())
        name = u"CWaypoint";
    else if (AsProjectile())
        name = u"CProjectile";
    else if (AsPlaceable())
        name = u"CPlaceable";
    else if (AsAreaOfEffectObject())
        name = u"CAreaOfEffectObject";
    else if (AsVisualEffect())
        name = u"CCVisualEffect";
    else if (AsCCObject())
        name = u"CCObject";
    out = name;
}

void CGameObject::DeclareGffFields(GFF4StructDefinition& definition)
{
    definition.AddField(ObjectIdField, GFF4::Int32);
}
