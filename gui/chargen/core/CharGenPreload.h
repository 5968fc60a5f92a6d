#pragma once
// The character generator's preload: before the generator opens, the scripts have every body it
// can show built up front (rules table 293 lists the combinations), so that choosing race, gender,
// class and background shows the body at once. Each row gives two display creatures, the gender 2
// one first, each with the base head of its race and gender composed once and shared (the two
// combinations whose background changes the head get their own). The creatures go into
// GUIPaperdoll::PreloadedCreatureList, their heads into GUIPaperdoll::PreloadedMorphCache, and
// stay there until ReleasePreloadedCreatures, when the generator mode ends. A second preload
// without a release appends a second set.
//
// The generator's archives are loaded first and waited for within a bound on a clock the caller
// may hand in, so an archive that never finishes loading cannot hold the update thread.
//
// Update thread only.

#include "base/text/YDString.h"

#include <cstdint>
#include <functional>

namespace YD
{
class ITimer;
}

namespace GUI
{
class GUIPaperdoll;
class IPaperdollCreature;
class IPaperdollWorld;

inline constexpr int32_t kCharGenPreloadTable = 293;
// The archives the generator's bodies and textures come from.
inline constexpr const char16_t* kCharGenArchives[] = {u"chargen.rim", u"chargentexturepack.gpu.rim"};
// How long the preload waits for the archives before it goes on without them.
inline constexpr float kCharGenArchiveWaitSeconds = 30.0f;

// What one row of the table asks of a preloaded creature.
struct CharGenPreloadRow
{
    int32_t race = 0;
    int32_t classId = 0;
    int32_t background = 0;
    YDBase::YDString templateName;

    // The code's decimal digits: thousands the race, hundreds the class, units the background
    // (the tens are not used). False for a code of 0 or less.
    static bool FromCode(int32_t code, CharGenPreloadRow& out);
    // Race 1 shows appearance 3, race 2 appearance 2, anything else appearance 15.
    int32_t AppearanceType() const;
    // The two combinations whose head differs from the race's base head.
    bool IsSpecial() const { return (background == 1 && race == 2) || (background == 2 && race == 1); }
};

// Composes the default head of a creature on the preload's own paperdoll from the head preset
// named (empty: none): reset the morph, load the head, take the appearance values, snapshot and
// compose at once. The program installs ComposeCharGenPreloadHead; without one no head is composed
// and the creatures keep the head their model comes with.
using CharGenPreloadHeadComposer =
    std::function<void(GUIPaperdoll& temporary, IPaperdollCreature& creature, const YDBase::YDString& headPreset)>;
void SetCharGenPreloadHeadComposer(CharGenPreloadHeadComposer composer);
// The program's composer: the creature shown on the temporary paperdoll without it taking the
// creature over, its head composed from the preset (the base head when the preset is empty or
// cannot be read), and the creature taken off again.
void ComposeCharGenPreloadHead(GUIPaperdoll& temporary, IPaperdollCreature& creature,
                               const YDBase::YDString& headPreset);

// Starts loading the archives; an archive the resources do not know is logged and left out.
void LoadCharGenArchives();
// Waits until no archive is loading any more, at most kCharGenArchiveWaitSeconds on the clock
// (null: the core services' clock). False, with one log line, when the bound passed or a load
// failed.
bool WaitForCharGenArchives(YD::ITimer* clock = nullptr);
void UnloadCharGenArchives();

// Loads the archives, then builds and lists the creatures of the table through the world. Returns
// how many were added.
int32_t PreloadCharGen(IPaperdollWorld& world, YD::ITimer* clock = nullptr);
// Deletes every preloaded creature, forgets their heads and unloads the archives. The caller takes
// a preloaded creature off any paperdoll showing it first.
void ReleasePreloadedCreatures();
}
