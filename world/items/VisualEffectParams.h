#pragma once
// VisualEffectParams: what a visual-effect object is bound with: the visual-effect row, a word, a
// scale and an optional tint that overrides the row's.

#include "base/math/Vector4f.h"

#include <cstdint>
#include <memory>

struct VisualEffectParams
{
    int32_t row = 0;
    uint32_t word = 0;
    float scale = 1.0f;

    VisualEffectParams() = default;
    VisualEffectParams(const VisualEffectParams& other) { *this = other; }
    VisualEffectParams& operator=(const VisualEffectParams& other)
    {
        row = other.row;
        word = other.word;
        scale = other.scale;
        if (other.m_tint)
            SetTint(*other.m_tint);
        else
            m_tint.reset();
        return *this;
    }

    // Red, green, blue, alpha in 0..1; made on first use, copied into later.
    void SetTint(const Math::Vector4f& colour)
    {
        if (!m_tint)
            m_tint = std::make_unique<Math::Vector4f>(colour);
        else
            *m_tint = colour;
    }
    const Math::Vector4f* GetTint() const { return m_tint.get(); }

private:
    std::unique_ptr<Math::Vector4f> m_tint;
};
