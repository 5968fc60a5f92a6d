/*
 * Binds the tint member to its published name and zeroes it.
 */
#include "world/objects/PortraitProperties.h"

PortraitProperties::PortraitProperties()
{
    DeclareAttribute(u"PortraitTint", m_tint);
    m_tint.SetValue(0.0f);
}

PortraitProperties::~PortraitProperties() = default;
