#include "world/areas/CCArea.h"

#include "base/log/Log.h"
#include "resources/gff32/CResGFF.h"
#include "resources/manager/ResourceManager.h"
#include "resources/types/ResourceTypes.h"
#include "world/core/ObjectRegistry.h"

namespace
{
constexpr int32_t kAreaResourceType = 2012;
}

CCArea::CCArea(const YDBase::YDString& resourceName, ObjectId id)
    : CGameObject(GameObjectType::Area, id), m_resourceName(YDResMan::LowerCaseName(resourceName)),
      m_tag(m_resourceName)
{
    SetId(ObjectRegistry::Register(id, this));
}

CCArea::~CCArea()
{
    CGameObject* self = nullptr;
    if (ObjectRegistry::Lookup(GetId(), self) == 0 && self == this)
        ObjectRegistry::UnregisterId(GetId());
}

bool CCArea::Load()
{
    const YDBase::YDString fileName = m_resourceName + u"." + YDResMan::GetExtension(kAreaResourceType);
    if (m_resourceName.IsEmpty() || !YDResMan::ResourceManager::Instance().ResourceExists(fileName))
    {
        QM_LOG(Error, u"Areas: no area resource \"%ls\"", fileName.c_str());
        return false;
    }
    const CResGFF file(kAreaResourceType, "ARE ", ResRef(m_resourceName));
    if (file.IsLoaded())
    {
        CResStruct top;
        file.GetTopLevelStruct(&top);
        bool found = false;
        const YDBase::YDString tag = file.ReadFieldString(top, "Tag", found);
        if (found && !tag.IsEmpty())
            m_tag = tag;
    }
    m_loaded = true;
    return true;
}
