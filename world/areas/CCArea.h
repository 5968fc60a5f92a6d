#pragma once
// CCArea: an area of the running module, as far as the module's area lists drive it. It is an
// object of the registry (type 4) under the id its list asks for (-1: a new one), loads when its
// area resource "<name>.are" exists, and keeps its resource name and tag: the file's "Tag" when
// the resource reads as an area file, else the resource name. Rooms, objects and streaming come
// with the area layer's own work.

#include "base/text/YDString.h"
#include "client/module/ModuleServices.h"
#include "world/core/CGameObject.h"

class CCArea final : public CGameObject, public Client::IModuleArea
{
public:
    CCArea(const YDBase::YDString& resourceName, ObjectId id);
    ~CCArea() override;

    CCArea* AsArea() override { return this; }

    // --- Client::IModuleArea ---
    bool Load() override;
    ObjectId GetAreaId() const override { return GetId(); }
    YDBase::YDString GetTag() const override { return m_tag; }
    YDBase::YDString GetResourceName() const override { return m_resourceName; }

    bool IsLoaded() const { return m_loaded; }

private:
    YDBase::YDString m_resourceName;
    YDBase::YDString m_tag;
    bool m_loaded = false;
};
