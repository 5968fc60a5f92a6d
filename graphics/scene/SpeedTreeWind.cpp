/*
 * Turns a GFF4 wind document into one set of settings and steps every wind instance from them.
 * Loading reads the vector fields first, then passes all values through the setters; strength,
 * direction and array sizes are pushed into each instance, while the other settings are read
 * through the owner pointer at the next step. An instance's step has a fixed order: gust, smoothed
 * strength and direction, factors, oscillators, then matrices, because later stages read what
 * earlier ones left. The instances draw gusts from one shared generator, so the order in which
 * they are stepped decides which draws each one gets.
 */
#include "graphics/scene/SpeedTreeWind.h"

#include "base/log/Log.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/manager/ResourceHandle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace GraphicsStructures
{
namespace
{
constexpr float kTreeWindDegreesPerRadian = 57.29578f;
constexpr float kTreeWindTwoPi = 6.28318f;
// An advance longer than this (a stalled frame, the first frame of an area) counts as this long,
// so that phases and the wind time do not leap.
constexpr double kTreeWindLongestStep = 1.0;
// Wind time gained per second at full strength. At strength 0.5 a step of 0.02 s adds 0.4, and in
// a dead calm the wind time stands still.
constexpr float kTreeWindTimePerStrength = 40.0f;
constexpr uint32_t kTreeWindReadPriority = 5;

// Writes the diagonal alone, so it relies on a default-constructed matrix holding zeros elsewhere.
Math::Matrix4x4f TreeWindFreshMatrix()
{
    Math::Matrix4x4f m;
    m(0, 0) = 1.0f;
    m(1, 1) = 1.0f;
    m(2, 2) = CSpeedTreeWind::kLeafDepthScale;
    m(3, 3) = 1.0f;
    return m;
}

// The wind's rotation by `degrees` about a unit axis (its rows as the tree renderer reads them).
Math::Matrix4x4f TreeWindRotation(float degrees, float x, float y, float z)
{
    const float radians = degrees / kTreeWindDegreesPerRadian;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const float t = 1.0f - c;
    // For 90 degrees about z, c = 0 and s = t = 1: the first row becomes (0, 1, 0) and the second
    // (-1, 0, 0), so each row is the image of one axis. The axis must have unit length, or the
    // block also scales and skews.
    Math::Matrix4x4f r;
    r(0, 0) = c + t * x * x;
    r(0, 1) = t * x * y + s * z;
    r(0, 2) = t * x * z - s * y;
    r(1, 0) = t * x * y - s * z;
    r(1, 1) = c + t * y * y;
    r(1, 2) = t * y * z + s * x;
    r(2, 0) = t * x * z + s * y;
    r(2, 1) = t * y * z - s * x;
    r(2, 2) = c + t * z * z;
    r(3, 3) = 1.0f;
    return r;
}

// Reads the wind document's root struct; a field that is absent or not finite takes its default.
class TreeWindFields
{
public:
    // Keeps a reference to the root view, so the view must outlive this reader.
    explicit TreeWindFields(const GFF4StructView& root) : m_root(root), m_definition(root.GetStructDef()) {}

    float Float(uint32_t label, float fallback) const
    {
        const float value = m_root.GetFloatByLabel(label, fallback);
        return std::isfinite(value) ? value : fallback;
    }
    // An absent count reads as 0, which SetQuantities raises to 1.
    uint8_t Byte(uint32_t label) const { return m_root.GetUInt8ByLabel(label, 0); }
    // `count` floats (3 or 4) of a vector field, or of a list of floats holding exactly that many;
    // false for a list of another length or of other values.
    bool Vector(uint32_t label, uint32_t count, const float* fallback, float* out) const
    {
        // The fallback goes out first, so every early return below leaves a complete vector in
        // `out`.
        std::copy(fallback, fallback + count, out);
        const GFF4FieldRef field = m_definition.FindField(label);
        if (!field)
            return true;
        float read[4] = {};
        if (GFF4::IsList(m_root.GetFieldType(field)))
        {
            const GFF4ListView list = m_root.GetListByLabel(label);
            if (list.IsEmpty() || list.GetCount() != count || list.GetElementType() != GFF4::Float)
                return false;
            for (uint32_t i = 0; i < count; ++i)
                read[i] = list.GetValueView(i).ReadValue<float>(0, fallback[i]);
        }
        else
        {
            // The test on `count` lets a caller that wants three floats pass a fallback of just
            // three.
            const Math::Vector4f v = m_root.GetVector4(field, Math::Vector4f(fallback[0], fallback[1], fallback[2],
                                                                             count > 3 ? fallback[3] : 0.0f));
            read[0] = v.x;
            read[1] = v.y;
            read[2] = v.z;
            read[3] = v.w;
        }
        // One component that is not finite drops the whole vector: (1, NaN, 0) yields the
        // fallback, not a mix of the two. This still counts as success, so the document loads.
        for (uint32_t i = 0; i < count; ++i)
            if (!std::isfinite(read[i]))
                return true;
        std::copy(read, read + count, out);
        return true;
    }

private:
    const GFF4StructView& m_root;
    GFF4StructDef m_definition;
};
}

// ---- Oscillators and channels

void CSpeedTreeWind::WindOscillator::Advance(float seconds, float factor, const WindOscillation& oscillation)
{
    // The speed is integrated into a stored phase rather than multiplied by the total time, so a
    // change of wind factor alters the pace without making the values jump.
    phase += (oscillation.lowSpeed + (oscillation.highSpeed - oscillation.lowSpeed) * factor) * seconds;
    // Whole turns change no value; dropping them keeps the phase exact over a long run.
    phase = std::fmod(phase, std::numbers::pi_v<float> * 2.0f);
    // The high amplitude may be below the low one: with 10 and 4, a factor of 0.5 gives 7 degrees.
    const float amplitude = oscillation.lowAmplitude + (oscillation.highAmplitude - oscillation.lowAmplitude) * factor;
    const float count = static_cast<float>(values.size());
    // The values are spread evenly over one turn. With four values and phase 0 they are about 0,
    // +amplitude, 0 and -amplitude, so neighbouring branches or leaves move out of step.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = std::sin(static_cast<float>(i) * kTreeWindTwoPi / count + phase) * amplitude;
}

void CSpeedTreeWind::WindChannel::Update(float seconds, float response, float limit)
{
    // The cap keeps a long step from multiplying the remaining distance by more than `response`.
    const float d = std::min(seconds, 1.0f);
    const float delta = (target - current) * d * response;
    // A limit of 0 means no limit: each step closes the plain share of the distance, and the
    // remembered change is left as it was.
    if (limit == 0.0f)
    {
        current += delta;
        return;
    }
    // Only a change larger than the last one is limited; slowing down is free. Both steps must be
    // above zero because they are divisors below, so the very first update takes the unlimited
    // path.
    if (std::fabs(lastChange) < std::fabs(delta) && d > 0.0f && lastStep > 0.0f)
    {
        // Compares rates rather than raw changes, since steps differ in length. With limit 0.01, a
        // last change of 0.001 over 0.02 s and a wanted 0.008 over 0.02 s, the rates are 0.05 and
        // 0.4; the difference of 0.35 is cut to 0.01, and the change grows to just 0.0012.
        const float acceleration = std::clamp(delta / d - lastChange / lastStep, -limit, limit);
        lastChange += acceleration * d;
        lastStep = d;
        current += lastChange;
        return;
    }
    lastChange = delta;
    lastStep = d;
    current += delta;
}

// ---- Instances

CSpeedTreeWind::WindInstance::WindInstance(const CSpeedTreeWind* owner) : m_owner(owner)
{
    // Gives the arrays one entry each from the start, so index 0 is valid before any settings are
    // loaded.
    SetQuantities(1, 1);
}

// The angle arrays and the matrix arrays must keep equal lengths, because the matrix loops index
// both with one counter. Counts must not be negative, as the cast would make them huge; the owner
// clamps them first. Reassigning invalidates pointers handed out by GetBranchMatrix and
// GetLeafMatrix. Oscillator phases are kept.
void CSpeedTreeWind::WindInstance::SetQuantities(int32_t branchCount, int32_t leafCount)
{
    m_oscillators[BranchSway].values.assign(size_t(branchCount), 0.0f);
    m_oscillators[BranchBend].values.assign(size_t(branchCount), 0.0f);
    m_oscillators[LeafRock].values.assign(size_t(leafCount), 0.0f);
    m_oscillators[LeafRustle].values.assign(size_t(leafCount), 0.0f);
    m_branchMatrices.assign(size_t(branchCount), TreeWindFreshMatrix());
    m_leafMatrices.assign(size_t(leafCount), TreeWindFreshMatrix());
}

void CSpeedTreeWind::WindInstance::SetTargets(float strength, const Math::Vector3f& direction, bool immediate)
{
    // Holds until the next Advance, which rebuilds the strength target from the owner's setting
    // plus the gust. The direction targets stay until they are set again.
    m_strength.target = strength;
    m_direction[0].target = direction.x;
    m_direction[1].target = direction.y;
    m_direction[2].target = direction.z;
    if (!immediate)
        return;
    m_strength.current = strength;
    for (WindChannel& channel : m_direction)
        channel.current = channel.target;
}

void CSpeedTreeWind::WindInstance::GetDirection(float (&direction)[3]) const
{
    for (int axis = 0; axis < 3; ++axis)
        direction[axis] = m_direction[axis].current;
}

const Math::Matrix4x4f* CSpeedTreeWind::WindInstance::GetBranchMatrix(uint32_t index) const
{
    return index < m_branchMatrices.size() ? &m_branchMatrices[index] : nullptr;
}

const Math::Matrix4x4f* CSpeedTreeWind::WindInstance::GetLeafMatrix(uint32_t index) const
{
    return index < m_leafMatrices.size() ? &m_leafMatrices[index] : nullptr;
}

namespace
{
// The count must match exactly; on a mismatch or a null buffer nothing is written.
bool TreeWindCopyAngles(const std::vector<float>& values, float* angles, size_t count)
{
    if (!angles || count != values.size())
        return false;
    std::copy(values.begin(), values.end(), angles);
    return true;
}
}

bool CSpeedTreeWind::WindInstance::GetLeafRustleAngles(float* angles, size_t count) const
{
    return TreeWindCopyAngles(m_oscillators[LeafRustle].values, angles, count);
}

bool CSpeedTreeWind::WindInstance::GetLeafRockAngles(float* angles, size_t count) const
{
    return TreeWindCopyAngles(m_oscillators[LeafRock].values, angles, count);
}

// Points into the owner, so all instances share the same settings and the pointer is valid as long
// as the owner lives.
const ClothWindSettings* CSpeedTreeWind::WindInstance::GetClothWindSettings() const
{
    return &m_owner->m_cloth;
}

void CSpeedTreeWind::WindInstance::Advance(double time, const float (&cameraVector)[3], bool updateBranchMatrices,
                                           bool updateLeafMatrices)
{
    const CSpeedTreeWind& s = *m_owner;
    // A clock that runs backwards gives a step of 0, and one that starts at 500 s gives 1 s. The
    // last time follows the clock in both cases, so the next step is measured from the new time.
    const auto dt = static_cast<float>(std::clamp(time - m_lastTime, 0.0, kTreeWindLongestStep));
    m_lastTime = time;

    // While a gust lasts no draw is made. Once it has ended, the same step may already start the
    // next one.
    if (m_gustEnd < time)
    {
        m_gust = 0.0f;
        // The threshold grows with the step, so the gust rate does not hang on the frame rate:
        // 0.166 gusts per second and a step of 0.02 s give 0.00332. The strength and length draws
        // follow only when a gust starts.
        if (s.m_gustSource.Unit() < s.m_gustFrequency * dt)
        {
            const float strength = s.m_gustSource.Unit();
            const float length = s.m_gustSource.Unit();
            // Scaling by the strength setting keeps a calm area free of gusts. With setting 0.5,
            // range 0.2 to 0.6 and a draw of 0.5, the gust is 0.4 x 0.5 = 0.2 and the target below
            // becomes 0.7.
            m_gust = (s.m_gustStrengthMinimum + (s.m_gustStrengthMaximum - s.m_gustStrengthMinimum) * strength) *
                     s.m_strengthSetting;
            m_gustEnd = time + s.m_gustDurationMinimum + (s.m_gustDurationMaximum - s.m_gustDurationMinimum) * length;
        }
    }

    m_strength.target = std::clamp(s.m_strengthSetting + m_gust, 0.0f, 1.0f);
    m_strength.Update(dt, s.m_response, s.m_responseLimit);
    // A negative base with a fractional exponent would make the powers below NaN, so the smoothed
    // value is held in 0 to 1 before it is used.
    m_strength.current = std::clamp(m_strength.current, 0.0f, 1.0f);
    for (WindChannel& channel : m_direction)
        channel.Update(dt, s.m_response, s.m_responseLimit);

    // Exponents above 1 hold movement back in light wind: strength 0.5 with exponent 2 gives 0.25.
    // An exponent of 0 gives 1 at any strength.
    const float branchFactor = std::pow(m_strength.current, s.m_branchExponent);
    const float leafFactor = std::pow(m_strength.current, s.m_leafExponent);
    const Math::Vector3f direction(m_direction[0].current, m_direction[1].current, m_direction[2].current);
    // The smoothed direction can be shorter than a unit vector while the wind turns, which eases
    // the bend. A full-length direction, a 35 degree maximum and a factor of 0.25 bend by 8.75
    // degrees.
    m_bend = direction.Length() * s.m_maxBendAngle * branchFactor;

    m_oscillators[BranchSway].Advance(dt, branchFactor, s.m_oscillations[BranchSway]);
    m_oscillators[BranchBend].Advance(dt, branchFactor, s.m_oscillations[BranchBend]);
    m_oscillators[LeafRock].Advance(dt, leafFactor, s.m_oscillations[LeafRock]);
    m_oscillators[LeafRustle].Advance(dt, leafFactor, s.m_oscillations[LeafRustle]);

    // Must follow the bend and the oscillators, whose new values the matrices are built from.
    if (updateBranchMatrices)
        UpdateBranchMatrices();
    if (updateLeafMatrices)
        UpdateLeafMatrices(cameraVector);
    m_windTime += m_strength.current * kTreeWindTimePerStrength * dt;
}

void CSpeedTreeWind::WindInstance::UpdateBranchMatrices()
{
    // The wind's angle from +y toward +x; branches bend about the horizontal axis across the wind
    // and sway about the one along it.
    const float angle = std::atan2(m_direction[0].current, m_direction[1].current);
    // For wind toward +y the angle is 0, so the bend axis is (-1, 0, 0) and a bend of 30 degrees
    // turns the third row to about (0, 0.5, 0.87), leaning downwind. The steady bend is added to
    // the bend oscillation and not to the sway.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const std::vector<float>& bend = m_oscillators[BranchBend].values;
    const std::vector<float>& sway = m_oscillators[BranchSway].values;
    for (size_t i = 0; i < m_branchMatrices.size(); ++i)
        m_branchMatrices[i] = Math::Matrix4x4f::Multiply(TreeWindRotation(bend[i] + m_bend, -c, s, 0.0f),
                                                         TreeWindRotation(sway[i], -s, -c, 0.0f));
}

void CSpeedTreeWind::WindInstance::UpdateLeafMatrices(const float (&cameraVector)[3])
{
    // The camera vector is used as a direction: a vector of any length gives a pitch in range, and
    // a zero (or unreadable) one looks level along +x.
    float v[3] = {cameraVector[0], cameraVector[1], cameraVector[2]};
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (std::isfinite(length) && length > 0.0f)
        for (float& component : v)
            component /= length;
    else
        v[0] = v[1] = v[2] = 0.0f;
    const float azimuth = std::atan2(v[1], v[0]) * kTreeWindDegreesPerRadian;
    // Rounding can leave a component just beyond 1, where asin gives NaN, hence the clamp. The
    // sign is flipped so that a vector pointing up raises the first row: (1, 0, 1) gives a pitch
    // of -45 degrees, and that rotation's first row is about (0.71, 0, 0.71).
    const float pitch = -std::asin(std::clamp(v[2], -1.0f, 1.0f)) * kTreeWindDegreesPerRadian;
    // Shared by all leaves, so it is built once ahead of the loop. The fresh matrix as last factor
    // brings in the third-axis scale.
    const Math::Matrix4x4f facing = Math::Matrix4x4f::Multiply(
        TreeWindRotation(pitch, 0.0f, 1.0f, 0.0f),
        Math::Matrix4x4f::Multiply(TreeWindRotation(azimuth, 0.0f, 0.0f, 1.0f), TreeWindFreshMatrix()));
    const std::vector<float>& rock = m_oscillators[LeafRock].values;
    const std::vector<float>& rustle = m_oscillators[LeafRustle].values;
    for (size_t i = 0; i < m_leafMatrices.size(); ++i)
        m_leafMatrices[i] = Math::Matrix4x4f::Multiply(
            TreeWindRotation(rock[i], 1.0f, 0.0f, 0.0f),
            Math::Matrix4x4f::Multiply(TreeWindRotation(rustle[i], 0.0f, 0.0f, 1.0f), facing));
}

// ---- The wind

CSpeedTreeWind::CSpeedTreeWind(uint32_t instanceCount)
{
    // Each instance keeps a raw pointer back to this object, which is why the class cannot be
    // copied.
    m_instances.reserve(instanceCount);
    for (uint32_t i = 0; i < instanceCount; ++i)
        m_instances.push_back(std::make_unique<WindInstance>(this));
    SetQuantities(1, 1);
}

CSpeedTreeWind::~CSpeedTreeWind() = default;

Graphics::IWindInstance* CSpeedTreeWind::GetInstance(uint32_t index)
{
    return GetWindInstance(index);
}

void CSpeedTreeWind::Advance(double time, const float (&cameraVector)[3], bool updateBranchMatrices,
                             bool updateLeafMatrices)
{
    for (const std::unique_ptr<WindInstance>& instance : m_instances)
        instance->Advance(time, cameraVector, updateBranchMatrices, updateLeafMatrices);
}

void CSpeedTreeWind::SetQuantities(int32_t branchCount, int32_t leafCount)
{
    // Applied here so that instances receive usable sizes: a document with 0 branches gets 1, and
    // one with 12 gets 7. Leaves have no upper bound here.
    m_branchMatrixCount = std::clamp(branchCount, 1, kMaxBranchMatrices);
    m_leafMatrixCount = std::max(leafCount, 1);
    for (const std::unique_ptr<WindInstance>& instance : m_instances)
        instance->SetQuantities(m_branchMatrixCount, m_leafMatrixCount);
}

void CSpeedTreeWind::SetStrengthAndDirection(float strength, const Math::Vector3f& direction, bool immediate)
{
    m_strengthSetting = std::clamp(strength, 0.0f, 1.0f);
    m_directionSetting = Math::Vector3f::Normalize(direction);
    for (const std::unique_ptr<WindInstance>& instance : m_instances)
        instance->SetTargets(m_strengthSetting, m_directionSetting, immediate);
}

// Instances read these at their next step, so nothing needs to be pushed to them.
void CSpeedTreeWind::SetResponse(float response, float limit)
{
    m_response = response;
    m_responseLimit = limit;
}

void CSpeedTreeWind::SetGustStrength(float minimum, float maximum)
{
    m_gustStrengthMinimum = minimum;
    m_gustStrengthMaximum = maximum;
}

void CSpeedTreeWind::SetGustDuration(float minimum, float maximum)
{
    m_gustDurationMinimum = minimum;
    m_gustDurationMaximum = maximum;
}

void CSpeedTreeWind::SetExponents(float branch, float leaf)
{
    m_branchExponent = branch;
    m_leafExponent = leaf;
}

bool CSpeedTreeWind::Load(const YDBase::YDString& resourceName)
{
    // Blocks until the resource has arrived. The handle stays in scope while the bytes it gives
    // access to are parsed.
    YDResMan::ResourceHandle resource = YDResMan::RequestResourceAndWait(resourceName, kTreeWindReadPriority);
    if (resource.IsEmpty() || !resource.GetData())
    {
        QM_LOG(Error, u"The wind settings \"%ls\" could not be read", resourceName.c_str());
        return false;
    }
    if (!Load(resource.GetData(), resource.GetSize()))
    {
        QM_LOG(Error, u"The wind settings \"%ls\" are damaged and were not loaded", resourceName.c_str());
        return false;
    }
    return true;
}

bool CSpeedTreeWind::Load(const uint8_t* data, size_t size)
{
    // The null and size tests must stay ahead of memcmp, which reads the first eight bytes, and
    // the root struct may be opened only after all the tests have passed.
    if (!data || size <= GFF4::HeaderSize || std::memcmp(data, "GFF V4.0", 8) != 0 ||
        !GFF4StructView::IsReadableFile(data, size) || GFF4StructView::IsRootCut(data, size))
        return false;
    const GFF4StructView root = GFF4StructView::GetRootStruct(data, size);
    const TreeWindFields fields(root);

    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // In document order, both amplitudes are 0 here, so a missing oscillation leaves its values at
    // 0 whatever the speed.
    const float noOscillation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float direction[3];
    float oscillations[4][4];
    float amplitudes[3];
    // All reads that can fail come before the first setter, so a rejected document leaves the
    // current settings untouched.
    if (!fields.Vector(kFieldDirection, 3, zero, direction) ||
        !fields.Vector(kFieldClothAmplitudes, 3, zero, amplitudes))
        return false;
    for (uint32_t i = 0; i < 4; ++i)
        if (!fields.Vector(kFieldOscillations + i, 4, noOscillation, oscillations[i]))
            return false;

    // Immediate, so the loaded wind applies at once instead of blending from the previous one.
    SetStrengthAndDirection(fields.Float(kFieldStrength, 0.0f), Math::Vector3f(direction[0], direction[1], direction[2]),
                            true);
    SetGustStrength(fields.Float(kFieldGustStrengthMinimum, 0.0f), fields.Float(kFieldGustStrengthMaximum, 0.0f));
    SetGustDuration(fields.Float(kFieldGustDurationMinimum, 0.0f), fields.Float(kFieldGustDurationMaximum, 0.0f));
    // The document counts per minute and the step works per second: the default 9.96 becomes
    // 0.166.
    SetGustFrequency(fields.Float(kFieldGustsPerMinute, kDefaultGustsPerMinute) / 60.0f);
    SetQuantities(fields.Byte(kFieldBranchMatrixCount), fields.Byte(kFieldLeafMatrixCount));
    SetResponse(fields.Float(kFieldResponse, 0.0f), fields.Float(kFieldResponseLimit, 0.0f));
    SetMaxBendAngle(fields.Float(kFieldMaxBendAngle, 0.0f));
    SetExponents(fields.Float(kFieldBranchExponent, 0.0f), fields.Float(kFieldLeafExponent, 0.0f));
    for (int32_t i = 0; i < 4; ++i)
    {
        // The document keeps an oscillation as (low amplitude, low speed, high amplitude, high speed).
        const float* o = oscillations[i];
        // The two middle values swap places: (10, 0.01, 4, 0.3) becomes low and high amplitude 10
        // and 4, then low and high speed 0.01 and 0.3.
        SetOscillation(static_cast<Oscillation>(i), WindOscillation{o[0], o[2], o[1], o[3]});
    }
    ClothWindSettings cloth;
    // The order must match the consecutive field labels, as entry i is filled from
    // kFieldClothSettings + i.
    float* clothValues[10] = {&cloth.response,
                              &cloth.responseLimit,
                              &cloth.baseStrength,
                              &cloth.gustStrengthMinimum,
                              &cloth.gustStrengthMaximum,
                              &cloth.gustDurationMinimum,
                              &cloth.gustDurationMaximum,
                              &cloth.calmDurationMinimum,
                              &cloth.calmDurationMaximum,
                              &cloth.varianceScale};
    for (uint32_t i = 0; i < 10; ++i)
        *clothValues[i] = fields.Float(kFieldClothSettings + i, 0.0f);
    std::copy(amplitudes, amplitudes + 3, cloth.varianceAmplitudes);
    SetClothWindSettings(cloth);
    return true;
}
}
