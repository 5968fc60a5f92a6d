#pragma once
// What the sounds of objects ask of an area: the reverb environment at a point (the smallest reverb
// zone of the area that holds it, else the area's default; the area answers) and the path-finding
// grid's sound type at a point (none until the grids carry sound types).
//
// Update thread only.

#include "base/app/services/InstalledService.h"
#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"

#include <cstdint>

class AreaSoundServices : public InstalledService<AreaSoundServices>
{
public:
    virtual ~AreaSoundServices() = default;

    // The area's reverb preset at the point (CCArea::GetReverbPresetAt); empty without the area.
    virtual YDBase::YDString GetSoundEnvironment(ObjectId area, const Math::Vector3f& point);
    // False when the area's grid has no answer for the point.
    virtual bool GetSoundType(ObjectId /*area*/, const Math::Vector3f& /*point*/, uint8_t& /*out*/) { return false; }
};
