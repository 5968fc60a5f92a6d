#include "world/areas/TemplateObjectMaker.h"

#include "base/log/Log.h"
#include "resources/resref/ResRef.h"
#include "world/items/CCItem.h"
#include "world/items/CCPlaceable.h"
#include "world/objects/CCCreature.h"

#include <memory>
#include <vector>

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
        item->EnterTagInModule();
        return item.release();
    }
    case GameObjectType::Placeable:
        return CCPlaceable::CreateFromTemplate(templateName, YDBase::YDString()).release();
    default:
        QM_LOG(Warning, u"Areas: objects of type %d are not made from templates", type);
        return nullptr;
    }
}
