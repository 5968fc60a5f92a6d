#pragma once
// The gust parameters of a cloth's wind: what a cloth's description gives it and what it takes
// over from its world's wind, in the order both hold them.

namespace GraphicsStructures
{
struct ClothWindSettings
{
    float response = 0.0f;
    float responseLimit = 0.0f;
    float baseStrength = 0.0f;
    float gustStrengthMinimum = 0.0f;
    float gustStrengthMaximum = 0.0f;
    float gustDurationMinimum = 0.0f;
    float gustDurationMaximum = 0.0f;
    float calmDurationMinimum = 0.0f;
    float calmDurationMaximum = 0.0f;
    float varianceScale = 0.0f;
    float varianceAmplitudes[3] = {0.0f, 0.0f, 0.0f};
};
}
