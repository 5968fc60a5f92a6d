#pragma once
// Names the graphics subsystems look things up by: material objects and libraries, shader and
// texture files, fonts, model nodes, model asset extensions and head-morph name parts. They are
// shared read-only data, the same text for every reader.

namespace Globals
{
// --- Renderer core and material system ---
// The renderer asks for this material object, then for the material "Default" in it.
inline constexpr char16_t PhysicsMaterialObject[] = u"Physics.mao";
inline constexpr char16_t PhysicsMaterialName[] = u"Default";
inline constexpr char16_t LightmapTextureParameter[] = u"mml_tLightmap";
inline constexpr char16_t LightmapOffsetAndScaleParameter[] = u"mml_vLightmapOffsetAndScale";
// A light-map record named so takes its texture as LightmapTextureParameter.
inline constexpr char16_t LightmapRecordName[] = u"lightmap";
// The float a material instance's opacity override writes.
inline constexpr char16_t OpacityMultiplierParameter[] = u"mml_fOpacityMultiplier";
// Requested by a material object instance in place of a material object that fails.
inline constexpr char16_t FailedMaterialObjectReplacement[] = u"Default_Miss02";
inline constexpr char16_t FallbackMaterialObject[] = u"Default_Miss01.mao";
inline constexpr char16_t FallbackMaterialLibrary[] = u"Default_Missing.mat";
// Material object files: the ".mao" name, whose XML form (XmlSourceExtension added) is tried first.
inline constexpr char16_t MaterialObjectExtension[] = u".mao";
// The material libraries read when graphics start, in this order.
inline constexpr const char16_t* PreloadedMaterialLibraries[] = {
    u"Default_BadStream.mat", u"Default_Missing.mat", u"Black.mat", u"Canopy.mat", u"Cloth.mat",
    u"Clouds.mat", u"QMBloom.mat", u"QMDistortion.mat", u"QMDistortionMask.mat", u"dof.mat",
    u"DistortionMaskDiffuse.mat", u"Eye.mat", u"Face.mat", u"Fade.mat", u"GeneralGui.mat",
    u"HSLMatrix.mat", u"Lava.mat", u"LightProbeProj.mat", u"MixGUI.mat", u"Prop.mat",
    u"Sky.mat", u"Static.mat", u"Terrain.mat", u"VFX.mat", u"Vista.mat",
    u"Water.mat", u"Weapon.mat", u"Weapontrail.mat", u"SPT_Billboards0.mat", u"SPT_Fronds.mat",
    u"SPT_Branch.mat", u"SPT_LeafCards.mat", u"SPT_LeafMesh.mat", u"ScreenSpace.mat", u"GaussianBlur.mat",
    u"GUIMaterial.mat", u"GUIMaterial_MaxAlpha.mat", u"GUIMaterial_MinAlpha.mat", u"HairAlpha.mat", u"Character.mat",
};
inline constexpr char16_t MaterialStateExtension[] = u".xml";
inline constexpr char16_t DefaultMaterialStateFile[] = u"DefaultState.sta";
inline constexpr char16_t CompiledShaderExtension[] = u".fxo";
// Shader files of the material shaders: the defaults stand in for a badly formed name, and the
// simple pixel shader replaces every pixel shader while the front end's switch is on.
inline constexpr char16_t DefaultVertexShaderFile[] = u"DefaultVertexShader.vsh.fxo";
inline constexpr char16_t DefaultPixelShaderFile[] = u"DefaultPixelShader.psh.fxo";
inline constexpr char16_t SimplePixelShaderName[] = u"SimplePixelShader.psh";
inline constexpr char16_t DefaultMaterialName[] = u"Default";
inline constexpr char16_t BlackCubeMapTexture[] = u"default_blackcubemap";

// --- Textures ---
inline constexpr const char16_t* TextureExtensions[] = {u".dds", u".tga", u".png", u".jpg"};
inline constexpr char16_t MissingTexture[] = u"default_missing";
// A light map's placeholder before rendering is enabled.
inline constexpr char16_t BlackTexture[] = u"Default_Black";
inline constexpr char16_t GpuMemoryOverTexture[] = u"gpumemoryover.dds";
inline constexpr char16_t TextureResourceTypeName[] = u"dds";

// --- Scene graph ---
inline constexpr char16_t DefaultFontName[] = u"Arial";
inline constexpr char16_t DefaultFontMaterialObject[] = u"Arial12.mao";
inline constexpr char16_t DefaultFontFile[] = u"Arial12.fnt";
inline constexpr char16_t FontDefaultName[] = u"Default";
// Compared without letter case.
inline constexpr char16_t RootNodeName[] = u"Root";
inline constexpr char16_t HeadBaseNodeName[] = u"headBase";
inline constexpr char16_t NeckNodeName[] = u"Neck";
inline constexpr char16_t MouthBaseNodeName[] = u"mouthBase";

// --- Model assets ---
inline constexpr char16_t ModelHierarchyExtension[] = u".mmh";
inline constexpr char16_t MeshExtension[] = u".msh";
inline constexpr char16_t XmlSourceExtension[] = u".xml";
inline constexpr char16_t PhysicsAssetExtension[] = u".phy";
inline constexpr char16_t MorphExtension[] = u".mor";
// Texture parameters of a mesh's material.
inline constexpr const char16_t* MeshTextureParameters[] = {
    u"mml_tDiffuse", u"mml_tNormalMap", u"mml_tSpecularMask", u"mml_tTintMask", u"mml_tHeraldryMap",
};
// Pieces from which head mesh and morph names are built and matched.
inline constexpr const char16_t* HeadMorphNameParts[] = {
    u"uhm_", u"uem_", u"ulm_", u"_uhm_bas", u"_uem_bas", u"_ulm_bas", u"_har_", u"uh_", u"ul_", u"ue_",
};
// The XML attribute holding a morph node's or part's name.
inline constexpr char16_t MorphNameAttribute[] = u"Name";

// --- Facial animation ---
inline constexpr const char16_t* FacialAnimationExtensions[] = {u".fxa", u".fxe"};
}
