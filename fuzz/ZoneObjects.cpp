// Loads the zones and ambient objects of an area from outside data: the first byte picks the object
// (trigger kinds 0-5, a sound object, a waypoint, an area of effect), the rest is its template or
// instance struct (GFF V3.2) or a save struct (GFF V4.0). What was loaded is saved into a document
// that declares the object's struct and read back into a second object of the same kind.
#include "base/objects/CGameObjectArray.h"
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/areas/CCArea.h"
#include "world/items/CCAreaOfEffectObject.h"
#include "world/items/CCSoundObject.h"
#include "world/items/CCTrigger.h"
#include "world/items/CCWayPoint.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
constexpr uint8_t SoundChoice = 6;
constexpr uint8_t WayPointChoice = 7;
constexpr uint8_t AreaOfEffectChoice = 8;

void SetupZoneFuzz()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    CGameObjectArray::Create();
}

std::unique_ptr<CCObject> MakeZoneObject(uint8_t choice)
{
    if (choice == SoundChoice)
        return std::make_unique<CCSoundObject>(InvalidObjectId);
    if (choice == WayPointChoice)
        return std::make_unique<CCWayPoint>(InvalidObjectId);
    if (choice == AreaOfEffectChoice)
        return std::make_unique<CCAreaOfEffectObject>(InvalidObjectId);
    return CCArea::CreateTrigger(choice);
}

// Each object's root struct; -1 when it cannot be declared.
int32_t DeclareZoneRoot(CCObject& object, GFF4Document& document)
{
    if (CCTrigger* trigger = object.AsTrigger())
    {
        const int32_t index = trigger->GetSaveStructIndex(document);
        if (index < 0)
            return -1;
        GFF4StructDefinition root(YDBase::FourCC("ROOT"));
        root.AddField(1, GFF4::StructFlag | static_cast<uint32_t>(index));
        return document.SetRootStructDefinition(root);
    }
    GFF4StructDefinition root(YDBase::FourCC("ROOT"));
    if (object.AsSoundObject())
        CCSoundObject::DeclareSaveFields(root, document);
    else if (object.AsWayPoint())
        CCWayPoint::DeclareSaveFields(root, document);
    else
        CCAreaOfEffectObject::DeclareSaveFields(root, document);
    return document.SetRootStructDefinition(root);
}

GFF4Struct ZoneData(CCObject& object, const GFF4Document& document)
{
    return object.AsTrigger() ? document.GetRootStruct().GetStruct(1) : document.GetRootStruct();
}

void LoadZoneSave(CCObject& object, const GFF4Struct& data)
{
    if (CCWayPoint* waypoint = object.AsWayPoint())
        waypoint->LoadInstance(nullptr, nullptr, &data);
    else
        object.LoadFromSaveGff(data);
}

void SaveAndReloadZone(CCObject& object, uint8_t choice)
{
    GFF4Document document;
    if (DeclareZoneRoot(object, document) < 0 || !document.ApplySchema())
        std::abort();
    GFF4Struct data = ZoneData(object, document);
    object.SaveToGff(data);
    std::unique_ptr<CCObject> copy = MakeZoneObject(choice);
    LoadZoneSave(*copy, ZoneData(object, document));
    if (CCTrigger* trigger = object.AsTrigger())
    {
        // The outline comes back whole.
        if (copy->AsTrigger()->GetVertices().size() != trigger->GetVertices().size())
            std::abort();
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetupZoneFuzz();
    if (size < 1)
        return 0;
    const uint8_t choice = data[0] % 9;
    ++data;
    --size;
    std::unique_ptr<CCObject> object = MakeZoneObject(choice);
    if (size >= 8 && std::memcmp(data, "GFF V4.0", 8) == 0)
    {
        GFF4Document document;
        if (!document.Load(data, size))
            return 0;
        LoadZoneSave(*object, document.GetRootStruct());
    }
    else
    {
        CResGFF gff(data, size, nullptr);
        CResStruct top;
        if (!gff.IsLoaded() || !gff.GetTopLevelStruct(&top))
            return 0;
        if (CCWayPoint* waypoint = object->AsWayPoint())
            waypoint->LoadInstance(&gff, &top, nullptr);
        else if (CCAreaOfEffectObject* zone = object->AsAreaOfEffectObject())
            zone->LoadFromGff(&gff, &top, nullptr);
        else
            object->LoadFromGffStruct(gff, top, 2);
    }
    SaveAndReloadZone(*object, choice);
    return 0;
}
