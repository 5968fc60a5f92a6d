// The creature's template and its save structs.

#include "world/objects/CCCreature.h"

#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"

namespace
{
constexpr uint32_t PlayerCreatureField = 16208;
constexpr uint32_t MapZoomField = 16295;
constexpr uint32_t LegendVisibleField = 16296;
constexpr uint32_t TimePlayedField = 16298;
}

bool CCCreature::LoadFromTemplate(const CResGFF& gff, CResStruct top, const GFF4Struct* saved, uint32_t flag)
{
    if (!gff.IsLoaded() || !CCObject::LoadFromGffStruct(gff, top, flag))
        return false;
    bool found = false;
    m_charType = gff.ReadFieldBYTE(top, "CharType", found, m_charType);
    // The saved state of this first form is the identity the struct carries; the id was taken
    // when the creature was made.
    if (saved && !saved->IsEmpty())
    {
        const YDBase::YDString tag = saved->ReadStringField(TagField, GetTag());
        if (!tag.empty())
            SetTag(tag);
    }
    return true;
}

int32_t CCCreature::DeclareCreatureStruct(GFF4Document& document)
{
    GFF4StructDefinition definition(CreatureStructType);
    DeclareBaseFields(definition);
    DeclareTemplateField(definition);
    DeclareEventScriptField(definition);
    return document.AddStructDefinition(definition);
}

int32_t CCCreature::DeclarePlayerStruct(GFF4Document& document)
{
    // Declaring the creature struct again finds the one already declared.
    const int32_t creature = DeclareCreatureStruct(document);
    if (creature < 0)
        return -1;
    GFF4StructDefinition definition(PlayerStructType);
    definition.AddField(PlayerCreatureField, GFF4::StructFlag | GFF4::ReferenceFlag | static_cast<uint32_t>(creature));
    definition.AddField(MapZoomField, GFF4::Float);
    definition.AddField(LegendVisibleField, GFF4::UInt8);
    definition.AddField(TimePlayedField, GFF4::Int32);
    return document.AddStructDefinition(definition);
}

int32_t CCCreature::DefineSaveStructs(GFF4Document& document)
{
    return DeclarePlayerStruct(document);
}
