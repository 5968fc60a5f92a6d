// Reads a character creator head file (game and add-in data; the hero file's head has the same
// fields) from arbitrary bytes into a paperdoll whose model side has every target: a file is taken
// whole or refused whole, and whatever is taken keeps six parts, twelve tints and only finite target
// weights away from zero, through the read-back and a bake.
#include "base/app/services/IGraphicsStructures.h"
#include "graphics/scene/Morph.h"
#include "gui/chargen/core/GUIPaperdoll.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace
{
class HeadMorphFuzzManager final : public Graphics::IGraphicsStructuresManager
{
public:
    MorphReference GetMorph(const YDBase::YDString& name) override
    {
        auto morph = std::make_shared<GraphicsStructures::Morph>();
        morph->SetName(name);
        return morph;
    }
};

void HeadMorphFuzzCheck(const GUI::HeadMorphDescription& head)
{
    if (head.parts.size() != GUI::kHeadMorphPartCount || head.tints.size() != GUI::kHeadMorphTintCount)
        std::abort();
    for (const GUI::MorphTargetEntry& target : head.targets)
        if (!target.morph || !std::isfinite(target.weight) || std::fabs(target.weight) < GUI::kMorphWeightThreshold)
            std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static HeadMorphFuzzManager manager;
    Graphics::IGraphicsStructuresManager::Install(&manager);
    GUI::IPaperdollWorld world;
    GUI::GUIPaperdoll paperdoll(-1, -1, world);
    paperdoll.ResetHeadMorph();
    const size_t vectorsBefore = paperdoll.GetHeadMorph().vectorParameters.size();
    if (!paperdoll.ReadHeadFile(std::span<const uint8_t>(data, size), YDBase::YDString(u"fuzz.gff")))
    {
        // Refused whole: still the reset head.
        const GUI::HeadMorphDescription& head = paperdoll.GetHeadMorph();
        if (!head.targets.empty() || !head.textureParameters.empty() || head.vectorParameters.size() != vectorsBefore)
            std::abort();
    }
    HeadMorphFuzzCheck(paperdoll.GetHeadMorph());
    paperdoll.SyncValuesFromMorph();
    paperdoll.SnapshotMorphBase();
    GUI::HeadMorphDescription baked;
    paperdoll.SetComposeBusy(true);
    paperdoll.BakeHeadMorph(baked);
    paperdoll.SetComposeBusy(false);
    HeadMorphFuzzCheck(baked);
    Graphics::IGraphicsStructuresManager::Install(nullptr);
    return 0;
}
