#pragma once
// SoundEmitter and SoundInstance: a point that carries sounds and one playing sound event, as game
// objects hold them. Without an output device they keep their state (position, changed flag,
// environment, binding, parameters) and play nothing; the event system fills them in when it comes.
//
// Update thread only.

#include "base/app/services/ISoundObjects.h"

#include <utility>
#include <vector>

class SoundInstance;

class SoundEmitter final : public Ydrin::ISoundEmitter
{
public:
    const Math::Vector3f& GetPosition() const override { return m_position; }
    void MoveTo(const Math::Vector3f& position) override;
    bool IsChanged() const override { return m_changed; }
    void ClearChanged() override { m_changed = false; }
    void SetEnvironment(const YDBase::YDString& name) override { m_environment = name; }
    void StopAll() override;
    void TurnTo(const Math::Vector4f& rotation) override
    {
        if (rotation == m_rotation)
            return;
        m_rotation = rotation;
        m_changed = true;
    }
    // Only this emitter's own instances are carried: an instance tells its emitter when it goes.
    void AttachSound(Ydrin::ISoundInstance* instance) override;
    const Math::Vector4f& GetRotation() const { return m_rotation; }
    const YDBase::YDString& GetEnvironment() const { return m_environment; }

    // Instances tell their emitter when they are made and destroyed.
    void Attach(SoundInstance* instance) { m_instances.push_back(instance); }
    void Detach(SoundInstance* instance);

private:
    Math::Vector3f m_position{0.0f, 0.0f, 0.0f};
    Math::Vector4f m_rotation{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_changed = false;
    YDBase::YDString m_environment;
    std::vector<SoundInstance*> m_instances;
};

class SoundInstance final : public Ydrin::ISoundInstance
{
public:
    explicit SoundInstance(SoundEmitter& emitter);
    ~SoundInstance() override;
    SoundInstance(const SoundInstance&) = delete;
    SoundInstance& operator=(const SoundInstance&) = delete;

    void Set3D(bool positioned) override { m_positioned = positioned; }
    void SetLevel(float level) override { m_level = level; }
    void Stop() override { m_playing = false; }
    YDBase::YDString GetEventName() const override { return m_eventName; }
    bool Bind(const YDBase::YDString& eventName) override;
    void SetParameter(const YDBase::YDString& name, float value) override;
    // Starts only a bound instance.
    bool Start() override;
    YDBase::YDString GetPlayingResource() const override { return m_playing ? m_eventName : YDBase::YDString(); }

    bool IsPlaying() const override { return m_playing; }
    // Without an output device an event has no length and a started one stands at its start.
    int32_t GetLengthMs() const override { return 0; }
    bool GetPlayPosition(int64_t& milliseconds) const override
    {
        if (!m_playing)
            return false;
        milliseconds = 0;
        return true;
    }
    bool HasActiveChannels() const override { return m_playing; }
    void Release() override
    {
        m_playing = false;
        m_eventName.clear();
    }
    const SoundEmitter& GetEmitter() const { return m_emitter; }
    bool IsPositioned() const { return m_positioned; }
    float GetLevel() const { return m_level; }
    // 0 for a parameter never set.
    float GetParameter(const YDBase::YDString& name) const;

private:
    SoundEmitter& m_emitter;
    YDBase::YDString m_eventName;
    std::vector<std::pair<YDBase::YDString, float>> m_parameters;
    bool m_positioned = true;
    bool m_playing = false;
    float m_level = 1.0f;
};
