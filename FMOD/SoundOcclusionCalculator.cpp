#include "FMOD/SoundOcclusionCalculator.h"

#include "resources/rules/CRules.h"
#include "world/areas/WorldQuery.h"

#include <algorithm>
#include <cmath>

namespace
{
// Wall and material values are given in degrees of a quarter turn: 45 is a full share.
constexpr float kOcclusionValueScale = 45.0f;
// Two material hits this close along the cast are the two faces of one thin surface.
constexpr float kOcclusionFaceSpacing = 0.5f;
constexpr size_t kOcclusionHitReserve = 48;
}

SoundOcclusionCalculator::SoundOcclusionCalculator(std::unique_ptr<WorldQuery> query)
    : m_query(query ? std::move(query) : std::make_unique<WorldQuery>())
{
    m_hits.reserve(kOcclusionHitReserve);
}

SoundOcclusionCalculator::~SoundOcclusionCalculator() = default;

void SoundOcclusionCalculator::SetQuery(std::unique_ptr<WorldQuery> query)
{
    m_query = query ? std::move(query) : std::make_unique<WorldQuery>();
    Invalidate();
}

void SoundOcclusionCalculator::Invalidate()
{
    for (Slot& slot : m_slots)
        slot.value = -1.0f;
}

bool SoundOcclusionCalculator::Compute(const Math::Vector3f& from, const Math::Vector3f& to, float& direct,
                                       float& reverb)
{
    direct = 0.0f;
    reverb = 0.0f;
    if (!m_query->GetPhysicsScene())
        return false;
    Slot* free = nullptr;
    for (Slot& slot : m_slots)
    {
        if (slot.value >= 0.0f && slot.from == from && slot.to == to)
        {
            direct = slot.value;
            return false;
        }
        if (!free && slot.value < 0.0f)
            free = &slot;
    }
    if (free)
    {
        free->from = from;
        free->to = to;
    }
    m_hits.clear();
    m_query->RayCastAll(m_hits, from, to, QueryFlags, 0);
    ++m_casts;
    const CRules* rules = CRules::GetInstance();
    float accumulated = 0.0f;
    std::vector<float> faces;
    for (const Math::CollisionOutputParameter& hit : m_hits)
    {
        if (accumulated >= 1.0f)
            break;
        float share = 0.0f;
        if (hit.tagBits & ObjectHit)
        {
            // A game object's own obstruction value has no owner yet: objects let sound through.
            share = 0.0f;
        }
        else if (hit.tagBits & WallHit)
            share = hit.value / kOcclusionValueScale;
        else if (hit.tagBits & MaterialHit)
        {
            const float d = hit.distance;
            const bool secondFace = std::any_of(faces.begin(), faces.end(), [d](float earlier) {
                return std::fabs(earlier - d) <= kOcclusionFaceSpacing;
            });
            faces.push_back(d);
            if (secondFace)
                share = 1.0f;
            else
            {
                share = hit.value / kOcclusionValueScale;
                float material = 0.0f;
                if (rules && rules->Get2DAFloat(MaterialTable, static_cast<int32_t>(hit.ownerData), ObstructionColumn,
                                                material))
                    share *= 0.01f * material;
            }
        }
        // A share that is no number or outside 0..1 would push the sum out of its range.
        if (!std::isfinite(share))
            continue;
        share = std::clamp(share, 0.0f, 1.0f);
        accumulated = accumulated + (1.0f - accumulated) * share;
    }
    direct = std::min(accumulated, 1.0f);
    if (free)
        free->value = direct;
    return true;
}
