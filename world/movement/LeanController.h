#pragma once
// LeanController: turns the turn rate of a running creature into a lean in [-1, 1] (negative
// leans left), eased so that a swerve builds up and a straight run relaxes it.
// InclineController: holds two values and no behaviour; slopes do not tilt the locomotion.

#include "base/math/Vector3f.h"

#include <cstdint>

class LeanController
{
public:
    virtual ~LeanController() = default;

    // The lean after the frame's milliseconds of turning from the last direction to this one.
    float Update(float milliseconds, const Math::Vector3f& direction);
    // Eases the lean back toward upright.
    void Relax(float milliseconds);
    void Reset();
    float GetLean() const { return m_lean; }

private:
    Math::Vector3f m_lastDirection{0.0f, 0.0f, 0.0f};
    float m_lean = 0.0f;
    float m_rate = 0.0f;
    int32_t m_started = 0;
};

class InclineController
{
public:
    virtual ~InclineController() = default;

private:
    float m_first = 0.0f;
    float m_second = 0.0f;
};
