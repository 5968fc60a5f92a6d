/*
 * Answers both base names with one shared empty string, so the returned references stay valid.
 */
#include "base/app/services/IBaseObject.h"

namespace Graphics
{
namespace
{
const YDBase::YDString& EmptyName()
{
    static const YDBase::YDString empty;
    return empty;
}
}

const YDBase::YDString& IBaseObject::GetName()
{
    return EmptyName();
}

const YDBase::YDString& IBaseObject::GetBlueprintName()
{
    return EmptyName();
}
}
