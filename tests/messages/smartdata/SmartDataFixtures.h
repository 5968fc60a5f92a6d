#pragma once
// Small published objects and observers shared by the SmartData tests.

#include "base/containers/YDHashMap.h"
#include "messages/core/Observer.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/MemberIterator.h"
#include "messages/smartdata/TokenManager.h"

#include <vector>

namespace SmartDataTest
{
// Records the source of every notification it hears.
class RecordingObserver : public Messages::Observer
{
public:
    void OnNotify(const Messages::Message& message) override
    {
        sources.push_back(SmartData::AttributeChangedMessage::SourceOf(message));
    }
    std::vector<SmartData::IAttribute*> sources;
};

// An object publishing a few attributes the way game classes do.
class Panel : public SmartData::SmartObject
{
public:
    Panel()
    {
        DeclareAttribute(u"Paused", paused);
        DeclareAttribute(u"Name", name);
        DeclareAttribute(u"Count", count);
        DeclareAttribute(u"List", list);
        DeclareAttribute(u"Children", children);
    }

    SmartData::BoolAttribute paused{false};
    SmartData::StringAttribute name{YDBase::YDString(u"panel")};
    SmartData::IntAttribute count{0};
    SmartData::IntArrayAttribute list;
    SmartData::SmartObjectArrayAttribute children;
};

// Object ids to published objects, as the game layer resolves them.
class ObjectIds : public SmartData::IObjectIdResolver
{
public:
    ObjectIds() { SmartData::SetObjectIdResolver(this); }
    ~ObjectIds() override { SmartData::SetObjectIdResolver(nullptr); }

    SmartData::IAttribute* FindObjectAttributes(uint32_t id) override
    {
        SmartData::SmartObject* const* found = objects.Find(id);
        return found ? SmartData::AttributeTableOf(*found) : nullptr;
    }

    YDBase::YDHashMap<uint32_t, SmartData::SmartObject*> objects;
};

inline YDBase::YDDynArray<SmartData::IntAttribute> Ints(std::initializer_list<int32_t> values)
{
    YDBase::YDDynArray<SmartData::IntAttribute> out;
    for (int32_t v : values)
        out.Emplace(v);
    return out;
}
}
