// The kinds that show or hide an actor and set its gore level.

#include "story/cutscene/CutsceneAction.h"

#include <algorithm>

namespace YD
{
// --- visibility ---

Cutscene::Actor::ActionChangeVisibility::ActionChangeVisibility(const GFF4StructView& record, Actor* owner_)
    : Action(record, owner_), visible(record.GetUInt8ByLabel(5680, 0) != 0)
{
}

Cutscene::Actor::ActionChangeVisibility::~ActionChangeVisibility()
{
    Reset();
}

void Cutscene::Actor::ActionChangeVisibility::Run(float, float)
{
    owner->SetVisible(visible);
}

void Cutscene::Actor::ActionChangeVisibility::Reset()
{
    if (!owner)
        return;
    owner->SetVisible(owner->GetObjectOwnVisibility());
}

// --- gore ---

Cutscene::Actor::ActionSetGore::ActionSetGore(const GFF4StructView& record, Actor* owner_)
    : Action(record, owner_), goreLevel(record.GetFloatByLabel(5750, 0.0f))
{
}

void Cutscene::Actor::ActionSetGore::Run(float, float)
{
    Apply(goreLevel);
}

void Cutscene::Actor::ActionSetGore::Reset()
{
    Apply(0.0f);
}

void Cutscene::Actor::ActionSetGore::Apply(float level)
{
    // NaN from a damaged record counts as no gore.
    const float clamped = level > 0.0f ? std::min(level, 1.0f) : 0.0f;
    const ObjectId bound = owner->GetBoundObject();
    if (bound != InvalidObjectId)
        owner->GetCutscene()->GetEnvironment().SetCreatureGore(bound, clamped);
}
}
