#include "world/items/Store.h"

#include "messages/game/StoreMessages.h"
#include "messages/smartdata/SmartObject.h"

void Store::PublishAttributes(SmartData::SmartObject& owner)
{
    owner.DeclareAttribute(u"MarkUp", m_markUp);
    owner.DeclareAttribute(u"MarkDown", m_markDown);
}

bool Store::HandleMessage(const OpenStoreMessage&)
{
    // The store screen is not built yet: the request is taken and nothing opens.
    return true;
}
