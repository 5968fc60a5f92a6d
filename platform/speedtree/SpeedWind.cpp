/*
 * Parses a line-based wind description into settings and turns time, strength and direction into
 * bend matrices and leaf angles. Load stages its values and commits them once the whole text has
 * passed, then Resize rebuilds the output arrays to the new counts. The setters store their inputs
 * without touching those arrays, so a change of strength or direction shows in matrices and angles
 * at the next Advance. The readers hand out pointers into the same arrays, which a later
 * successful Load may reallocate.
 */
#include "platform/speedtree/SpeedWind.h"

#include "platform/speedtree/StandIn.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;

// The position of an entry in the table below is its identity: Load addresses values and seen by
// fixed index (0 for the counts, 8 to 11 for the oscillations), so reordering the table means
// renumbering Load.
struct Key
{
    const char* name;
    int values;
};

// The keys of the wind text, each with the number of values it takes.
constexpr Key kKeys[] = {
    {"NumWindMatricesAndLeafAngles", 2}, {"WindResponseAndLimit", 2},        {"MaxBendAngle", 1},
    {"BranchExponent", 1},               {"LeafExponent", 1},                {"GustStrengthMinMax", 2},
    {"GustDurationMinMax", 2},           {"GustFrequency", 1},               {"BranchOscillationX_LaLsHaHs", 4},
    {"BranchOscillationY_LaLsHaHs", 4},  {"LeafRocking_LaLsHaHs", 4},        {"LeafRustling_LaLsHaHs", 4},
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The whole word has to be a number: "1.5x" stops the conversion before the end and fails. The
// finite test is needed because from_chars also accepts "inf" and "nan". The conversion ignores
// the locale, so the decimal sign is a point everywhere.
bool ParseNumber(std::string_view word, float& value)
{
    const char* end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, value);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}
}

CSpeedWind::CSpeedWind() { Resize(); }
CSpeedWind::~CSpeedWind() = default;

void CSpeedWind::Resize()
{
    m_matrices.assign(size_t(m_matrixCount) * 16, 0.0f);
    // The diagonal of a 4 x 4 matrix lies at elements 0, 5, 10 and 15, so each matrix is the
    // identity until Advance is asked to update matrices.
    for (int32_t i = 0; i < m_matrixCount; ++i)
        for (int r = 0; r < 4; ++r)
            m_matrices[size_t(i) * 16 + size_t(r) * 5] = 1.0f;
    m_rockAngles.assign(size_t(m_leafAngleCount), 0.0f);
    m_rustleAngles.assign(size_t(m_leafAngleCount), 0.0f);
}

bool CSpeedWind::Load(const char* text, int32_t length)
{
    SpeedTreeStandIn::Control::Record("CSpeedWind::Load", {double(length)});
    // The call is recorded before this test, so refused loads show in the journal too. Empty text
    // with a valid pointer passes and keeps the settings, but still resets the matrices and
    // angles.
    if (!text || length < 0)
        return false;
    // Parsed values wait here, and members are written only after the last line has passed; that
    // is what lets a bad line leave the wind unchanged.
    float values[std::size(kKeys)][4] = {};
    bool seen[std::size(kKeys)] = {};
    std::string_view rest(text, size_t(length));
    while (!rest.empty())
    {
        const size_t lineEnd = rest.find('\n');
        std::string_view line = rest.substr(0, lineEnd);
        // The last line may lack a line feed. Without the npos case, lineEnd + 1 would wrap to 0
        // and the same line would be read forever.
        rest = lineEnd == std::string_view::npos ? std::string_view() : rest.substr(lineEnd + 1);
        // The longest valid line has five words, a key and four values. The sixth slot lets one
        // extra value reach the count test below; a seventh word is refused while splitting.
        std::string_view words[6];
        int count = 0;
        size_t at = 0;
        while (at < line.size())
        {
            while (at < line.size() && IsBlank(line[at]))
                ++at;
            // Trailing blanks, including the carriage return of a CR LF ending, end the line here
            // without making an empty word.
            if (at == line.size())
                break;
            const size_t start = at;
            while (at < line.size() && !IsBlank(line[at]))
                ++at;
            if (count == 6)
                return false;
            words[count++] = line.substr(start, at - start);
        }
        if (count == 0)
            continue;
        size_t key = 0;
        while (key < std::size(kKeys) && words[0] != kKeys[key].name)
            ++key;
        // The count excludes the key itself: "GustFrequency 2" has two words and one value, which
        // matches its entry.
        if (key == std::size(kKeys) || count - 1 != kKeys[key].values)
            return false;
        for (int v = 0; v < kKeys[key].values; ++v)
            if (!ParseNumber(words[v + 1], values[key][v]))
                return false;
        // A repeated key is allowed and its last line wins, though every occurrence must parse.
        // Keys that are absent keep the value the wind already had.
        seen[key] = true;
    }
    if (seen[0])
    {
        const float matrices = values[0][0];
        const float angles = values[0][1];
        // Counts arrive as floats, so "2.5" is refused instead of being cut to 2. The range is
        // tested before the casts, and this is the last check that can refuse the text, so the
        // member writes start after it.
        if (matrices != std::floor(matrices) || angles != std::floor(angles) || matrices < 1 ||
            matrices > kMaxWindMatrices || angles < 1 || angles > kMaxLeafAngles)
            return false;
        m_matrixCount = static_cast<int32_t>(matrices);
        m_leafAngleCount = static_cast<int32_t>(angles);
    }
    if (seen[1])
        std::copy(values[1], values[1] + 2, m_response);
    if (seen[2])
        m_maxBendAngle = values[2][0];
    if (seen[3])
        m_branchExponent = values[3][0];
    if (seen[4])
        m_leafExponent = values[4][0];
    if (seen[5])
    {
        // m_gusts follows the argument order of SetGusting: strength minimum and maximum,
        // frequency, duration minimum and maximum. The text gives the durations before the
        // frequency, hence slots 3 and 4 for key 6 and slot 2 for key 7.
        m_gusts[0] = values[5][0];
        m_gusts[1] = values[5][1];
    }
    if (seen[6])
    {
        m_gusts[3] = values[6][0];
        m_gusts[4] = values[6][1];
    }
    if (seen[7])
        m_gusts[2] = values[7][0];
    // Rows 0 and 1 take the branch oscillations, row 2 rocking and row 3 rustling; Advance reads
    // column 2 of the last two rows.
    for (int k = 0; k < 4; ++k)
        if (seen[8 + k])
            std::copy(values[8 + k], values[8 + k] + 4, m_oscillation[k]);
    Resize();
    m_loaded = true;
    return true;
}

void CSpeedWind::SetWindStrengthAndDirection(float strength, float x, float y, float z)
{
    SpeedTreeStandIn::Control::Record("CSpeedWind::SetWindStrengthAndDirection", {strength, x, y, z});
    m_strength = strength;
    m_direction[0] = x;
    m_direction[1] = y;
    m_direction[2] = z;
}

void CSpeedWind::GetWindStrengthAndDirection(float& strength, float& x, float& y, float& z) const
{
    strength = m_strength;
    x = m_direction[0];
    y = m_direction[1];
    z = m_direction[2];
}

void CSpeedWind::SetGusting(float strengthMinimum, float strengthMaximum, float frequency, float durationMinimum,
                            float durationMaximum)
{
    SpeedTreeStandIn::Control::Record("CSpeedWind::SetGusting",
                                      {strengthMinimum, strengthMaximum, frequency, durationMinimum, durationMaximum});
    m_gusts[0] = strengthMinimum;
    m_gusts[1] = strengthMaximum;
    m_gusts[2] = frequency;
    m_gusts[3] = durationMinimum;
    m_gusts[4] = durationMaximum;
}

void CSpeedWind::GetGusting(float& strengthMinimum, float& strengthMaximum, float& frequency, float& durationMinimum,
                            float& durationMaximum) const
{
    strengthMinimum = m_gusts[0];
    strengthMaximum = m_gusts[1];
    frequency = m_gusts[2];
    durationMinimum = m_gusts[3];
    durationMaximum = m_gusts[4];
}

// The result depends on the given time and the stored state, not on earlier calls, so time may
// jump or run backwards. The camera position and the leaf-angle flag are just recorded.
void CSpeedWind::Advance(float time, bool updateMatrices, bool updateLeafAngles, float cameraX, float cameraY,
                         float cameraZ)
{
    SpeedTreeStandIn::Control::Record("CSpeedWind::Advance", {time, double(updateMatrices), double(updateLeafAngles),
                                                              cameraX, cameraY, cameraZ});
    if (updateMatrices)
    {
        // The axis is horizontal and at right angles to the wind, so a positive angle tips the z
        // axis downwind. Wind along (1, 0, 0) gives the axis (0, 1, 0), and (0, 0, 1) then turns
        // towards +x. Normalising makes the length of the direction irrelevant to the bend.
        float axis[3] = {-m_direction[1], m_direction[0], 0.0f};
        const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1]);
        if (length > 1e-6f)
        {
            axis[0] /= length;
            axis[1] /= length;
        }
        else
        {
            axis[0] = 0.0f;
            axis[1] = 1.0f;
        }
        for (int32_t i = 0; i < m_matrixCount; ++i)
        {
            // The bracket swings between 0 and 1, faster for higher i. With strength 1, a maximum
            // bend of 30 and time 0 it is 0.5, so every matrix bends by 15 degrees.
            const float degrees =
                m_strength * m_maxBendAngle * (0.5f + 0.5f * std::sin(time * float(i + 1)));
            const float angle = degrees * kDegreesToRadians;
            const float c = std::cos(angle);
            const float s = std::sin(angle);
            const float t = 1.0f - c;
            const float x = axis[0];
            const float y = axis[1];
            const float z = axis[2];
            // This is the axis-angle rotation, stored row by row; it needs a unit axis to stay a
            // pure rotation.
            const float rotation[16] = {t * x * x + c,     t * x * y - s * z, t * x * z + s * y, 0.0f,
                                        t * x * y + s * z, t * y * y + c,     t * y * z - s * x, 0.0f,
                                        t * x * z - s * y, t * y * z + s * x, t * z * z + c,     0.0f,
                                        0.0f,              0.0f,              0.0f,              1.0f};
            std::copy(rotation, rotation + 16, &m_matrices[size_t(i) * 16]);
        }
    }
    // The rocking and rustling angles follow the time whatever the leaf-angle flag says: the
    // flag only asks for the leaf matrices, which this kit does not make.
    for (int32_t k = 0; k < m_leafAngleCount; ++k)
    {
        // Adding k shifts each angle by one radian of phase, so the leaves do not move in step.
        // With strength 0.5, a rocking value of 10 and time 0, angle 1 is 0.5 x 10 x sin(1), about
        // 4.2 degrees.
        m_rockAngles[size_t(k)] = m_strength * m_oscillation[2][2] * std::sin(time + float(k));
        m_rustleAngles[size_t(k)] = m_strength * m_oscillation[3][2] * std::sin(2.0f * time + float(k));
    }
}

const float* CSpeedWind::GetWindMatrix(int32_t index) const
{
    if (index < 0 || index >= m_matrixCount)
        return nullptr;
    return &m_matrices[size_t(index) * 16];
}
