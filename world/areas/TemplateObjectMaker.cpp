/*
 * Builds one world object from a named template, choosing the class and the loading steps by
 * object type. Each case follows the same path: make the object, read the template, run its
 * closing step where it has one, and hand the object over. Until that last release a smart pointer
 * holds the object, so an early return destroys a half-made one.
 */
#include "world/areas/TemplateObjectMaker.h"

#include "base/log/Log.h"
#include "resources/resref/ResRef.h"
#include "world/items/CCItem.h"
#include "world/items/CCPlaceable.h"
#include "resources/gff32/CResGFF.h"
#include "world/items/CCSoundObject.h"
#include "world/items/CCTrigger.h"
#include "world/areas/CCArea.h"
#include "world/items/CCWayPoint.h"
#include "world/items/Store.h"
#include "world/objects/CCCreature.h"

#include <memory>
#include <vector>

// The caller owns the returned object and must be ready for null. A number that matches no listed
// type falls through to the default case, which logs it as given.
CCObject* MakeObjectFromTemplate(int32_t type, const YDBase::YDString& templateName)
{
    switch (static_cast<GameObjectType>(type))
    {
    case GameObjectType::Creature:
    {
        auto creature = std::make_unique<CCCreature>(InvalidObjectId);
        if (!creature->LoadTemplate(templateName, false, nullptr))
        {
            QM_LOG(Warning, u"Areas: no creature template \"%ls\"", templateName.c_str());
            return nullptr;
        }
        // Runs only after the template was read; a creature whose template failed has already been
        // dropped.
        creature->FinishLoading(0);
        return creature.release();
    }
    case GameObjectType::Item:
    {
        ResRef name;
        name.SetFromString(templateName);
        std::unique_ptr<CCItem> item = CCItem::CreateFromTemplate(name, YDBase::YDString());
        if (!item)
        {
            QM_LOG(Warning, u"Areas: no item template \"%ls\"", templateName.c_str());
            return nullptr;
        }
        // The tag is entered only once the item exists with its template read, so a failed
        // template leaves no entry in the module.
        item->EnterTagInModule();
        return item.release();
    }
    case GameObjectType::Placeable:
        // Releasing an empty pointer gives null, so a failed placeable needs no branch of its own.
        return CCPlaceable::CreateFromTemplate(templateName, YDBase::YDString()).release();
    case GameObjectType::Trigger:
    {
        // A template made trigger is a plain zone: the kinds come from an area's data, which names
        // them; a script asks for a "utt" only to lay an outline with its scripts.
        std::unique_ptr<CCTrigger> trigger = CCArea::CreateTrigger(CCTrigger::PlainKind);
        if (!trigger->LoadTemplate(templateName, false))
        {
            QM_LOG(Warning, u"Areas: no trigger template \"%ls\"", templateName.c_str());
            return nullptr;
        }
        trigger->EnterTagInModule();
        return trigger.release();
    }
    case GameObjectType::Store:
    {
        auto store = std::make_unique<Store>(InvalidObjectId);
        if (!store->LoadTemplate(templateName, false))
            return nullptr;
        store->EnterTagInModule();
        return store.release();
    }
    case GameObjectType::Waypoint:
    case GameObjectType::SoundObject:
    {
        // Waypoints ("utw") and sound objects ("uts") read their template as their instance.
        const bool waypoint = static_cast<GameObjectType>(type) == GameObjectType::Waypoint;
        ResRef name;
        name.SetFromString(templateName);
        // The resource number and the four-character label change together with the kind; a new
        // kind in this case needs its own pair.
        const CResGFF gff(waypoint ? 2058 : 2035, waypoint ? "UTW " : "UTS ", name);
        CResStruct top;
        // Two things can fail: the resource may not load, or it may have no top-level struct. Both
        // count as a missing template.
        if (!gff.IsLoaded() || !gff.GetTopLevelStruct(&top))
        {
            QM_LOG(Warning, u"Areas: no %ls template \"%ls\"", waypoint ? u"waypoint" : u"sound", templateName.c_str());
            return nullptr;
        }
        if (waypoint)
        {
            auto made = std::make_unique<CCWayPoint>(InvalidObjectId);
            // The template name is set first, so the object already has it while its instance data
            // is read.
            made->SetTemplateName(templateName);
            made->LoadInstance(&gff, &top, nullptr);
            return made.release();
        }
        auto made = std::make_unique<CCSoundObject>(InvalidObjectId);
        made->SetTemplateName(templateName);
        made->LoadInstance(gff, top);
        return made.release();
    }
    default:
        QM_LOG(Warning, u"Areas: objects of type %d are not made from templates", type);
        return nullptr;
    }
}
