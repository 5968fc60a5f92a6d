/*
 * Turns a content id, set or texture level into the relative paths and talk table names used for
 * mounting; it builds strings and never checks that a folder or table exists.
 */
#include "online/content/ContentLayers.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "client/ModuleResourceManager.h"
#include "client/module/ModuleNames.h"

namespace OnlineContent
{
YDBase::YDString SetSubPath(const char16_t* set, const SetLayer& layer)
{
    YDBase::YDString path = YDBase::YDString(set) + ModuleResourceManager::CategoryFolder(layer.category);
    // Wrapping both sides in strings compares text, not pointer addresses. The locale is read on
    // every call, so the path follows a changed option.
    if (YDBase::YDString(layer.category) == YDBase::YDString(u"CAMP_LOCALE"))
        path += Ydrin::GetOptions().GetString(u"Locale") + u"\\";
    return path;
}

YDBase::YDString TextureSubPath(int32_t level, bool patch)
{
    // Levels other than 2, even -1, become 1.
    return YDBase::YDString(u"core\\") + ModuleResourceManager::TextureFolder(level == 2 ? 2 : 1, patch);
}

YDBase::YDString CoreTalkTable(const YDBase::YDString& uid)
{
    return ModuleNames::WithoutSpaces(uid) + u"_c";
}

YDBase::YDString ModuleTalkTable(const YDBase::YDString& uid)
{
    // Unlike the core name, case is dropped: "My Pack" gives "mypack" here but "MyPack_c" there.
    return ModuleNames::WithoutSpaces(uid).ToLower();
}
}
