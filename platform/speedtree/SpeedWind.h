#pragma once
// The tree kit's wind, headless (see SpeedTreeRT.h for what the kit leaves out). A wind reads the
// twelve-line wind text, keeps what its setters are given, and Advance makes deterministic
// matrices and leaf angles from the time and the strength:
//   - wind matrix i is a rotation about the axis (-dy, dx, 0) (normalised; (0, 1, 0) for a
//     vertical or zero direction) by strength x MaxBendAngle x (0.5 + 0.5 sin(time x (i + 1)))
//     degrees;
//   - rock angle k = strength x the rocking high angle x sin(time + k), rustle angle k = strength
//     x the rustling high angle x sin(2 time + k), in degrees.
// Gusts are stored but do not move the strength: the final strength is the strength set.

#include <cstdint>
#include <vector>

class CSpeedWind
{
public:
    static constexpr int32_t kMaxWindMatrices = 16;
    static constexpr int32_t kMaxLeafAngles = 32;

    CSpeedWind();
    ~CSpeedWind();
    CSpeedWind(const CSpeedWind&) = delete;
    CSpeedWind& operator=(const CSpeedWind&) = delete;

    // Lines of "Key value ..." separated by line feeds (a carriage return before one is allowed).
    // Each of the twelve keys takes its own number of values; an unknown key, a missing or extra
    // value, a bad number, or counts outside 1 to kMaxWindMatrices / kMaxLeafAngles fail the load
    // and leave the wind as it was.
    bool Load(const char* text, int32_t length);
    void SetWindStrengthAndDirection(float strength, float x, float y, float z);
    void GetWindStrengthAndDirection(float& strength, float& x, float& y, float& z) const;
    void SetGusting(float strengthMinimum, float strengthMaximum, float frequency, float durationMinimum,
                    float durationMaximum);
    void GetGusting(float& strengthMinimum, float& strengthMaximum, float& frequency, float& durationMinimum,
                    float& durationMaximum) const;
    void Advance(float time, bool updateMatrices, bool updateLeafAngles, float cameraX, float cameraY, float cameraZ);

    int32_t GetNumWindMatrices() const { return m_matrixCount; }
    // 16 floats, rows of the rotation for column vectors; null for an index out of range.
    const float* GetWindMatrix(int32_t index) const;
    int32_t GetNumLeafAngleMatrices() const { return m_leafAngleCount; }
    const float* GetRockAngles() const { return m_rockAngles.data(); }
    const float* GetRustleAngles() const { return m_rustleAngles.data(); }
    float GetFinalStrength() const { return m_strength; }
    float GetMaxBendAngle() const { return m_maxBendAngle; }
    bool IsLoaded() const { return m_loaded; }

private:
    void Resize();

    bool m_loaded = false;
    int32_t m_matrixCount = 1;
    int32_t m_leafAngleCount = 1;
    float m_response[2] = {};
    float m_maxBendAngle = 0.0f;
    float m_branchExponent = 0.0f;
    float m_leafExponent = 0.0f;
    float m_oscillation[4][4] = {};
    float m_strength = 0.0f;
    float m_direction[3] = {1.0f, 0.0f, 0.0f};
    float m_gusts[5] = {};
    std::vector<float> m_matrices;
    std::vector<float> m_rockAngles;
    std::vector<float> m_rustleAngles;
};
