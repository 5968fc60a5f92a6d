// Answers the stage lookups of a cutscene on a stage document (GFF V4.0): the counts, places and
// cameras by name, a place's text and the box around the stage. A damaged document must give no
// places, no cameras and no box, never a read outside its bytes or a crash.
#include "story/cutscene/CutsceneStage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const GFF4StructView root = GFF4StructView::GetRootStruct(data, size);
    const YD::CutsceneStage stage(root);
    stage.GetPlaceCount();
    stage.GetCameraCount();
    for (const char16_t* name : {u"door", u"hall", u"wide", u""})
    {
        Math::Vector3f position;
        Math::Quaternion rotation;
        stage.GetPlace(YDBase::YDString(name), position, rotation);
        stage.GetPlaceText(YDBase::YDString(name));
        YD::CutsceneStage::Camera camera;
        stage.GetCamera(YDBase::YDString(name), camera);
    }
    Math::Vector3f low;
    Math::Vector3f high;
    stage.GetBounds(Math::Quaternion(0.0f, 0.0f, 0.7071068f, 0.7071068f), Math::Vector3f(5.0f, 0.0f, 0.0f), low, high);
    return 0;
}
