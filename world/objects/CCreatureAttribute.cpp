/*
 * Registers the four values by name with the SmartObject base when an attribute is constructed.
 */
#include "world/objects/CCreatureAttribute.h"

CCreatureAttribute::CCreatureAttribute()
{
    DeclareAttribute(u"Base", m_base);
    DeclareAttribute(u"Current", m_current);
    DeclareAttribute(u"Total", m_total);
    DeclareAttribute(u"Modifier", m_modifier);
}

CCreatureAttribute::~CCreatureAttribute() = default;
