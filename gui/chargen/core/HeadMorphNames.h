#pragma once
// The names a head morph is written and read with: the material parameters the appearance values
// set, the positions of the description's tints, and the fields of the head struct that head files
// and hero files share. One list, so the composition, the controls and the hero file cannot drift
// apart.

#include <cstdint>

namespace GUI::HeadMorphNames
{
// --- materials and their parameters ---
inline constexpr char16_t kFaceMaterial[] = u"FaceM1";
inline constexpr char16_t kHairMaterial[] = u"HairM1";
inline constexpr char16_t kTintMaskColours[] = u"mml_vTintMaskColours";
inline constexpr char16_t kTattooParameters[] = u"mml_vTattooParameters";
inline constexpr char16_t kTattooMask[] = u"mml_tTattooMask";
inline constexpr char16_t kFacialHairWeights[] = u"g_vFacialHairWeights";
inline constexpr char16_t kFacialHairColour[] = u"g_vFacialHairColour";
inline constexpr char16_t kDiffuse[] = u"mml_tDiffuse";
inline constexpr char16_t kNormalMap[] = u"mml_tNormalMap";

// --- the description's tints ---
inline constexpr int32_t kTintSkin = 0;
inline constexpr int32_t kTintLip = 1;
inline constexpr int32_t kTintEye = 2;
inline constexpr int32_t kTintHair = 3;
inline constexpr int32_t kTintEyeMakeup = 4;
inline constexpr int32_t kTintBlush = 5;
inline constexpr int32_t kTintFirstTattoo = 6;
inline constexpr int32_t kTintTattooCount = 4;
inline constexpr int32_t kTintBrowStubble = 10;
inline constexpr int32_t kTintCrewCut = 11;
}

namespace GUI::HeadMorphField
{
// The head morph ("MOP ") and its element structs.
inline constexpr uint32_t Parts = 23000;
inline constexpr uint32_t Tints = 23001;
inline constexpr uint32_t MorphName = 23008;
inline constexpr uint32_t Material = 23009;
inline constexpr uint32_t Parameter = 23010;
inline constexpr uint32_t Index = 23011;
inline constexpr uint32_t FloatValue = 23012;
inline constexpr uint32_t VectorValue = 23013;
inline constexpr uint32_t FloatParameters = 23014;
inline constexpr uint32_t VectorParameters = 23015;
inline constexpr uint32_t TargetName = 23016;
inline constexpr uint32_t TargetWeight = 23017;
inline constexpr uint32_t Targets = 23018;
inline constexpr uint32_t TextureMaterial = 23019;
inline constexpr uint32_t TextureParameter = 23020;
inline constexpr uint32_t TextureName = 23021;
inline constexpr uint32_t TextureParameters = 23022;
}
