#include "world/actions/CScriptLocationValue.h"

#include "resources/gff32/CResGFF.h"

// Every read and every write is made even after one fails: a partial location keeps what was
// found, and a caller that accepts it still gets all of it.

bool CScriptLocationValue::LoadFromGff(const CResGFF& gff, CResStruct source)
{
    bool found[7] = {};
    area = gff.ReadFieldDWORD(source, "Area", found[0], 0);
    orientation.x = gff.ReadFieldFLOAT(source, "OrientationX", found[1], 0.0f);
    orientation.y = gff.ReadFieldFLOAT(source, "OrientationY", found[2], 0.0f);
    orientation.z = gff.ReadFieldFLOAT(source, "OrientationZ", found[3], 0.0f);
    position.x = gff.ReadFieldFLOAT(source, "PositionX", found[4], 0.0f);
    position.y = gff.ReadFieldFLOAT(source, "PositionY", found[5], 0.0f);
    position.z = gff.ReadFieldFLOAT(source, "PositionZ", found[6], 0.0f);
    bool all = true;
    for (bool f : found)
        all = all && f;
    return all;
}

bool CScriptLocationValue::SaveToGff(CResGFF& gff, CResStruct target) const
{
    bool written = gff.WriteFieldDWORD(target, area, "Area");
    written &= gff.WriteFieldFLOAT(target, orientation.x, "OrientationX");
    written &= gff.WriteFieldFLOAT(target, orientation.y, "OrientationY");
    written &= gff.WriteFieldFLOAT(target, orientation.z, "OrientationZ");
    written &= gff.WriteFieldFLOAT(target, position.x, "PositionX");
    written &= gff.WriteFieldFLOAT(target, position.y, "PositionY");
    written &= gff.WriteFieldFLOAT(target, position.z, "PositionZ");
    return written;
}
