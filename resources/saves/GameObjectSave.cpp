// The game object's part of a save: its id. It lives here rather than beside the class because it
// speaks the GFF V4.0 document, which the base library must not depend on.
#include "base/objects/CGameObject.h"

#include "base/log/Log.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"

namespace
{
constexpr uint32_t ObjectIdLabel = 23;
}

void CGameObject::DeclareSaveFields(GFF4StructDefinition& definition)
{
    definition.AddField(ObjectIdLabel, GFF4::UInt32);
}

bool CGameObject::SaveToGff(GFF4Struct& data) const
{
    if (data.SetUInt32Field(ObjectIdLabel, m_id))
        return true;
    QM_LOG(Error, u"%s %u: the save struct has no object id field", GetTypeName(), m_id);
    return false;
}
