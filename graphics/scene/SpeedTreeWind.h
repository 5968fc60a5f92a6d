#pragma once
// GraphicsStructures::CSpeedTreeWind: an area's vegetation wind. One set of settings, read from the
// area's wind settings document, drives a few independent wind instances; each runs its own gusts
// and smoothing and yields a strength and direction, branch bending matrices, leaf orientation
// matrices, leaf angles and a wind time. Wind users follow one instance each through the scene's
// wind world, so that neighbouring trees do not sway in lockstep. The settings also carry the gust
// parameters that cloth takes over from its world's wind.
//
// Angles in the settings are degrees. Matrices carry their rotation in the upper-left 3x3 block
// (the rest is that of the identity); a fresh matrix has the diagonal (1, 1, 1.1, 1), the third-axis
// scale that leaf matrices keep.
//
// Update thread only: the world advances the wind once per frame, and wind users read it between.

#include "base/app/services/IVegetation.h"
#include "base/math/Matrix4x4f.h"
#include "base/math/SharedRandom.h"
#include "graphics/scene/ClothWindSettings.h"
#include "graphics/scene/WindWorld.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace GraphicsStructures
{
class CSpeedTreeWind final : public SpeedTreeWind, public Graphics::IWindInstanceContainer
{
public:
    static constexpr int32_t kMaxBranchMatrices = 7;
    // The scale a fresh matrix carries on its third axis.
    static constexpr float kLeafDepthScale = 1.1f;
    // The wind document's fields (all in its root struct).
    static constexpr uint32_t kFieldStrength = 22003;
    static constexpr uint32_t kFieldDirection = 22004;
    static constexpr uint32_t kFieldGustStrengthMinimum = 22010;
    static constexpr uint32_t kFieldGustStrengthMaximum = 22011;
    static constexpr uint32_t kFieldGustDurationMinimum = 22012;
    static constexpr uint32_t kFieldGustDurationMaximum = 22013;
    static constexpr uint32_t kFieldGustsPerMinute = 3730;
    static constexpr uint32_t kFieldBranchMatrixCount = 22020;
    static constexpr uint32_t kFieldLeafMatrixCount = 22021;
    static constexpr uint32_t kFieldResponse = 22022;
    static constexpr uint32_t kFieldResponseLimit = 22023;
    static constexpr uint32_t kFieldMaxBendAngle = 22024;
    static constexpr uint32_t kFieldBranchExponent = 22025;
    static constexpr uint32_t kFieldLeafExponent = 22026;
    // Branch sway, branch bend, leaf rock, leaf rustle.
    static constexpr uint32_t kFieldOscillations = 22027;
    // The ten cloth settings, 22031 to 22040, then the variance amplitudes.
    static constexpr uint32_t kFieldClothSettings = 22031;
    static constexpr uint32_t kFieldClothAmplitudes = 22041;
    // Gusts per minute of a document that does not say.
    static constexpr float kDefaultGustsPerMinute = 9.96f;

    // Amplitudes in degrees, speeds in radians per second; at a wind factor f (0 to 1) each is
    // low + (high - low) x f.
    struct WindOscillation
    {
        float lowAmplitude = 10.0f;
        float highAmplitude = 4.0f;
        float lowSpeed = 0.01f;
        float highSpeed = 0.3f;
    };

    struct WindOscillator
    {
        // value i = sin(i x 2 pi / count + phase) x amplitude.
        void Advance(float seconds, float factor, const WindOscillation& oscillation);
        float phase = 0.0f;
        std::vector<float> values;
    };

    // A smoothed value: the change per step may grow by at most the limit per second squared.
    struct WindChannel
    {
        void Update(float seconds, float response, float limit);
        float target = 0.0f;
        float current = 0.0f;
        float lastChange = 0.0f;
        float lastStep = 0.0f;
    };

    class WindInstance final : public Graphics::IWindInstance
    {
    public:
        explicit WindInstance(const CSpeedTreeWind* owner);

        float GetStrength() const override { return m_strength.current; }
        void GetDirection(float (&direction)[3]) const override;
        uint32_t GetBranchMatrixCount() const override { return static_cast<uint32_t>(m_branchMatrices.size()); }
        const Math::Matrix4x4f* GetBranchMatrix(uint32_t index) const override;
        uint32_t GetLeafMatrixCount() const override { return static_cast<uint32_t>(m_leafMatrices.size()); }
        const Math::Matrix4x4f* GetLeafMatrix(uint32_t index) const override;
        bool GetLeafRustleAngles(float* angles, size_t count) const override;
        bool GetLeafRockAngles(float* angles, size_t count) const override;
        float GetWindTime() const override { return m_windTime; }
        const ClothWindSettings* GetClothWindSettings() const override;

        // To `time` (seconds); the camera vector is taken as a direction.
        void Advance(double time, const float (&cameraVector)[3], bool updateBranchMatrices, bool updateLeafMatrices);
        void SetQuantities(int32_t branchCount, int32_t leafCount);
        void SetTargets(float strength, const Math::Vector3f& direction, bool immediate);

        float GetBend() const { return m_bend; }
        float GetGust() const { return m_gust; }
        double GetGustEnd() const { return m_gustEnd; }
        const WindChannel& GetStrengthChannel() const { return m_strength; }
        const WindOscillator& GetOscillator(int32_t which) const { return m_oscillators[which]; }

    private:
        void UpdateBranchMatrices();
        void UpdateLeafMatrices(const float (&cameraVector)[3]);

        const CSpeedTreeWind* m_owner;
        // Kept in double so that the step between two frames stays exact late in a long run.
        double m_lastTime = 0.0;
        float m_gust = 0.0f;
        double m_gustEnd = 0.0;
        WindOscillator m_oscillators[4];
        WindChannel m_strength;
        WindChannel m_direction[3];
        float m_bend = 0.0f;
        std::vector<Math::Matrix4x4f> m_branchMatrices;
        std::vector<Math::Matrix4x4f> m_leafMatrices;
        float m_windTime = 0.0f;
    };

    // The oscillators of an instance, in the order of the settings' oscillations.
    enum Oscillation : int32_t
    {
        BranchSway = 0,
        BranchBend = 1,
        LeafRock = 2,
        LeafRustle = 3,
    };

    explicit CSpeedTreeWind(uint32_t instanceCount);
    ~CSpeedTreeWind() override;
    CSpeedTreeWind(const CSpeedTreeWind&) = delete;
    CSpeedTreeWind& operator=(const CSpeedTreeWind&) = delete;

    // ---- SpeedTreeWind: the area's wind as its layout loads it
    // Reads the named wind settings document; false (settings kept) when it cannot be read.
    bool Load(const YDBase::YDString& resourceName) override;
    Math::Vector3f GetDirection() const override { return m_directionSetting; }
    float GetStrength() const override { return m_strengthSetting; }

    // ---- Graphics::IWindInstanceContainer
    uint32_t GetInstanceCount() const override { return static_cast<uint32_t>(m_instances.size()); }
    Graphics::IWindInstance* GetInstance(uint32_t index) override;
    void Advance(double time, const float (&cameraVector)[3], bool updateBranchMatrices,
                 bool updateLeafMatrices) override;

    // A document's bytes; false, with nothing changed, when they are missing, too short, not
    // GFF V4.0 or hold a vector field as a list of the wrong length.
    bool Load(const uint8_t* data, size_t size);
    // Branch matrices 1 to 7, leaf matrices at least 1; every instance rebuilds its arrays.
    void SetQuantities(int32_t branchCount, int32_t leafCount);
    void SetStrengthAndDirection(float strength, const Math::Vector3f& direction, bool immediate);
    void SetMaxBendAngle(float degrees) { m_maxBendAngle = degrees; }
    void SetResponse(float response, float limit);
    void SetGustStrength(float minimum, float maximum);
    void SetGustDuration(float minimum, float maximum);
    void SetGustFrequency(float perSecond) { m_gustFrequency = perSecond; }
    void SetExponents(float branch, float leaf);
    void SetOscillation(Oscillation which, const WindOscillation& oscillation) { m_oscillations[which] = oscillation; }
    void SetClothWindSettings(const ClothWindSettings& settings) { m_cloth = settings; }

    float GetMaxBendAngle() const { return m_maxBendAngle; }
    float GetResponse() const { return m_response; }
    float GetResponseLimit() const { return m_responseLimit; }
    float GetGustStrengthMinimum() const { return m_gustStrengthMinimum; }
    float GetGustStrengthMaximum() const { return m_gustStrengthMaximum; }
    float GetGustDurationMinimum() const { return m_gustDurationMinimum; }
    float GetGustDurationMaximum() const { return m_gustDurationMaximum; }
    float GetGustFrequency() const { return m_gustFrequency; }
    float GetBranchExponent() const { return m_branchExponent; }
    float GetLeafExponent() const { return m_leafExponent; }
    int32_t GetBranchMatrixCount() const { return m_branchMatrixCount; }
    int32_t GetLeafMatrixCount() const { return m_leafMatrixCount; }
    const WindOscillation& GetOscillation(Oscillation which) const { return m_oscillations[which]; }
    const ClothWindSettings& GetClothWindSettings() const { return m_cloth; }
    WindInstance* GetWindInstance(uint32_t index) const
    {
        return index < m_instances.size() ? m_instances[index].get() : nullptr;
    }
    // The generator the instances draw their gusts from (tests put it back to a known state).
    RandomGenerator& GetGustSource() const { return m_gustSource; }

private:
    float m_maxBendAngle = 35.0f;
    float m_response = 0.4f;
    float m_responseLimit = 0.01f;
    float m_gustStrengthMinimum = 0.0f;
    float m_gustStrengthMaximum = 1.0f;
    float m_gustDurationMinimum = 0.0f;
    float m_gustDurationMaximum = 1.0f;
    float m_gustFrequency = 10.0f;
    float m_branchExponent = 1.0f;
    float m_leafExponent = 1.0f;
    int32_t m_branchMatrixCount = 1;
    int32_t m_leafMatrixCount = 1;
    float m_strengthSetting = 1.0f;
    Math::Vector3f m_directionSetting{0.0f, 0.0f, 0.0f};
    WindOscillation m_oscillations[4];
    ClothWindSettings m_cloth;
    std::vector<std::unique_ptr<WindInstance>> m_instances;
    mutable RandomGenerator m_gustSource;
};
}
