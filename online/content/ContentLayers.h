#pragma once
// The folders of an add-in or offer that become resource layers, and the names of its talk tables.
// Both kinds lay their folders out alike: a "core" set that extends the game and a "module" set
// that extends one module, each of seven folders searched in a band of seven priorities (the
// override folder first, the data folder last), and two texture folders per quality.

#include "base/text/YDString.h"

#include <cstdint>

namespace OnlineContent
{
// One folder of a set: its path category ("CAMP_DATA" ...) and how far below the band's top it is
// searched.
struct SetLayer
{
    const char16_t* category;
    int32_t below;
};
// In the order they are added; removal goes the other way.
inline constexpr SetLayer kSetLayers[] = {
    {u"CAMP_DATA", 0},   {u"CAMP_ENV", 0},   {u"CAMP_AUDIO_SOUND", 1}, {u"CAMP_AUDIO_VO", 2},
    {u"CAMP_LOCALE", 4}, {u"CAMP_PATCH", 5}, {u"CAMP_OVERRIDE", 6},
};
inline constexpr int kSetLayerCount = static_cast<int>(sizeof(kSetLayers) / sizeof(kSetLayers[0]));
// The texture folders lie this far below the band's top.
inline constexpr int32_t kTextureBelow = 3;

// The folder of a set below the content's own folder, such as "core\data\"; the locale folder
// names the options' "Locale".
YDBase::YDString SetSubPath(const char16_t* set, const SetLayer& layer);
// "core\textures\high\" for level 2, "core\textures\medium\" for any other, with "patch_" before
// the quality for the patch folder.
YDBase::YDString TextureSubPath(int32_t level, bool patch);
// The talk table of the core set: the id without blanks, then "_c".
YDBase::YDString CoreTalkTable(const YDBase::YDString& uid);
// The talk table of the module set: the id in lower case without blanks.
YDBase::YDString ModuleTalkTable(const YDBase::YDString& uid);
}
