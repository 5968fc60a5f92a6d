// Loads a placed object of a test class from outside data: an instance or template struct (GFF
// V3.2) through the instance reader, or a save struct (GFF V4.0) through the save reader with a
// save game being restored, so that queued commands are read too. What was loaded is saved again
// into a document that declares every field and read back into a second object.
#include "base/objects/CGameObjectArray.h"
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/objects/CCObject.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
struct FuzzObject final : CCObject
{
    FuzzObject() : CCObject(GameObjectType::Placeable, InvalidObjectId) {}
    void UpdateHostility() override {}
    void AITick() override {}
};

struct PlainNodeSource final : ICommandNodeSource
{
    CommandNode* NewCommandNode() override { return new CommandNode(); }
    CommandNode* AcquireCommandNode() override { return new CommandNode(); }
    void ReleaseCommandNode(CommandNode* node) override { delete node; }
};

void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    CGameObjectArray::Create();
    static PlainNodeSource nodes;
    SetCommandNodeSource(&nodes);
}

void SaveAndReload(FuzzObject& object)
{
    GFF4Document document;
    GFF4StructDefinition root(YDBase::FourCC("OBJ1"));
    CCObject::DeclareBaseFields(root);
    CCObject::DeclareTemplateField(root);
    CCObject::DeclareOrientationField(root);
    CCObject::DeclareActiveField(root);
    CCObject::DeclareImmortalField(root);
    CCObject::DeclarePlotField(root);
    CCObject::DeclareField16455(root);
    CCObject::DeclareEventScriptField(root);
    CCObject::DeclareCommandFields(root, document);
    CCObject::DeclareVarTableField(root, document);
    CCObject::DeclareEffectsField(root, document);
    CCObject::DeclareAnimationField(root);
    CCObject::DeclareInteractRadiusField(root);
    CCObject::DeclareNameField(root);
    if (document.SetRootStructDefinition(root) != 0 || !document.ApplySchema())
        std::abort();
    CCObject::SaveGameScope scope(true, true);
    GFF4Struct data = document.GetRootStruct();
    object.SaveToGff(data);
    FuzzObject copy;
    if (copy.LoadFromSaveGff(document.GetRootStruct()) != 1)
        std::abort();
    if (copy.GetCommandQueue().Count() != object.GetCommandQueue().Count())
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    FuzzObject object;
    if (size >= 8 && std::memcmp(data, "GFF V4.0", 8) == 0)
    {
        GFF4Document document;
        if (!document.Load(data, size))
            return 0;
        CCObject::SaveGameScope scope(false, true);
        object.LoadFromSaveGff(document.GetRootStruct());
        object.LoadTransformFromGff(document.GetRootStruct(), 0);
    }
    else
    {
        CResGFF gff(data, size, nullptr);
        if (!gff.IsLoaded())
            return 0;
        object.LoadFromGffStruct(gff, CResStruct{}, 0);
    }
    SaveAndReload(object);
    return 0;
}
