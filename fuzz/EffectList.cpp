// Loads the effect list of a save struct (field 16623, a list of "GME1") from outside data into a
// placed object, applies what it loaded again, runs the object's effect update over it, and saves
// the list into a document of its own that a second object reads back: what one writes, the
// other must find.
#include "base/objects/CGameObjectArray.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/SEffectsHolder.h"
#include "world/objects/CCObject.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
struct EffectHolderObject final : CCObject
{
    EffectHolderObject() : CCObject(GameObjectType::Placeable, InvalidObjectId) {}
    void UpdateHostility() override {}
    void AITick() override {}
};

int32_t KeptEffects(EffectHolderObject& object)
{
    int32_t kept = 0;
    const EffectList* list = object.GetEffectList();
    for (int32_t i = 0; list && i < list->Count(); ++i)
        kept += list->At(i)->IsMarkedInvalid() ? 0 : 1;
    return kept;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registry = [] {
        CGameObjectArray::Create();
        return true;
    }();
    (void)registry;
    GFF4Document input;
    if (!input.Load(data, size))
        return 0;
    EffectHolderObject object;
    object.LoadEffectsFromGff(input.GetRootStruct());
    object.ResumeEffects(true);
    object.UpdateEffects();

    GFF4Document output;
    GFF4StructDefinition root(YDBase::FourCC("OBJ1"));
    SEffectsHolder::DeclareEffectListField(root, output);
    if (output.SetRootStructDefinition(root) != 0 || !output.ApplySchema())
        std::abort();
    GFF4Struct written = output.GetRootStruct();
    object.SaveEffectsToGff(written);
    EffectHolderObject copy;
    copy.LoadEffectsFromGff(output.GetRootStruct());
    if (copy.GetEffectList()->Count() != KeptEffects(object))
        std::abort();
    return 0;
}
