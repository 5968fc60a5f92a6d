/*
 * Keeps one static store of look-at records, converted from rules rows to radians and half-angle
 * cosines, with a degree mirror derived from each finished record. The record and mirror getters
 * fill the store on first use, and a reload fills the same slots again. Edits travel the other
 * way: a caller writes through the mirror pointer, sets the edited flag, and ApplyLookAtDegrees
 * converts the mirror into the records.
 */
#include "animation/LookAtSettings.h"

#include "base/log/Log.h"
#include "base/math/MathConstants.h"
#include "world/items/ItemRules.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Animation
{
namespace
{
struct LookAtStore
{
    std::array<LookAtSettings, LookAtSettings::RecordCount> records{};
    std::array<LookAtDegrees, LookAtSettings::RecordCount> degrees{};
    bool loaded = false;
    // Neither a load nor ApplyLookAtDegrees clears this; it holds until
    // SetLookAtDegreesEdited(false), so each apply until then converts the whole mirror again.
    bool edited = false;
};

LookAtStore& LookAtStoreInstance()
{
    static LookAtStore store;
    return store;
}

// The cosine of half the angle, the form in which the speed blend compares a remaining turn.
float HalfAngleCosine(float degrees)
{
    return std::cos(degrees * Math::RadiansPerDegree * 0.5f);
}

// Inverse of HalfAngleCosine for angles from 0 to 360: 60 degrees is stored as cos 30 = 0.866, and
// acos gives 30, doubled to 60. The clamp keeps acos inside its domain, beyond which it yields
// NaN.
float WholeAngleDegrees(float halfCosine)
{
    return 2.0f * std::acos(std::clamp(halfCosine, -1.0f, 1.0f)) * Math::DegreesPerRadian;
}

// A turn limit is never negative and never beyond either side of its range.
void LimitLookAtTurns(LookAtSettings& record)
{
    // The limit must fit on both sides of zero, so the narrower side wins: a range of -40 to 60
    // degrees cuts a limit of 50 to 40. If the range leaves out zero, say 10 to 60, -yawMin is
    // negative and the outer max gives 0.
    record.maxYawTurn = std::max(0.0f, std::min({std::max(record.maxYawTurn, 0.0f), record.yawMax, -record.yawMin}));
    record.maxPitchTurn =
        std::max(0.0f, std::min({std::max(record.maxPitchTurn, 0.0f), record.pitchMax, -record.pitchMin}));
}

LookAtSettings ReadLookAtRecord(const ItemRules& rules, int32_t row)
{
    // A cell that is no number counts as missing.
    const auto degrees = [&](uint32_t column) {
        const float value = rules.FloatOr(LookAtSettings::Table, row, column, 0.0f);
        return std::isfinite(value) ? value : 0.0f;
    };
    LookAtSettings record;
    record.levelAnimation = rules.IntOr(LookAtSettings::Table, row, LookAtSettings::LevelAnimationColumn, 0);
    record.upAnimation = rules.IntOr(LookAtSettings::Table, row, LookAtSettings::UpAnimationColumn, 0);
    record.downAnimation = rules.IntOr(LookAtSettings::Table, row, LookAtSettings::DownAnimationColumn, 0);
    record.yawMin = degrees(LookAtSettings::YawMinColumn) * Math::RadiansPerDegree;
    record.yawMax = degrees(LookAtSettings::YawMaxColumn) * Math::RadiansPerDegree;
    record.pitchMin = degrees(LookAtSettings::PitchMinColumn) * Math::RadiansPerDegree;
    record.pitchMax = degrees(LookAtSettings::PitchMaxColumn) * Math::RadiansPerDegree;
    record.maxYawTurn = degrees(LookAtSettings::MaxYawTurnColumn) * Math::RadiansPerDegree;
    record.maxPitchTurn = degrees(LookAtSettings::MaxPitchTurnColumn) * Math::RadiansPerDegree;
    record.minSpeed = degrees(LookAtSettings::MinSpeedColumn) * Math::RadiansPerDegree;
    record.maxSpeed = degrees(LookAtSettings::MaxSpeedColumn) * Math::RadiansPerDegree;
    // A missing angle becomes 0 degrees, whose cosine is 1, the same as the field's default.
    record.nearCos = HalfAngleCosine(degrees(LookAtSettings::NearAngleColumn));
    record.farCos = HalfAngleCosine(degrees(LookAtSettings::FarAngleColumn));
    // Has to follow the reads above, since it compares the turn limits with the ranges.
    LimitLookAtTurns(record);
    return record;
}

// Works from the converted record rather than the table's cells, so the mirror shows turn limits
// already cut to their ranges.
LookAtDegrees LookAtMirrorOf(const LookAtSettings& record)
{
    LookAtDegrees degrees;
    degrees.minSpeed = record.minSpeed * Math::DegreesPerRadian;
    degrees.maxSpeed = record.maxSpeed * Math::DegreesPerRadian;
    degrees.nearAngle = WholeAngleDegrees(record.nearCos);
    degrees.farAngle = WholeAngleDegrees(record.farCos);
    degrees.maxYawTurn = record.maxYawTurn * Math::DegreesPerRadian;
    degrees.maxPitchTurn = record.maxPitchTurn * Math::DegreesPerRadian;
    return degrees;
}

void LoadLookAtStore(LookAtStore& store)
{
    const ItemRules& rules = ItemRules::Get();
    if (!rules.HasTable(LookAtSettings::Table))
        QM_LOG(Warning, u"Animation: rules table %d (look-at settings) is missing; heads and eyes do not turn",
               LookAtSettings::Table);
    for (int32_t row = 0; row < LookAtSettings::RecordCount; ++row)
    {
        store.records[static_cast<size_t>(row)] = ReadLookAtRecord(rules, row);
        store.degrees[static_cast<size_t>(row)] = LookAtMirrorOf(store.records[static_cast<size_t>(row)]);
    }
    // Set even when the table is missing, so the getters do not retry or log again;
    // ReloadLookAtSettings is the way to a new read.
    store.loaded = true;
}

LookAtStore& LoadedLookAtStore()
{
    LookAtStore& store = LookAtStoreInstance();
    if (!store.loaded)
        LoadLookAtStore(store);
    return store;
}
}

const LookAtSettings& GetLookAtSettings(int32_t index)
{
    static const LookAtSettings none{};
    if (index < 0 || index >= LookAtSettings::RecordCount)
        return none;
    return LoadedLookAtStore().records[static_cast<size_t>(index)];
}

// Ignores the loaded flag and overwrites the mirror too, so edits made there are lost while the
// edited flag stays as it was.
void ReloadLookAtSettings()
{
    LoadLookAtStore(LookAtStoreInstance());
}

LookAtDegrees* GetLookAtDegrees(int32_t index)
{
    if (index < 0 || index >= LookAtSettings::RecordCount)
        return nullptr;
    return &LoadedLookAtStore().degrees[static_cast<size_t>(index)];
}

void SetLookAtDegreesEdited(bool edited)
{
    LookAtStoreInstance().edited = edited;
}

bool IsLookAtDegreesEdited()
{
    return LookAtStoreInstance().edited;
}

void ApplyLookAtDegrees()
{
    LookAtStore& store = LookAtStoreInstance();
    // Before the first load the mirror holds just its zero defaults, so there is nothing to
    // convert, and this call does not start a load.
    if (!store.edited || !store.loaded)
        return;
    for (size_t i = 0; i < store.records.size(); ++i)
    {
        LookAtSettings& record = store.records[i];
        const LookAtDegrees& degrees = store.degrees[i];
        record.minSpeed = degrees.minSpeed * Math::RadiansPerDegree;
        record.maxSpeed = degrees.maxSpeed * Math::RadiansPerDegree;
        record.nearCos = HalfAngleCosine(degrees.nearAngle);
        record.farCos = HalfAngleCosine(degrees.farAngle);
        record.maxYawTurn = degrees.maxYawTurn * Math::RadiansPerDegree;
        record.maxPitchTurn = degrees.maxPitchTurn * Math::RadiansPerDegree;
    }
}
}
