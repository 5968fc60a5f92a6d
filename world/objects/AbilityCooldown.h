#pragma once
// AbilityCooldown: the cooldown of one ability of a creature, kept by its stats. An instance bound
// to it publishes these two attributes as its own, so the interface follows the cooldown without a
// copy.
//
// Update thread only.

#include "messages/smartdata/AttributeTypes.h"

class AbilityCooldown
{
public:
    // Seconds left.
    SmartData::FloatAttribute& RemainingTime() { return m_remainingTime; }
    // The share of the cooldown still to run, 0 to 1.
    SmartData::FloatAttribute& Fraction() { return m_fraction; }

private:
    SmartData::FloatAttribute m_remainingTime{0.0f};
    SmartData::FloatAttribute m_fraction{0.0f};
};
