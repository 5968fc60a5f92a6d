#include "base/globals/MovementNames.h"

namespace Globals
{
namespace
{
template <size_t N>
bool Contains(const int32_t (&ids)[N], int32_t id)
{
    for (int32_t candidate : ids)
    {
        if (candidate == id)
            return true;
    }
    return false;
}
}

// Made on first use: the lists are read only through these accessors, so no other global's
// initialiser can see them half built, and they are destroyed in reverse order at exit.
const YDBase::YDDynArray<YDBase::YDString>& GetShortMovementNames()
{
    static const YDBase::YDDynArray<YDBase::YDString> names{
        YDBase::YDString(WalkF), YDBase::YDString(WalkB), YDBase::YDString(RunF), YDBase::YDString(RunLeanL),
        YDBase::YDString(RunLeanR)};
    return names;
}

const YDBase::YDDynArray<YDBase::YDString>& GetLongMovementNames()
{
    static const YDBase::YDDynArray<YDBase::YDString> names{
        YDBase::YDString(WalkF), YDBase::YDString(WalkFL), YDBase::YDString(WalkFR), YDBase::YDString(WalkB),
        YDBase::YDString(WalkBL), YDBase::YDString(WalkBR), YDBase::YDString(RunF)};
    return names;
}

bool IsFirstMovementAnimationId(int32_t id)
{
    return Contains(FirstMovementAnimationIds, id);
}

bool IsSecondMovementAnimationId(int32_t id)
{
    return Contains(SecondMovementAnimationIds, id);
}
}
