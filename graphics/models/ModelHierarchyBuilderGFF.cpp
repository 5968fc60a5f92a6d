/*
 * Turns the bytes of a GFF V4.0 model document into an ObjectBlueprint with its tree of node
 * blueprints. ReadByName waits for a resource and passes its bytes to ReadFromMemory, which checks
 * the header and the root's type, then has ReadModel take the model-wide fields and walk the
 * children. A table maps struct types to reader functions: ReadNode calls one for a struct's own
 * fields, then goes through the struct's children with ForEachChild and calls itself for nested
 * nodes. The steps share m_blueprint, the referenced mesh names and one Walk, whose refused flag
 * rejects the whole document. The mesh names must be filled before the first node is read, because
 * mesh nodes store indices into them. Once the tree is complete, Resolve fetches the meshes,
 * textures and particle models it names.
 */
#include "graphics/models/ModelHierarchyBuilderGFF.h"

#include "base/binary/ByteReader.h"
#include "base/math/Quaternion.h"
#include "graphics/models/GraphicsStructuresManager.h"
#include "graphics/models/MeshBuilderGFF.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNodeCloth.h"
#include "graphics/scene/ObjectNodeCrust.h"
#include "graphics/scene/ObjectNodeEmitterBlueprint.h"
#include "graphics/scene/ObjectNodeEmitterGroupBlueprint.h"
#include "graphics/scene/ObjectNodeLight.h"
#include "graphics/scene/ObjectNodeMarkers.h"
#include "graphics/scene/ObjectNodeMeshBlueprint.h"
#include "graphics/scene/ObjectNodeTerrain.h"
#include "graphics/scene/ObjectNodeWeapontrail.h"
#include "graphics/scene/ObjectServices.h"
#include "resources/gff4/GFF4StructDef.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/gff4/GFF4Types.h"
#include "resources/manager/ResourceHandle.h"
#include "base/app/services/IBaseObject.h"
#include "base/app/services/IGraphicsStructures.h"
#include "base/memory/Allocation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

namespace GraphicsStructures
{
namespace
{
// The numbers are the keys looked up in a struct's definition, so they are file data and not a
// free choice. With a changed number the field simply counts as absent and takes its fallback,
// without any error. Order in the list has no meaning.
enum ModelLabel : uint32_t
{
    kModelLabelName = 6000,
    kModelLabelMaterialObject = 6001,
    kModelLabelId = 6004,
    kModelLabelModelDataName = 6005,
    kModelLabelMeshGroupName = 6006,
    kModelLabelTranslation = 6047,
    kModelLabelRotation = 6048,
    kModelLabelExportName = 6052,
    kModelLabelControllerType = 6053,
    kModelLabelBoxMinimum = 6054,
    kModelLabelBoxMaximum = 6055,
    kModelLabelCastRuntimeShadow = 6176,
    kModelLabelCastBakedShadow = 6177,
    kModelLabelCutAway = 6193,
    kModelLabelPunchThrough = 6194,
    kModelLabelTagName = 6238,
    kModelLabelFxActorName = 6248,
    kModelLabelBoneIndex = 6254,
    kModelLabelHookId = 6235,
    kModelLabelBonesUsed = 6255,
    kModelLabelBoneCount = 6256,
    kModelLabelExportIndex = 6274,
    kModelLabelExportCount = 6275,
    kModelLabelScale = 6278,
    kModelLabelReceiveBakedShadow = 6301,
    kModelLabelReceiveRuntimeShadow = 6304,
    kModelLabelReferencedMeshes = 6306,
    kModelLabelMeshName = 6307,
    kModelLabelRemoteDecalName = 6327,
    kModelLabelRemoteFresnelFalloff = 6328,
    kModelLabelRemoteInvertFresnel = 6329,
    kModelLabelSoundMaterialType = 6330,
    kModelLabelRemoteAlpha = 6331,
    kModelLabelRemoteTint = 6332,
    kModelLabelPreSimulateTime = 6333,
    kModelLabelIsVFXMesh = 6334,
    kModelLabelMaterialColor = 6335,
    kModelLabelUseVariationTint = 6340,
    kModelLabelMaterialLibrary = 6002,
    kModelLabelSegmentLength = 6292,
    kModelLabelDuration = 6293,
    kModelLabelDefaultHidden = 6346,
    kModelLabelChildren = 6999,
    kModelLabelLightColor = 6007,
    kModelLabelLightRadius = 6008,
    kModelLabelLightIsStatic = 6009,
    kModelLabelAmbientColor = 6010,
    kModelLabelIntensityVariation = 6249,
    kModelLabelIntensityPeriod = 6250,
    kModelLabelIntensityPeriodDelta = 6251,
    kModelLabelIrradianceMap = 6253,
    kModelLabelAffectsDomain = 6296,
    kModelLabelMatrixRed = 6336,
    kModelLabelMatrixGreen = 6337,
    kModelLabelMatrixBlue = 6338,
    kModelLabelCanBeOccluded = 6339,
    kModelLabelLightVersion = 6345,
    kModelLabelReflectionMap = 3104,
};

// Struct types are compared as whole 32-bit codes. Those listed in kModelNodeTypes become nodes of
// the tree; the others are parts that a node, an emitter or a cloth takes in while its children
// are read.
constexpr uint32_t kModelTypeModel = YDBase::FourCC("mdlh");
constexpr uint32_t kModelTypeBone = YDBase::FourCC("node");
constexpr uint32_t kModelTypeMesh = YDBase::FourCC("mshh");
constexpr uint32_t kModelTypeRotation = YDBase::FourCC("rota");
constexpr uint32_t kModelTypeTranslation = YDBase::FourCC("trsl");
constexpr uint32_t kModelTypeScale = YDBase::FourCC("scal");
constexpr uint32_t kModelTypeExport = YDBase::FourCC("xprt");
constexpr uint32_t kModelTypeBox = YDBase::FourCC("bbox");
constexpr uint32_t kModelTypeEmitterTarget = YDBase::FourCC("emtg");
constexpr uint32_t kModelTypeCrust = YDBase::FourCC("crst");
constexpr uint32_t kModelTypeUsePoint = YDBase::FourCC("usrp");
constexpr uint32_t kModelTypeSnaptoPoint = YDBase::FourCC("snap");
constexpr uint32_t kModelTypePointLight = YDBase::FourCC("nplt");
constexpr uint32_t kModelTypeAmbientLight = YDBase::FourCC("nalt");
constexpr uint32_t kModelTypeLightProbe = YDBase::FourCC("nlpr");
constexpr uint32_t kModelTypeReflectionMap = YDBase::FourCC("nrfl");
constexpr uint32_t kModelTypeIrradianceMap = YDBase::FourCC("nirr");
constexpr uint32_t kModelTypeEmitter = YDBase::FourCC("nemt");
constexpr uint32_t kModelTypeEmitterGroup = YDBase::FourCC("nemg");
constexpr uint32_t kModelTypeSpawnVolume = YDBase::FourCC("spnv");
// Looked for only below a spawn volume that is a mesh; anywhere else a struct of this type is
// skipped.
constexpr uint32_t kModelTypeSpawnVolumeData = YDBase::FourCC("data");
constexpr uint32_t kModelTypeSplat = YDBase::FourCC("spla");
constexpr uint32_t kModelTypeAgeMap = YDBase::FourCC("amap");
constexpr uint32_t kModelTypeAgeMapElement = YDBase::FourCC("amel");
constexpr uint32_t kModelTypeAttachments = YDBase::FourCC("emas");
constexpr uint32_t kModelTypeAttachment = YDBase::FourCC("emat");
constexpr uint32_t kModelTypeWeapontrail = YDBase::FourCC("wtrl");
constexpr uint32_t kModelTypeTerrain = YDBase::FourCC("ntrn");
constexpr uint32_t kModelTypeCloth = YDBase::FourCC("nclt");
constexpr uint32_t kModelTypeClothAttachments = YDBase::FourCC("catl");
// The trailing space belongs to the code: it fills the fourth character.
constexpr uint32_t kModelTypeClothAttachment = YDBase::FourCC("att ");
constexpr uint32_t kModelTypeMeshGroup = YDBase::FourCC("msgr");

// The cloth struct's fields and those of its attachments.
enum ClothLabel : uint32_t
{
    kClothLabelId = 6004,
    kClothLabelMaterialLibrary = 6002,
    kClothLabelCastRuntimeShadow = 6176,
    // The first of eleven consecutive labels: ReadModelCloth adds 0 to 10 to it and so reads 6195
    // to 6205, just short of the solver iterations at 6206.
    kClothLabelThickness = 6195,
    kClothLabelSolverIterations = 6206,
    kClothLabelExternalAcceleration = 6207,
    kClothLabelWakeUpCounter = 6208,
    kClothLabelSleepLinearVelocity = 6209,
    // The first of fourteen consecutive flag fields, 6211 to 6224. The table kClothFlagBits gives
    // the bit for each of them, so its length decides where the run ends.
    kClothLabelFirstFlag = 6211,
    kClothLabelCookedData = 6232,
    kClothLabelAttachmentType = 6225,
    kClothLabelTwoWay = 6227,
    kClothLabelTearable = 6228,
    kClothLabelShapeName = 6229,
    kClothLabelVertex = 6230,
    kClothLabelLocalPosition = 6231,
};

// The emitter struct's fields and those of its children.
enum EmitterLabel : uint32_t
{
    kEmitterLabelMaterialLibrary = 6002,
    kEmitterLabelBirthrate = 6011,
    kEmitterLabelBirthrateRange = 6012,
    kEmitterLabelLife = 6013,
    kEmitterLabelLifeRange = 6014,
    kEmitterLabelScaleRange = 6015,
    kEmitterLabelInitialSpeed = 6016,
    kEmitterLabelInitialSpeedRange = 6017,
    kEmitterLabelAcceleration = 6018,
    kEmitterLabelInitialRotationSpeed = 6019,
    kEmitterLabelInitialRotationSpeedRange = 6020,
    kEmitterLabelRotationalAcceleration = 6021,
    kEmitterLabelInvMovementSpreadUpdateDelay = 6022,
    kEmitterLabelSpawnSpreadX = 6023,
    kEmitterLabelSpawnSpreadY = 6024,
    kEmitterLabelMovementSpreadX = 6025,
    kEmitterLabelMovementSpreadY = 6026,
    kEmitterLabelBirthrateInParticlesPerMeter = 6028,
    kEmitterLabelParticlesAffectedByWind = 6030,
    kEmitterLabelGravityMultiplier = 6031,
    kEmitterLabelParticlesFollowPath = 6032,
    kEmitterLabelLinkParticlesTogether = 6033,
    kEmitterLabelUpdateOnlyWhenVisible = 6034,
    kEmitterLabelEnableParticleCollisions = 6035,
    kEmitterLabelInheritVelocityInsteadOfPosition = 6036,
    kEmitterLabelOrientationBehaviour = 6037,
    kEmitterLabelParticleInheritance = 6038,
    kEmitterLabelAgeMapCount = 6039,
    kEmitterLabelPercentLifeElapsed = 6040,
    kEmitterLabelXScale = 6041,
    kEmitterLabelYScale = 6042,
    kEmitterLabelColor = 6043,
    kEmitterLabelSpawnWithinVolume = 6045,
    kEmitterLabelInvertSpawnVolumeNormals = 6046,
    kEmitterLabelDataIndexFlag = 6168,
    kEmitterLabelDataCount = 6173,
    kEmitterLabelFramesPerSecond = 6180,
    kEmitterLabelFlipbookRows = 6181,
    kEmitterLabelFlipbookColumns = 6182,
    kEmitterLabelRandomStartFrame = 6183,
    kEmitterLabelTargetName = 6184,
    kEmitterLabelTargetAttraction = 6185,
    kEmitterLabelTargetRadius = 6186,
    kEmitterLabelSpawnDirectionTracksTarget = 6187,
    kEmitterLabelKillParticleWhenTargetHit = 6188,
    kEmitterLabelFlipbookType = 6189,
    kEmitterLabelEmitterType = 6234,
    kEmitterLabelPhysicsEmitter = 6239,
    kEmitterLabelPhysicsObjectSpawn = 6243,
    kEmitterLabelAttachmentType = 6246,
    kEmitterLabelAttachmentName = 6247,
    kEmitterLabelAgeMapColorMultiplier = 6279,
    kEmitterLabelAgeMapScaleXMultiplier = 6280,
    kEmitterLabelAgeMapScaleYMultiplier = 6281,
    kEmitterLabelBounciness = 6282,
    kEmitterLabelFriction = 6283,
    kEmitterLabelMeshParticleModel = 6284,
    kEmitterLabelSpawnVolumeType = 6285,
    kEmitterLabelRadius = 6286,
    kEmitterLabelLength = 6287,
    kEmitterLabelAxis = 6288,
    kEmitterLabelMinCorner = 6289,
    kEmitterLabelMaxCorner = 6290,
    kEmitterLabelUseVolumeNormalsForDirection = 6291,
    kEmitterLabelWorldAxisAcceleration = 6294,
    kEmitterLabelObjectSpaceAcceleration = 6298,
    kEmitterLabelInitialRotation = 6299,
    kEmitterLabelInitialRotationRange = 6300,
    kEmitterLabelMeshParticleUpAxis = 6302,
    kEmitterLabelMeshParticleRollAxis = 6303,
    kEmitterLabelUVDistributionSize = 6308,
    kEmitterLabelIgnoreDistortion = 6309,
    kEmitterLabelSplatWidth = 6310,
    kEmitterLabelSplatHeight = 6311,
    kEmitterLabelSplatNumSamplesW = 6312,
    kEmitterLabelSplatNumSamplesH = 6313,
    kEmitterLabelSplatOrientationRange = 6314,
    kEmitterLabelSplatLifespan = 6315,
    kEmitterLabelSplatFlipbookType = 6316,
    kEmitterLabelSplatFramesPerSecond = 6317,
    kEmitterLabelSplatFlipbookRows = 6318,
    kEmitterLabelSplatFlipbookColumns = 6319,
    kEmitterLabelSplatRandomStartFrame = 6320,
    kEmitterLabelSplatEmitter = 6321,
    kEmitterLabelLOD = 6323,
    kEmitterLabelSplatMaterialObject = 6324,
    kEmitterLabelUserParamName = 6325,
    kEmitterLabelSplatHoldLastFrame = 6341,
    kEmitterLabelSpawnOnSurface = 6342,
    kEmitterLabelUseNormalForVelocity = 6343,
    kEmitterLabelSplatAgeMapColorMultiplier = 6344,
    // A spawn volume's data struct is read through either this list or the next one, chosen by its
    // kEmitterLabelDataIndexFlag field.
    kEmitterLabelDataIndices = 8,
    kEmitterLabelDataPositions = 16,
};

// The model data gives spreads in degrees; the emitters work in radians.
constexpr float kEmitterDegreesToRadians = 0.017453279346227646f;
// The name of the object an emitter's mesh particles draw, after the prefix.
constexpr char16_t kEmitterMeshParticlePrefix[] = u"ChunkyParticle_";

// Exports of these properties (remote-material tint, fresnel falloff, alpha) are the model's,
// wherever they stand.
constexpr uint32_t kModelFirstOwnProperty = 33;
// Both ends belong to the range: properties 33, 34 and 35 go to the model, while 32 and 36 go to
// the node that holds the export.
constexpr uint32_t kModelLastOwnProperty = 35;
// Exports of the game object's rotation and translation are never bound to a node.
constexpr uint32_t kModelGameObjectRotation = 4;
constexpr uint32_t kModelGameObjectTranslation = 5;

// Stands in for an absent translation or box corner. Its w of 1 marks a point, so dividing by w
// leaves it as it is.
const Math::Vector4f kModelOrigin{0.0f, 0.0f, 0.0f, 1.0f};
}

// What one read has seen: every node struct and children list entered (a file that reaches one
// twice is refused: a tree never does), and whether the document is refused.
struct ModelHierarchyBuilderGFF::Walk
{
    // Keyed by the struct's byte offset in the document, so the same struct is recognised
    // whichever reference leads to it. The root is entered too; parts such as spawn volumes and
    // age maps are not, but their children lists are.
    std::unordered_set<uint64_t> structs;
    // Keyed by the offset of a list's first entry. Empty lists are not entered, so several structs
    // may share one.
    std::unordered_set<uint64_t> lists;
    // Only ever set during a read, not cleared. Readers that cannot return a failure set it
    // through RefuseDocument, and the walk looks at it after each child.
    bool refused = false;
};

namespace
{
// An empty view gives 0, without being asked for a definition.
uint32_t ModelStructType(const GFF4StructView& view)
{
    return view.IsEmpty() ? 0 : view.GetStructDef().GetStructType();
}

// Needs a view whose address lies inside its own buffer. The result is a distance from the start
// of the buffer, which makes it usable both as a key in the walk's sets and for range checks.
uint64_t ModelOffsetOf(const GFF4StructView& view)
{
    return static_cast<uint64_t>(view.GetAddress() - view.GetBuffer());
}

// The elements of a list field of `elementSize` bytes each: the offset of the first in the bytes
// and the count the file gives. An absent field or offset -1 is an empty list; false when the
// elements do not all lie inside the bytes or are more than any table of a model may hold.
bool ModelListSpan(const GFF4StructView& view, uint32_t label, uint32_t elementSize, uint64_t& first,
                   uint32_t& count, uint32_t most = ObjectBlueprint::kMaxTableSize)
{
    // Cleared before the first return, so a caller that goes on after a failure sees an empty list
    // and its loop does not run.
    first = 0;
    count = 0;
    const GFF4FieldRef entry = view.GetStructDef().FindField(label);
    if (!entry)
        return true;
    // The field holds an offset relative to the start of the data section, not to the start of the
    // bytes; the data start is added below.
    const uint32_t word = view.ReadFieldWord(entry);
    if (word == GFF4::NoOffset)
        return true;
    const uint8_t* data = view.GetDataStart();
    const YDBase::ByteReader reader(view.GetBuffer(), view.GetLength());
    if (!data)
        return false;
    // A list is a 4-byte count followed directly by its elements. With the data section at 256 and
    // a word of 40, the count is at 296 and the first element at 300. The sum is made in 64 bits,
    // so a huge word cannot wrap round to a small offset.
    const uint64_t at = static_cast<uint64_t>(data - view.GetBuffer()) + word;
    uint32_t stored = 0;
    // The tests run in this order for a reason: the count means nothing unless it was read, and
    // the size is computed in 64 bits so that a large count times the element size does not wrap.
    if (!reader.TryReadAt(at, stored) || stored > most ||
        !reader.Contains(at + 4, static_cast<uint64_t>(stored) * elementSize))
        return false;
    first = at + 4;
    count = stored;
    return true;
}

// The text of a string field; a text cut by the end of the bytes refuses the document.
YDBase::YDString ModelString(const GFF4StructView& view, uint32_t label, bool& cut)
{
    // An absent field gives an empty text and is no error. The cut flag is set here but not
    // cleared, so a caller can pass one flag through many reads and test it once at the end.
    const GFF4FieldRef entry = view.GetStructDef().FindField(label);
    if (!entry)
        return YDBase::YDString();
    if (view.IsStringCut(entry))
    {
        cut = true;
        return YDBase::YDString();
    }
    return view.GetStringField(entry, YDBase::YDString());
}

// Brings any non-zero byte to 1, so a stored 5 becomes 1 and the results can be compared or kept
// as plain 0 and 1.
uint8_t ModelFlag(const GFF4StructView& view, uint32_t label)
{
    return view.GetUInt8ByLabel(label, 0) != 0 ? 1 : 0;
}

// The node readers of the struct types read now. Each makes its blueprint and reads the
// struct's own fields; the walk reads the children.

std::unique_ptr<ObjectNodeBlueprint> ReadModelBone(ModelHierarchyBuilderGFF& builder, const GFF4StructView& view)
{
    bool cut = false;
    auto bone = std::make_unique<ObjectNodeBoneBlueprint>(ModelString(view, kModelLabelName, cut));
    bone->boneIndex = view.GetInt32ByLabel(kModelLabelBoneIndex, 0);
    // Written only when the file has the field; otherwise the blueprint keeps the value it was
    // made with.
    if (view.HasField(kModelLabelSoundMaterialType))
        bone->soundMaterialType = view.GetUInt8ByLabel(kModelLabelSoundMaterialType, 0);
    // The bone is returned even when its name was cut. ReadNode looks at the refused flag straight
    // after the reader and drops the node, so readers need no separate failure path.
    if (cut)
        builder.RefuseDocument();
    return bone;
}

// Use points, snap-to points and emitter targets carry a name and their children only.
template <class Marker>
std::unique_ptr<ObjectNodeBlueprint> ReadModelMarker(ModelHierarchyBuilderGFF& builder, const GFF4StructView& view)
{
    // The type parameter alone decides which blueprint is made; the struct carries nothing that
    // tells the marker kinds apart except its type code, which the node table has already matched.
    bool cut = false;
    auto marker = std::make_unique<Marker>(ModelString(view, kModelLabelName, cut));
    if (cut)
        builder.RefuseDocument();
    return marker;
}

// The hook id is a byte in the file: 0 to 255, 0 when absent.
std::unique_ptr<ObjectNodeBlueprint> ReadModelCrust(ModelHierarchyBuilderGFF& builder, const GFF4StructView& view)
{
    bool cut = false;
    auto crust = std::make_unique<ObjectNodeCrustBlueprint>(ModelString(view, kModelLabelName, cut));
    crust->hookId = view.GetUInt8ByLabel(kModelLabelHookId, 0);
    if (cut)
        builder.RefuseDocument();
    return crust;
}

// The name and the material object report to the same flag, so a cut in either refuses the
// document.
std::unique_ptr<ObjectNodeBlueprint> ReadModelEmitterGroup(ModelHierarchyBuilderGFF& builder,
                                                           const GFF4StructView& view)
{
    bool cut = false;
    auto group = std::make_unique<ObjectNodeEmitterGroupBlueprint>(ModelString(view, kModelLabelName, cut));
    group->materialObject = ModelString(view, kModelLabelMaterialObject, cut);
    if (cut)
        builder.RefuseDocument();
    return group;
}

// A duration out of range is kept as read: the trail node makes no history for it.
std::unique_ptr<ObjectNodeBlueprint> ReadModelWeapontrail(ModelHierarchyBuilderGFF& builder, const GFF4StructView& view)
{
    bool cut = false;
    auto trail = std::make_unique<ObjectNodeWeapontrailBlueprint>(ModelString(view, kModelLabelName, cut));
    trail->segmentLength = view.GetFloatByLabel(kModelLabelSegmentLength, 0.0f);
    trail->duration = view.GetFloatByLabel(kModelLabelDuration, 0.0f);
    trail->materialObject = ModelString(view, kModelLabelMaterialObject, cut);
    trail->useVariationTint = ModelFlag(view, kModelLabelUseVariationTint) != 0;
    if (cut)
        builder.RefuseDocument();
    return trail;
}

// The id is read as text here, as it is for meshes and cloth; a point light reads the same label
// as an integer.
std::unique_ptr<ObjectNodeBlueprint> ReadModelTerrain(ModelHierarchyBuilderGFF& builder, const GFF4StructView& view)
{
    bool cut = false;
    auto terrain = std::make_unique<ObjectNodeTerrainBlueprint>(ModelString(view, kModelLabelName, cut));
    terrain->id = ModelString(view, kModelLabelId, cut);
    terrain->materialObject = ModelString(view, kModelLabelMaterialObject, cut);
    terrain->materialLibrary = ModelString(view, kModelLabelMaterialLibrary, cut);
    if (cut)
        builder.RefuseDocument();
    return terrain;
}

// Copies the names, flags and bone table of a mesh and turns its mesh name into an index. It does
// not touch any geometry: ResolveNode binds the chunk after the whole document has been read.
std::unique_ptr<ObjectNodeBlueprint> ReadModelMesh(ModelHierarchyBuilderGFF& builder, const GFF4StructView& view)
{
    bool cut = false;
    auto mesh = std::make_unique<ObjectNodeMeshBlueprint>(ModelString(view, kModelLabelName, cut));
    mesh->meshGroupName = ModelString(view, kModelLabelMeshGroupName, cut);
    mesh->id = ModelString(view, kModelLabelId, cut);
    mesh->materialObject = ModelString(view, kModelLabelMaterialObject, cut);
    mesh->castRuntimeShadow = ModelFlag(view, kModelLabelCastRuntimeShadow);
    mesh->castBakedShadow = ModelFlag(view, kModelLabelCastBakedShadow);
    mesh->receiveRuntimeShadow = ModelFlag(view, kModelLabelReceiveRuntimeShadow);
    mesh->receiveBakedShadow = ModelFlag(view, kModelLabelReceiveBakedShadow);
    mesh->cutAway = ModelFlag(view, kModelLabelCutAway);
    mesh->punchThrough = ModelFlag(view, kModelLabelPunchThrough);
    mesh->useVariationTint = ModelFlag(view, kModelLabelUseVariationTint);
    mesh->defaultHidden = ModelFlag(view, kModelLabelDefaultHidden);
    mesh->isVFXMesh = ModelFlag(view, kModelLabelIsVFXMesh);
    // The colour is looked at only for a VFX mesh, with white when the field is absent. Other
    // meshes keep the blueprint's own value even if the file has the field.
    if (mesh->isVFXMesh)
        mesh->materialColor = view.GetVector4ByLabel(kModelLabelMaterialColor, Math::Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    // A bone list that runs past the bytes or is too long refuses the document through the same
    // flag as a cut text. The count is then still 0, so the reserve and the loop below do nothing.
    uint64_t first = 0;
    uint32_t count = 0;
    if (!ModelListSpan(view, kModelLabelBonesUsed, 4, first, count))
        cut = true;
    const YDBase::ByteReader reader(view.GetBuffer(), view.GetLength());
    mesh->bonesUsed.reserve(count);
    // ModelListSpan has already checked that every element lies in the bytes, so the fallback of 0
    // is not expected to appear. The 4ull keeps the offset in 64 bits.
    for (uint32_t i = 0; i < count; ++i)
        mesh->bonesUsed.push_back(reader.ReadAt<uint32_t>(first + 4ull * i, 0));
    const YDBase::YDString meshName = ModelString(view, kModelLabelMeshName, cut);
    if (!meshName.IsEmpty())
    {
        // A name that is not among the referenced meshes leaves meshIndex at the blueprint's
        // default and does not refuse the document.
        const int32_t index = builder.FindReferencedMesh(meshName);
        if (index >= 0)
            mesh->meshIndex = static_cast<uint32_t>(index);
    }
    if (cut)
        builder.RefuseDocument();
    return mesh;
}

// Shared by the three light kinds. A point light reads its full set of fields and an ambient light
// its colour and tint flag; a probe reads only its name here, because its texture and matrices
// stand in child structs that ReadModelProbePart handles.
std::unique_ptr<ObjectNodeBlueprint> ReadModelLight(ModelHierarchyBuilderGFF& builder, const GFF4StructView& view,
                                                    uint8_t kind)
{
    bool cut = false;
    LightBlueprintValues values;
    values.kind = kind;
    // A light whose colour field is absent is black, so it adds nothing rather than some default
    // brightness.
    const Math::Vector4f black(0.0f, 0.0f, 0.0f, 0.0f);
    if (kind == LightBlueprintValues::kPoint)
    {
        values.colour = view.GetVector4ByLabel(kModelLabelLightColor, black);
        // A negative reach would make the influence grow with distance; such a light reaches nothing.
        const float radius = view.GetFloatByLabel(kModelLabelLightRadius, 0.0f);
        // The test for a finite number also turns away NaN and infinity, so the stored radius is
        // either 0 or a finite positive number: 7.5 stays 7.5, while -2 and infinity become 0.
        values.radius = std::isfinite(radius) && radius > 0.0f ? radius : 0.0f;
        values.waveValues[0] = view.GetFloatByLabel(kModelLabelIntensityVariation, 0.0f);
        values.waveValues[1] = view.GetFloatByLabel(kModelLabelIntensityPeriod, 0.0f);
        values.waveValues[2] = view.GetFloatByLabel(kModelLabelIntensityPeriodDelta, 0.0f);
        values.isStatic = ModelFlag(view, kModelLabelLightIsStatic);
        values.flags = ModelFlag(view, kModelLabelUseVariationTint);
        // The label that holds a text id in mesh, terrain and cloth structs is an integer here.
        // The fallback is a marker value, so a light without an id can be told from one whose id
        // is 0.
        values.idWord = view.GetInt32ByLabel(kModelLabelId, LightBlueprintValues::kNoFileLightId);
        values.canBeOccluded = ModelFlag(view, kModelLabelCanBeOccluded);
        values.falloffMode = view.GetUInt8ByLabel(kModelLabelLightVersion, 0);
        const uint8_t domain = view.GetUInt8ByLabel(kModelLabelAffectsDomain, 0);
        // Only the values 1 and 2 are taken over; a stored 3, like an absent field, gives 0.
        values.linkValue = domain == 1 || domain == 2 ? domain : 0;
    }
    else if (kind == LightBlueprintValues::kAmbient)
    {
        values.colour = view.GetVector4ByLabel(kModelLabelAmbientColor, black);
        values.flags = ModelFlag(view, kModelLabelUseVariationTint);
    }
    auto light = std::make_unique<LightBlueprint>(ModelString(view, kModelLabelName, cut), values);
    if (cut)
        builder.RefuseDocument();
    return light;
}

// The node table holds functions that take just a builder and a view, so each light kind needs a
// wrapper of its own to supply the kind.
std::unique_ptr<ObjectNodeBlueprint> ReadModelPointLight(ModelHierarchyBuilderGFF& builder, const GFF4StructView& view)
{
    return ReadModelLight(builder, view, LightBlueprintValues::kPoint);
}

std::unique_ptr<ObjectNodeBlueprint> ReadModelAmbientLight(ModelHierarchyBuilderGFF& builder, const GFF4StructView& view)
{
    return ReadModelLight(builder, view, LightBlueprintValues::kAmbient);
}

// Gives a probe with a name and default values; the order of its child structs decides when the
// rest is filled in.
std::unique_ptr<ObjectNodeBlueprint> ReadModelLightProbe(ModelHierarchyBuilderGFF& builder, const GFF4StructView& view)
{
    return ReadModelLight(builder, view, LightBlueprintValues::kProbe);
}

// A probe's reflection and irradiance structs fill the probe above them.
void ReadModelProbePart(ModelHierarchyBuilderGFF& builder, const GFF4StructView& view, uint32_t type,
                        ObjectNodeBlueprint& node)
{
    // Returns without a word when the struct stands below a node that is no probe, so a misplaced
    // part does not refuse the model.
    auto* light = node.IsLightProbe() ? dynamic_cast<LightBlueprint*>(&node) : nullptr;
    if (!light)
        return;
    LightBlueprint& probe = *light;
    bool cut = false;
    if (type == kModelTypeReflectionMap)
    {
        // Only the texture's name is kept here. ResolveNode loads it once the document has been
        // accepted.
        probe.EditValues().probeTexture = ModelString(view, kModelLabelReflectionMap, cut);
    }
    else if (view.HasField(kModelLabelMatrixRed))
    {
        // The red matrix alone decides the form: if its field is there, the three matrices are
        // taken from the struct itself, otherwise a text leads to them. Entries 0, 1 and 2 of
        // probeMatrices are red, green and blue, so this order matters.
        const uint32_t labels[3] = {kModelLabelMatrixRed, kModelLabelMatrixGreen, kModelLabelMatrixBlue};
        for (int i = 0; i < 3; ++i)
        {
            const GFF4FieldRef entry = view.GetStructDef().FindField(labels[i]);
            const Math::Matrix4x4f matrix = view.GetMatrix4x4(entry, Math::Matrix4x4f());
            std::copy(matrix.m, matrix.m + 16, probe.EditValues().probeMatrices[i]);
        }
    }
    else
    {
        // Unlike the reflection texture, the matrices are loaded at once, during the walk.
        const YDBase::YDString text = ModelString(view, kModelLabelIrradianceMap, cut);
        // A missing text leaves the matrices at 0; the model still loads.
        if (!text.IsEmpty())
            probe.LoadIrradianceMatrices(text);
    }
    if (cut)
        builder.RefuseDocument();
}


// Sets or clears one bit of a flag byte from a byte field (absent: the fallback).
void ReadEmitterFlag(const GFF4StructView& view, uint32_t label, uint8_t& flags, uint8_t bit, bool fallback = false)
{
    // The fallback counts only when the field is absent. A field that is present with the value 0
    // clears the bit even if the fallback is true.
    const bool on = view.HasField(label) ? view.GetUInt8ByLabel(label, 0) != 0 : fallback;
    // Changes one bit and keeps the rest: clearing bit 0x04 in 0x05 leaves 0x01. The casts are
    // there because the bit operators work in int.
    flags = on ? static_cast<uint8_t>(flags | bit) : static_cast<uint8_t>(flags & ~bit);
}

// Widens a stored three-part vector with w = 0, the mark of a direction, so a translation would
// not move it. An absent field gives the zero vector.
Math::Vector4f EmitterDirection(const GFF4StructView& view, uint32_t label)
{
    return Math::Vector4f(view.GetVector3ByLabel(label, Math::Vector3f(0.0f, 0.0f, 0.0f)), 0.0f);
}

// The emitter and its splat keep the same settings under different labels, so the labels come in
// as arguments. They all have the same type: two of them swapped would still compile and would
// read the wrong fields. The hold-last-frame setting is not read here; the splat reader adds it.
void ReadEmitterFlipbook(const GFF4StructView& view, FlipbookSettings& flipbook, uint32_t type, uint32_t rows,
                         uint32_t columns, uint32_t framesPerSecond, uint32_t randomStart)
{
    flipbook.flipbookType = view.GetUInt8ByLabel(type, 0);
    flipbook.flipbookRows = view.GetUInt8ByLabel(rows, 0);
    flipbook.flipbookColumns = view.GetUInt8ByLabel(columns, 0);
    flipbook.framesPerSecond = view.GetFloatByLabel(framesPerSecond, 0.0f);
    flipbook.randomStartFrame = ModelFlag(view, randomStart) != 0;
}

// Values out of range (negative lives and rates, unknown kinds) are kept as read: the emitters
// guard what they compute from them.
std::unique_ptr<ObjectNodeBlueprint> ReadModelEmitter(ModelHierarchyBuilderGFF& builder, const GFF4StructView& view)
{
    // Fills the blueprint from the emitter struct's own fields only. The spawn volume, age map,
    // splat and attachments are child structs, which ReadNode passes to ReadEmitterPart after this
    // function has returned.
    bool cut = false;
    auto emitter = std::make_unique<ObjectNodeEmitterBlueprint>(ModelString(view, kModelLabelName, cut));
    ObjectNodeEmitterBlueprint& e = *emitter;
    e.materialObject = ModelString(view, kModelLabelMaterialObject, cut);
    e.materialLibrary = ModelString(view, kEmitterLabelMaterialLibrary, cut);
    // Shortens the many float reads; an absent field gives 0 unless the call names another
    // fallback.
    const auto number = [&view](uint32_t label, float fallback = 0.0f) { return view.GetFloatByLabel(label, fallback); };
    e.birthrate = number(kEmitterLabelBirthrate);
    e.birthrateRange = number(kEmitterLabelBirthrateRange);
    e.life = number(kEmitterLabelLife);
    e.lifeRange = number(kEmitterLabelLifeRange);
    e.scaleRange = number(kEmitterLabelScaleRange);
    e.initialSpeed = number(kEmitterLabelInitialSpeed);
    e.initialSpeedRange = number(kEmitterLabelInitialSpeedRange);
    e.acceleration = number(kEmitterLabelAcceleration);
    e.gravityMultiplier = number(kEmitterLabelGravityMultiplier);
    // The rotation values are kept exactly as stored; the conversion from degrees applies only to
    // the four spreads further down.
    e.initialRotation = number(kEmitterLabelInitialRotation);
    e.initialRotationRange = number(kEmitterLabelInitialRotationRange);
    e.initialRotationSpeed = number(kEmitterLabelInitialRotationSpeed);
    e.initialRotationSpeedRange = number(kEmitterLabelInitialRotationSpeedRange);
    e.rotationalAcceleration = number(kEmitterLabelRotationalAcceleration);
    e.worldAxisAcceleration = EmitterDirection(view, kEmitterLabelWorldAxisAcceleration);
    e.invMovementSpreadUpdateDelay = number(kEmitterLabelInvMovementSpreadUpdateDelay);
    // A stored spread of 90 becomes about 1.5708.
    e.spawnSpreadX = number(kEmitterLabelSpawnSpreadX) * kEmitterDegreesToRadians;
    e.spawnSpreadY = number(kEmitterLabelSpawnSpreadY) * kEmitterDegreesToRadians;
    e.movementSpreadX = number(kEmitterLabelMovementSpreadX) * kEmitterDegreesToRadians;
    e.movementSpreadY = number(kEmitterLabelMovementSpreadY) * kEmitterDegreesToRadians;
    e.targetName = ModelString(view, kEmitterLabelTargetName, cut);
    e.targetAttraction = number(kEmitterLabelTargetAttraction);
    e.targetRadius = number(kEmitterLabelTargetRadius);
    // The age map multipliers fall back to 1, the neutral factor, where most other numbers fall
    // back to 0. A fallback of 0 would wipe out colour and size in models without these fields.
    e.ageMapColorMultiplier =
        view.GetVector4ByLabel(kEmitterLabelAgeMapColorMultiplier, Math::Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    e.ageMapScaleXMultiplier = number(kEmitterLabelAgeMapScaleXMultiplier, 1.0f);
    e.ageMapScaleYMultiplier = number(kEmitterLabelAgeMapScaleYMultiplier, 1.0f);
    e.orientationBehaviour = view.GetInt32ByLabel(kEmitterLabelOrientationBehaviour, 0);
    e.particleInheritance = view.GetInt32ByLabel(kEmitterLabelParticleInheritance, 0);
    e.emitterType = view.GetUInt8ByLabel(kEmitterLabelEmitterType, 0);

    using B = ObjectNodeEmitterBlueprint;
    // The flags are spread over three bytes, and each bit constant belongs to one of them. A new
    // flag must name the byte its constant is meant for, since nothing here checks the pairing.
    ReadEmitterFlag(view, kEmitterLabelPhysicsEmitter, e.flags[0], B::kPhysicsEmitter);
    ReadEmitterFlag(view, kEmitterLabelPhysicsObjectSpawn, e.flags[0], B::kPhysicsObjectSpawn);
    ReadEmitterFlag(view, kEmitterLabelBirthrateInParticlesPerMeter, e.flags[0], B::kBirthrateInParticlesPerMeter);
    ReadEmitterFlag(view, kEmitterLabelParticlesAffectedByWind, e.flags[0], B::kParticlesAffectedByWind);
    ReadEmitterFlag(view, kEmitterLabelParticlesFollowPath, e.flags[0], B::kParticlesFollowPath);
    ReadEmitterFlag(view, kEmitterLabelLinkParticlesTogether, e.flags[0], B::kLinkParticlesTogether);
    ReadEmitterFlag(view, kEmitterLabelUpdateOnlyWhenVisible, e.flags[1], B::kUpdateOnlyWhenVisible);
    ReadEmitterFlag(view, kEmitterLabelEnableParticleCollisions, e.flags[1], B::kEnableParticleCollisions);
    ReadEmitterFlag(view, kEmitterLabelInheritVelocityInsteadOfPosition, e.flags[1],
                    B::kInheritVelocityInsteadOfPosition);
    ReadEmitterFlag(view, kEmitterLabelObjectSpaceAcceleration, e.flags[1], B::kObjectSpaceAcceleration);
    ReadEmitterFlag(view, kEmitterLabelSpawnDirectionTracksTarget, e.flags[1], B::kSpawnDirectionTracksTarget);
    ReadEmitterFlag(view, kEmitterLabelKillParticleWhenTargetHit, e.flags[2], B::kKillParticleWhenTargetHit);
    // This bit has no field of its own: it follows from the target name, so the name must have
    // been read before this point.
    if (!e.targetName.IsEmpty())
        e.flags[1] |= B::kHasTargetName;

    e.bounciness = number(kEmitterLabelBounciness);
    e.friction = number(kEmitterLabelFriction);
    // Falls back to 1 and not 0 when the field is absent.
    e.uvDistributionSize = view.GetUInt32ByLabel(kEmitterLabelUVDistributionSize, 1);
    e.ignoreDistortion = ModelFlag(view, kEmitterLabelIgnoreDistortion) != 0;
    e.lod = view.GetUInt8ByLabel(kEmitterLabelLOD, 0);
    e.meshParticleUpAxis = EmitterDirection(view, kEmitterLabelMeshParticleUpAxis);
    e.meshParticleRollAxis = EmitterDirection(view, kEmitterLabelMeshParticleRollAxis);
    e.meshParticleModel = ModelString(view, kEmitterLabelMeshParticleModel, cut);
    ReadEmitterFlipbook(view, e.flipbook, kEmitterLabelFlipbookType, kEmitterLabelFlipbookRows,
                        kEmitterLabelFlipbookColumns, kEmitterLabelFramesPerSecond, kEmitterLabelRandomStartFrame);
    e.userParamName = ModelString(view, kEmitterLabelUserParamName, cut);
    // This one splat setting stands in the emitter's own struct. The remaining splat values come
    // from the splat child struct, which ReadModelSplat reads.
    e.splat.splatEmitter = ModelFlag(view, kEmitterLabelSplatEmitter) != 0;
    e.useVariationTint = ModelFlag(view, kModelLabelUseVariationTint) != 0;
    if (cut)
        builder.RefuseDocument();
    return emitter;
}

// Fills the splat description held inside an emitter and makes no node. ReadEmitterPart calls it
// first and then reads the age map and exports below the splat struct.
void ReadModelSplat(ModelHierarchyBuilderGFF& builder, const GFF4StructView& view, SplatDescription& splat)
{
    bool cut = false;
    splat.width = view.GetFloatByLabel(kEmitterLabelSplatWidth, 0.0f);
    splat.height = view.GetFloatByLabel(kEmitterLabelSplatHeight, 0.0f);
    // Taken as signed: a count past the signed range is refused by the splat pool like any other
    // grid it cannot lay.
    splat.numSamplesW = static_cast<int32_t>(view.GetUInt32ByLabel(kEmitterLabelSplatNumSamplesW, 0));
    splat.numSamplesH = static_cast<int32_t>(view.GetUInt32ByLabel(kEmitterLabelSplatNumSamplesH, 0));
    // Stored as read: no conversion from degrees is applied here, unlike the spreads of the
    // emitter.
    splat.orientationRangeRadians = view.GetFloatByLabel(kEmitterLabelSplatOrientationRange, 0.0f);
    splat.lifespan = view.GetFloatByLabel(kEmitterLabelSplatLifespan, 0.0f);
    splat.materialObject = ModelString(view, kEmitterLabelSplatMaterialObject, cut);
    splat.ageMapColorMultiplier =
        view.GetVector4ByLabel(kEmitterLabelSplatAgeMapColorMultiplier, Math::Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    ReadEmitterFlipbook(view, splat.flipbook, kEmitterLabelSplatFlipbookType, kEmitterLabelSplatFlipbookRows,
                        kEmitterLabelSplatFlipbookColumns, kEmitterLabelSplatFramesPerSecond,
                        kEmitterLabelSplatRandomStartFrame);
    // Set apart from the other flipbook settings because only the splat struct has a label for it.
    splat.flipbook.holdLastFrame = ModelFlag(view, kEmitterLabelSplatHoldLastFrame);
    if (cut)
        builder.RefuseDocument();
}

// The cloth flag bits in the order of their fields from 6211 on.
constexpr uint32_t kClothFlagBits[] = {0x1,   0x2,   0x4,   0x8,   0x10,   0x20,   0x40,
                                       0x80,  0x100, 0x200, 0x800, 0x1000, 0x2000, 0x4000};
// The collision mask flags and their bits; 6063 sets every bit.
constexpr std::pair<uint32_t, uint32_t> kClothCollisionBits[] = {
    {6063, 0xFFFFFFFFu}, {6065, 0x1},      {6066, 0x2},       {6067, 0x4},      {6068, 0x8},
    {6069, 0x20},        {6277, 0x100},    {6295, 0x10000},   {6070, 0x1000000}, {6305, 0x2000000},
};

// Reads the cloth's own fields into the physics description. The mesh group and the attachments
// are child structs that ReadClothPart adds later, so the vertex and index counts are not set
// here.
std::unique_ptr<ObjectNodeBlueprint> ReadModelCloth(ModelHierarchyBuilderGFF& builder, const GFF4StructView& view)
{
    bool cut = false;
    auto cloth = std::make_unique<ObjectNodeClothBlueprint>(ModelString(view, kModelLabelName, cut));
    cloth->id = ModelString(view, kClothLabelId, cut);
    cloth->materialObject = ModelString(view, kModelLabelMaterialObject, cut);
    cloth->materialLibrary = ModelString(view, kClothLabelMaterialLibrary, cut);
    cloth->castRuntimeShadow = ModelFlag(view, kClothLabelCastRuntimeShadow);
    Physics::ClothPrototype& d = cloth->description;
    // The order of this list is the order of the file's labels: entry 0 reads 6195, entry 1 reads
    // 6196, and the last, entry 10, reads 6205. Moving, adding or removing an entry would shift
    // the values that follow into the wrong members.
    float* const physical[] = {&d.thickness,
                               &d.density,
                               &d.bendingStiffness,
                               &d.stretchingStiffness,
                               &d.dampingCoefficient,
                               &d.friction,
                               &d.pressure,
                               &d.tearFactor,
                               &d.collisionResponseCoefficient,
                               &d.attachmentResponseCoefficient,
                               &d.attachmentTearFactor};
    for (uint32_t i = 0; i < std::size(physical); ++i)
        *physical[i] = view.GetFloatByLabel(kClothLabelThickness + i, 0.0f);
    d.solverIterations = view.GetUInt32ByLabel(kClothLabelSolverIterations, 0);
    const Math::Vector3f acceleration = view.GetVector3ByLabel(kClothLabelExternalAcceleration, Math::Vector3f(0.0f, 0.0f, 0.0f));
    d.externalAcceleration = acceleration;
    d.wakeUpCounter = view.GetFloatByLabel(kClothLabelWakeUpCounter, 0.0f);
    d.sleepLinearVelocity = view.GetFloatByLabel(kClothLabelSleepLinearVelocity, 0.0f);
    // Field 6211 + i drives entry i of the table: 6211 sets 0x1, and 6221, the eleventh, sets
    // 0x800. The table has no 0x400, so that bit keeps the value the description started with. An
    // absent field clears its bit.
    for (uint32_t i = 0; i < std::size(kClothFlagBits); ++i)
        d.flags = ModelFlag(view, kClothLabelFirstFlag + i) ? d.flags | kClothFlagBits[i] : d.flags & ~kClothFlagBits[i];
    // Gathers the collision bits and adds the top bit as soon as one of them is set. Fields 6065
    // and 6069 give 0x1 | 0x20 = 0x21, stored as 0x80000021; with no field set the mask stays 0,
    // without the top bit.
    uint32_t mask = 0;
    for (const auto& [label, bits] : kClothCollisionBits)
        if (ModelFlag(view, label))
            mask |= bits;
    d.groupsMask = mask != 0 ? mask | 0x80000000u : 0;
    // With elements of one byte the stored count is the length of the cooked mesh: a count of 5000
    // needs 5004 bytes from the list's offset on. An empty list leaves the cooked mesh empty and
    // is no error.
    uint64_t first = 0;
    uint32_t count = 0;
    // A cooked mesh is bytes, not a table: only the file's end bounds it.
    if (!ModelListSpan(view, kClothLabelCookedData, 1, first, count, UINT32_MAX))
        cut = true;
    else if (count > 0)
        d.cookedMesh.assign(view.GetBuffer() + first, view.GetBuffer() + first + count);
    if (cut)
        builder.RefuseDocument();
    return cloth;
}

// Every node type may stand anywhere, the top of the tree included.
constexpr ModelHierarchyBuilderGFF::NodeType kModelNodeTypes[] = {
    {kModelTypeBone, &ReadModelBone, true},
    {kModelTypeMesh, &ReadModelMesh, true},
    {kModelTypePointLight, &ReadModelPointLight, true},
    {kModelTypeAmbientLight, &ReadModelAmbientLight, true},
    {kModelTypeLightProbe, &ReadModelLightProbe, true},
    {kModelTypeEmitter, &ReadModelEmitter, true},
    {kModelTypeUsePoint, &ReadModelMarker<ObjectNodeUsePointBlueprint>, true},
    {kModelTypeSnaptoPoint, &ReadModelMarker<ObjectNodeSnaptoPointBlueprint>, true},
    {kModelTypeEmitterTarget, &ReadModelMarker<ObjectNodeEmitterTargetBlueprint>, true},
    {kModelTypeWeapontrail, &ReadModelWeapontrail, true},
    {kModelTypeTerrain, &ReadModelTerrain, true},
    {kModelTypeCloth, &ReadModelCloth, true},
    {kModelTypeCrust, &ReadModelCrust, true},
    {kModelTypeEmitterGroup, &ReadModelEmitterGroup, true},
};
}

// Gives null for a struct type that is no node, which the walk takes as a reason to skip the
// struct. The pointer leads into a constant table and so stays valid for the whole run.
const ModelHierarchyBuilderGFF::NodeType* ModelHierarchyBuilderGFF::FindNodeType(uint32_t structType)
{
    for (const NodeType& type : kModelNodeTypes)
        if (type.type == structType)
            return &type;
    return nullptr;
}

// The mesh manager may be null: Resolve and MakeMeshParticleModel then ask GetModelAssetsManager
// for one. The driver is only passed on to the blueprint.
ModelHierarchyBuilderGFF::ModelHierarchyBuilderGFF(Graphics::GraphicsDriver* driver, GraphicsStructuresManager* meshes)
    : m_driver(driver), m_meshes(meshes)
{
}

ModelHierarchyBuilderGFF::~ModelHierarchyBuilderGFF() = default;

// Compares without regard to case and returns the first match, so of two equal names the later one
// is never chosen; -1 means no match. The index also fits the blueprint's mesh table, because
// Resolve adds one entry per name in the same order.
int32_t ModelHierarchyBuilderGFF::FindReferencedMesh(const YDBase::YDString& meshName) const
{
    for (size_t i = 0; i < m_referencedMeshNames.size(); ++i)
        if (m_referencedMeshNames[i].EqualsNoCase(meshName))
            return static_cast<int32_t>(i);
    return -1;
}

// The earlier blueprint is dropped before the request, so a failed load does not leave the
// previous model in place.
bool ModelHierarchyBuilderGFF::ReadByName(const YDBase::YDString& resourceName)
{
    m_blueprint.reset();
    // The handle is a local that lives until ReadFromMemory has returned, which matters because
    // the struct views read straight from its bytes.
    const YDResMan::ResourceHandle resource = YDResMan::RequestResourceAndWait(resourceName, kLoadPriority);
    if (!resource.GetData())
        return false;
    return ReadFromMemory(resource.GetData(), resource.GetSize());
}

// Returns true only with a complete blueprint that has a root node. On failure the builder holds
// neither a blueprint nor mesh names, and it can be used again for another read.
bool ModelHierarchyBuilderGFF::ReadFromMemory(const uint8_t* bytes, size_t size)
{
    m_blueprint.reset();
    m_referencedMeshNames.clear();
    // The pointer and length tests come first because memcmp reads the first 8 bytes. A file that
    // is exactly as long as the header is turned away too, as it has no room for a root struct.
    if (!bytes || size <= GFF4::HeaderSize || std::memcmp(bytes, "GFF V4.0", 8) != 0 ||
        !GFF4StructView::HasSoundDefinitions(bytes, size) || GFF4StructView::IsRootCut(bytes, size))
        return false;
    const GFF4StructView root = GFF4StructView::GetRootStruct(bytes, size);
    // Other kinds of documents can share the GFF V4.0 header, so the root must also be a struct of
    // the model type.
    if (root.IsEmpty() || ModelStructType(root) != kModelTypeModel)
        return false;
    Walk walk;
    // Every node struct takes at least a definition's worth of fields: a bound for the sets.
    walk.structs.reserve(size / 64);
    // Sets the starting room only: 6400 bytes make room for 100 entries, and a set that needs more
    // still grows.
    walk.lists.reserve(size / 64);
    // The walk is a local, and the member lets the free reader functions reach it through
    // RefuseDocument. It must be set back to null before this function ends, or it would point to
    // a dead object.
    m_walk = &walk;
    m_blueprint = std::make_shared<ObjectBlueprint>();
    // A model without a top-level node has nothing to build an object from.
    const bool read = ReadModel(root, walk) && !walk.refused && m_blueprint->rootNode;
    m_walk = nullptr;
    // A partly filled tree is thrown away here, so a caller never gets a model that lacks the
    // damaged portion.
    if (!read)
    {
        m_blueprint.reset();
        m_referencedMeshNames.clear();
        return false;
    }
    // Runs only for an accepted document, so no meshes are requested for a tree that is then
    // discarded. Its outcome does not change the result: a mesh that cannot be had still counts as
    // a successful read.
    Resolve();
    return true;
}

// Lets a reader that returns only a node report damage. It sets a flag and does not stop the
// reader; the walk notices the flag when the reader returns. Outside a read it does nothing.
void ModelHierarchyBuilderGFF::RefuseDocument()
{
    if (m_walk)
        m_walk->refused = true;
}

// Calls the visitor for each child struct in file order. The result false means that the list or a
// child is damaged, that the list was already walked, or that the visitor gave up; ReadNode turns
// it into a refusal. An absent or empty list gives true.
bool ModelHierarchyBuilderGFF::ForEachChild(const GFF4StructView& view, Walk& walk,
                                            const std::function<bool(const GFF4StructView&, uint32_t)>& visit)
{
    uint64_t first = 0;
    uint32_t count = 0;
    if (!ModelListSpan(view, kModelLabelChildren, 8, first, count))
        return false;
    if (count == 0)
        return true;
    // Stops a loop in the file: if a struct's children lead back to a list already walked, the
    // insert fails and the read ends instead of going round without end.
    if (!walk.lists.insert(first).second)
        return false;
    const YDBase::ByteReader reader(view.GetBuffer(), view.GetLength());
    for (uint32_t i = 0; i < count; ++i)
    {
        // Each entry is 8 bytes, a type word followed by an offset. For a list whose first entry
        // is at 300, entry 2 has its type word at 316 and its offset at 320.
        GFF4UnresolvedReference reference;
        reference.buffer = view.GetBuffer();
        reference.length = view.GetLength();
        reference.typeAndFlags = reader.ReadAt<uint32_t>(first + 8ull * i, 0);
        reference.offset = reader.ReadAt<uint32_t>(first + 8ull * i + 4, GFF4::NoOffset);
        // An entry without an offset is an empty slot and is passed over; unlike an entry that
        // cannot be resolved, it does not count as damage.
        if (reference.offset == GFF4::NoOffset)
            continue;
        const GFF4StructView child = GFF4StructView::ResolveOffset(reference);
        if (child.IsEmpty())
            return false;
        const GFF4StructDef definition = child.GetStructDef();
        // A model's children are structs: an entry that names no struct definition is damage (a
        // flipped type word), and the file is refused rather than read without that subtree.
        if (definition.IsEmpty())
            return false;
        // The child's full size, as its definition gives it, must lie in the bytes before a field
        // is read: a struct of 40 bytes at offset 900 needs at least 940 bytes.
        if (!reader.Contains(ModelOffsetOf(child), definition.GetStructSize()))
            return false;
        // Both tests are needed: a visitor may return true although something it called, such as
        // ReadExport, has set the refused flag.
        if (!visit(child, definition.GetStructType()) || walk.refused)
            return false;
    }
    return true;
}

// Reads the model-wide fields first and the nodes last. The order matters, as mesh nodes look up
// the referenced names and the exports of nodes may be added to the blueprint.
bool ModelHierarchyBuilderGFF::ReadModel(const GFF4StructView& root, Walk& walk)
{
    ObjectBlueprint& model = *m_blueprint;
    bool cut = false;
    model.name = ModelString(root, kModelLabelName, cut);
    // Drops the ending in any case: chair.mmh and chair.MMH both become chair. The length is
    // tested first so that four characters are there to compare.
    if (model.name.Length() >= 4 && model.name.TailEqualsNoCase(u".mmh", 4))
        model.name = model.name.Left(model.name.Length() - 4);

    // When present, the model data name becomes entry 0 and the names from the list follow, so the
    // list's first name then has index 1. An empty name takes no entry.
    const YDBase::YDString modelData = ModelString(root, kModelLabelModelDataName, cut);
    if (!modelData.IsEmpty())
        m_referencedMeshNames.push_back(modelData);
    uint64_t first = 0;
    uint32_t count = 0;
    if (!ModelListSpan(root, kModelLabelReferencedMeshes, 4, first, count))
        return false;
    const YDBase::ByteReader reader(root.GetBuffer(), root.GetLength());
    for (uint32_t i = 0; i < count; ++i)
    {
        // An element is an offset to a text, not the text itself, so each one must be tested for a
        // cut end before its characters are taken.
        const uint32_t text = reader.ReadAt<uint32_t>(first + 4ull * i, GFF4::NoOffset);
        if (root.IsStringCutAt(text))
            return false;
        m_referencedMeshNames.push_back(root.GetStringChars(text));
    }
    // The copy keeps the same order as the builder's own list, which the mesh indices refer to.
    // Adding or removing names in only one of the two would make those indices point to the wrong
    // mesh.
    model.referencedMeshNames = m_referencedMeshNames;

    model.boneCount = root.GetUInt32ByLabel(kModelLabelBoneCount, 0);
    model.sortExports = false;
    model.exportCount = root.GetUInt32ByLabel(kModelLabelExportCount, 0);
    // The counts come straight from the file, so the blueprint is asked whether it can build its
    // tables before any node is read.
    if (!model.HasBuildableTables())
        return false;

    // The tint field decides for the whole group: without it the decal, falloff, alpha and invert
    // fields are not looked at, even if the file has them.
    model.useRemoteMaterial = root.HasField(kModelLabelRemoteTint);
    if (model.useRemoteMaterial)
    {
        model.remoteMaterialTintColor = root.GetVector4ByLabel(kModelLabelRemoteTint, Math::Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
        model.remoteMaterialDecalName = ModelString(root, kModelLabelRemoteDecalName, cut);
        model.remoteMaterialFresnelFalloff = root.GetFloatByLabel(kModelLabelRemoteFresnelFalloff, 1.0f);
        // Alpha falls back to 0 when absent, whereas the tint and the falloff fall back to 1.
        model.remoteMaterialAlpha = root.GetFloatByLabel(kModelLabelRemoteAlpha, 0.0f);
        model.remoteMaterialInvertFresnel = ModelFlag(root, kModelLabelRemoteInvertFresnel) != 0;
    }
    // Read only when present, so that the blueprint's own default survives in models without the
    // field.
    if (root.HasField(kModelLabelPreSimulateTime))
        model.preSimulateTime = root.GetFloatByLabel(kModelLabelPreSimulateTime, 0.0f);
    if (root.HasField(kModelLabelFxActorName))
        model.fxActorName = ModelString(root, kModelLabelFxActorName, cut);
    // One test covers the strings read above through the flag, before the walk begins.
    if (cut)
        return false;

    // Enters the root by hand, since it does not go through ReadNode. A node reference that leads
    // back to the root is then refused as a second visit.
    walk.structs.insert(ModelOffsetOf(root));
    return ForEachChild(root, walk,
                        [&](const GFF4StructView& child, uint32_t type)
                        {
                            if (type == kModelTypeExport)
                            {
                                // There is no node at this level, so ReadExport keeps such an
                                // export only if its property is one of the model's own.
                                ReadExport(child, nullptr);
                                return true;
                            }
                            // A child of an unknown type is skipped without refusing the document,
                            // so extra structs at the top do no harm to the read.
                            const NodeType* nodeType = FindNodeType(type);
                            if (!nodeType || !nodeType->atRoot)
                                return true;
                            // Top-level nodes count as depth 1, and each level below adds 1.
                            std::unique_ptr<ObjectNodeBlueprint> node = ReadNode(child, *nodeType, walk, 1);
                            if (walk.refused)
                                return false;
                            // A later top-level node stands in for an earlier one.
                            if (node)
                                model.rootNode = std::move(node);
                            return true;
                        });
}

// Reads one node and its whole subtree, depth first. A null result during a refused read tells the
// callers to unwind; the caller owns the node it gets back.
std::unique_ptr<ObjectNodeBlueprint> ModelHierarchyBuilderGFF::ReadNode(const GFF4StructView& view,
                                                                        const NodeType& type, Walk& walk,
                                                                        uint32_t depth)
{
    // The depth limit keeps the recursion from using up the stack on a deeply nested file. The
    // insert fails for a struct that was already read, so a node cannot have two parents or
    // contain itself.
    if (depth > kMaxDepth || !walk.structs.insert(ModelOffsetOf(view)).second)
    {
        walk.refused = true;
        return nullptr;
    }
    std::unique_ptr<ObjectNodeBlueprint> node = type.read(*this, view);
    // The flag must be tested as well as the pointer, because a reader returns its node even after
    // it has refused the document.
    if (!node || walk.refused)
        return nullptr;
    // Only the boxes of these four node types count. A box below a light or an emitter is passed
    // over.
    const bool boxed = type.type == kModelTypeBone || type.type == kModelTypeMesh || type.type == kModelTypeEmitterTarget ||
                       type.type == kModelTypeCrust;
    // The visitor sorts the children into parts that change this node and nodes that hang below
    // it. Returning true for something it does not use lets the walk go on to the next child.
    const bool read = ForEachChild(
        view, walk,
        [&](const GFF4StructView& child, uint32_t childType)
        {
            switch (childType)
            {
            case kModelTypeRotation:
                node->rotation = Math::Quaternion(child.GetVector4ByLabel(kModelLabelRotation, Math::Quaternion()));
                return true;
            case kModelTypeTranslation:
            {
                Math::Vector4f translation = child.GetVector4ByLabel(kModelLabelTranslation, kModelOrigin);
                // Brings the stored position to w = 1: (2, 4, 6, 2) becomes (1, 2, 3, 1). With w =
                // 0 the division is not possible, so the value is kept as read.
                if (translation.w != 0.0f)
                    translation = Math::Vector4f(translation.x / translation.w, translation.y / translation.w,
                                                 translation.z / translation.w, 1.0f);
                node->translation = translation;
                return true;
            }
            case kModelTypeScale:
                // The file gives one number for all three axes, and only meshes take it; a scale
                // struct below another node has no effect.
                if (node->IsMesh())
                {
                    const float scale = child.GetFloatByLabel(kModelLabelScale, 1.0f);
                    node->scale = Math::Vector4f(scale, scale, scale, 1.0f);
                }
                return true;
            case kModelTypeBox:
                if (boxed)
                {
                    // The box belongs to the whole model and not to this node. When several nodes
                    // have one, the box read last replaces the earlier ones; they are not merged.
                    m_blueprint->boundingBoxMin = child.GetVector4ByLabel(kModelLabelBoxMinimum, kModelOrigin);
                    m_blueprint->boundingBoxMax = child.GetVector4ByLabel(kModelLabelBoxMaximum, kModelOrigin);
                }
                return true;
            case kModelTypeExport:
                ReadExport(child, node.get());
                return true;
            case kModelTypeReflectionMap:
            case kModelTypeIrradianceMap:
                // Returns nothing, so a cut text in the part reaches the walk through the refused
                // flag, which ForEachChild tests after this visitor.
                ReadModelProbePart(*this, child, childType, *node);
                return true;
            case kModelTypeSpawnVolume:
            case kModelTypeSplat:
            case kModelTypeAgeMap:
            case kModelTypeAttachments:
                // These parts mean something only to an emitter; below any other node they are
                // skipped.
                if (auto* emitter = node->IsEmitter() ? dynamic_cast<ObjectNodeEmitterBlueprint*>(node.get()) : nullptr)
                    return ReadEmitterPart(child, childType, *emitter, walk);
                return true;
            case kModelTypeClothAttachments:
            case kModelTypeMeshGroup:
                // Works like the emitter case: below a node that is no cloth, the attachments and
                // the mesh group are skipped.
                if (auto* cloth = node->IsCloth() ? dynamic_cast<ObjectNodeClothBlueprint*>(node.get()) : nullptr)
                    return ReadClothPart(child, childType, *cloth, walk);
                return true;
            default:
                break;
            }
            // Reached by the types that the switch does not handle. Any node type may hang below
            // any other, and a type that is in neither place is ignored.
            if (const NodeType* nodeType = FindNodeType(childType))
            {
                std::unique_ptr<ObjectNodeBlueprint> below = ReadNode(child, *nodeType, walk, depth + 1);
                // Must come before AddChild: after a refusal the child is null.
                if (walk.refused)
                    return false;
                node->AddChild(std::move(below));
            }
            return true;
        });
    // Turns every failure below into the refused flag, so that the callers further up can tell a
    // damaged subtree from one that was just skipped.
    if (!read)
    {
        walk.refused = true;
        return nullptr;
    }
    return node;
}

// Sends one export to its owner by its property: 34 goes to the model even when it stands below a
// node, 4 and 5 are dropped, and one such as 12 goes to the node, or nowhere when there is no
// node.
void ModelHierarchyBuilderGFF::ReadExport(const GFF4StructView& view, ObjectNodeBlueprint* node)
{
    ExportRecord record;
    bool cut = false;
    record.exportName = ModelString(view, kModelLabelExportName, cut);
    record.controllerType = view.GetUInt32ByLabel(kModelLabelControllerType, 0);
    record.tagName = view.GetUInt32ByLabel(kModelLabelTagName, 0);
    record.exportIndex = view.GetUInt32ByLabel(kModelLabelExportIndex, 0);
    if (cut)
    {
        // The function has no result, so it reports the cut name through the flag and keeps no
        // half-read record.
        RefuseDocument();
        return;
    }
    if (record.tagName >= kModelFirstOwnProperty && record.tagName <= kModelLastOwnProperty)
        m_blueprint->exports.push_back(std::move(record));
    else if (record.tagName != kModelGameObjectRotation && record.tagName != kModelGameObjectTranslation && node)
        node->exports.push_back(std::move(record));
}

// Adds a child struct to a cloth that ReadModelCloth has already made. A result of false makes
// ReadNode refuse the document.
bool ModelHierarchyBuilderGFF::ReadClothPart(const GFF4StructView& view, uint32_t type,
                                             ObjectNodeClothBlueprint& cloth, Walk& walk)
{
    if (type == kModelTypeMeshGroup)
    {
        // A group the cloth cannot read leaves the blueprint without a chunk: it makes no node,
        // and the rest of the model loads.
        cloth.SetMeshChunk(ReadMeshGroupChunk(view));
        // The counts are taken from the chunk that was just read, so the physics description
        // agrees with the mesh. Without a chunk they keep the values they had.
        if (const MeshChunk* chunk = cloth.GetMeshChunk())
        {
            cloth.description.vertexCount = chunk->vertexCount;
            cloth.description.indexCount = chunk->indexCount;
        }
        return true;
    }
    return ForEachChild(view, walk,
                        [&](const GFF4StructView& child, uint32_t childType)
                        {
                            if (childType != kModelTypeClothAttachment)
                                return true;
                            Physics::ClothAttachment record;
                            bool cut = false;
                            record.kind = child.GetInt32ByLabel(kClothLabelAttachmentType, 0);
                            // Packs the two flag bytes into one word: two-way is 0x1 and tearable
                            // is 0x2, so an attachment with both gets 0x3.
                            record.flags = (ModelFlag(child, kClothLabelTwoWay) ? 0x1u : 0u) |
                                           (ModelFlag(child, kClothLabelTearable) ? 0x2u : 0u);
                            // The kind decides what else is read: kinds 2 and 3 name a shape, and
                            // only kind 3 also ties a single vertex to a position. For other kinds
                            // those members keep their defaults, whatever the file holds.
                            if (record.kind == 2 || record.kind == 3)
                                record.shapeName = ModelString(child, kClothLabelShapeName, cut);
                            if (record.kind == 3)
                            {
                                record.vertex = child.GetUInt32ByLabel(kClothLabelVertex, 0);
                                const Math::Vector3f at =
                                    child.GetVector3ByLabel(kClothLabelLocalPosition, Math::Vector3f(0.0f, 0.0f, 0.0f));
                                // The w of 1 marks the position as a point.
                                record.localPosition = Math::Vector4f(at.x, at.y, at.z, 1.0f);
                            }
                            // Ends the walk of the attachments, and the failure travels up through
                            // ReadClothPart to ReadNode.
                            if (cut)
                                return false;
                            cloth.description.attachments.push_back(std::move(record));
                            return true;
                        });
}

// Sorts an emitter's child structs by type. The parts are stored inside the emitter and are not
// nodes, so they are not entered in the walk's set of structs; their children lists are still
// guarded by ForEachChild.
bool ModelHierarchyBuilderGFF::ReadEmitterPart(const GFF4StructView& view, uint32_t type,
                                               ObjectNodeEmitterBlueprint& emitter, Walk& walk)
{
    switch (type)
    {
    case kModelTypeSpawnVolume: return ReadSpawnVolume(view, emitter, walk);
    case kModelTypeAgeMap: return ReadAgeMap(view, emitter.ageMap, walk);
    case kModelTypeSplat:
        // Reads the splat's own fields; if it refuses the document, the flag is picked up by the
        // walk that called this function.
        ReadModelSplat(*this, view, emitter.splat);
        return ForEachChild(view, walk,
                            [&](const GFF4StructView& child, uint32_t childType)
                            {
                                // An age map at this level belongs to the splat. The one directly
                                // below the emitter goes to emitter.ageMap, so the two are kept
                                // apart by where they stand.
                                if (childType == kModelTypeAgeMap)
                                    return ReadAgeMap(child, emitter.splat.ageMap, walk);
                                // A splat is no node, so its exports are bound to the emitter that
                                // holds it.
                                if (childType == kModelTypeExport)
                                    ReadExport(child, &emitter);
                                return true;
                            });
    case kModelTypeAttachments:
        return ForEachChild(view, walk,
                            [&](const GFF4StructView& child, uint32_t childType)
                            {
                                if (childType != kModelTypeAttachment)
                                    return true;
                                bool cut = false;
                                EmitterAttachmentRecord record;
                                record.type = child.GetUInt32ByLabel(kEmitterLabelAttachmentType, 0);
                                record.spawnOnSurface = ModelFlag(child, kEmitterLabelSpawnOnSurface) != 0;
                                record.useNormalForVelocity = ModelFlag(child, kEmitterLabelUseNormalForVelocity) != 0;
                                record.name = ModelString(child, kEmitterLabelAttachmentName, cut);
                                if (cut)
                                    return false;
                                // The list check already limits the entries of one struct. This
                                // test limits the sum when an emitter has several attachment
                                // structs, and it fails the read when the table is full.
                                if (emitter.attachments.size() >= ObjectBlueprint::kMaxTableSize)
                                    return false;
                                emitter.attachments.push_back(std::move(record));
                                return true;
                            });
    default: return true;
    }
}

// Sets three emitter flags and makes the volume for the stored type. Sphere, cylinder and box are
// complete after their own fields; a mesh volume also needs its child structs for positions and
// triangles.
bool ModelHierarchyBuilderGFF::ReadSpawnVolume(const GFF4StructView& view, ObjectNodeEmitterBlueprint& emitter,
                                               Walk& walk)
{
    using B = ObjectNodeEmitterBlueprint;
    ReadEmitterFlag(view, kEmitterLabelSpawnWithinVolume, emitter.flags[0], B::kSpawnWithinVolume);
    ReadEmitterFlag(view, kEmitterLabelInvertSpawnVolumeNormals, emitter.flags[1], B::kInvertSpawnVolumeNormals);
    // The only flag here that is on when its field is absent; the two before it are then cleared.
    ReadEmitterFlag(view, kEmitterLabelUseVolumeNormalsForDirection, emitter.flags[1],
                    B::kUseVolumeNormalsForDirection, true);
    // Used by the sphere and the cylinder alone; an absent radius is 1, while absent box corners
    // and an absent axis are zero vectors.
    const float radius = view.GetFloatByLabel(kEmitterLabelRadius, 1.0f);
    const Math::Vector3f zero(0.0f, 0.0f, 0.0f);
    switch (view.GetUInt8ByLabel(kEmitterLabelSpawnVolumeType, 0))
    {
    case SpawnVolume::kTypeSphere: emitter.SetSpawnVolume(std::make_unique<SpawnVolumeSphere>(radius)); return true;
    case SpawnVolume::kTypeCylinder:
        emitter.SetSpawnVolume(std::make_unique<SpawnVolumeCylinder>(
            radius, view.GetFloatByLabel(kEmitterLabelLength, 1.0f), view.GetVector3ByLabel(kEmitterLabelAxis, zero)));
        return true;
    case SpawnVolume::kTypeBox:
        emitter.SetSpawnVolume(std::make_unique<SpawnVolumeBox>(view.GetVector3ByLabel(kEmitterLabelMinCorner, zero),
                                                                view.GetVector3ByLabel(kEmitterLabelMaxCorner, zero)));
        return true;
    default: break;
    }
    // Any type other than the three above is treated as a mesh volume, including values that have
    // no name here.
    auto mesh = std::make_unique<SpawnVolumeMesh>();
    // The reference is taken before the pointer is moved. The move changes the owner and not the
    // object, so the visitor can go on filling the volume that the emitter now holds.
    SpawnVolumeMesh& volume = *mesh;
    emitter.SetSpawnVolume(std::move(mesh));
    return ForEachChild(
        view, walk,
        [&](const GFF4StructView& child, uint32_t childType)
        {
            if (childType != kModelTypeSpawnVolumeData)
                return true;
            // The struct states a count of its own beside the one stored in the list; the smaller
            // of the two is used further down.
            const uint32_t count = child.GetUInt32ByLabel(kEmitterLabelDataCount, 0);
            // One struct holds either indices or positions, so a complete mesh takes at least two
            // of them. The flag chooses the label, the element size and the member that is filled.
            const bool indices = child.GetUInt8ByLabel(kEmitterLabelDataIndexFlag, 0) != 0;
            uint64_t first = 0;
            uint32_t stored = 0;
            const uint32_t elementSize = GFF4::TypeSize(indices ? GFF4::UInt16 : GFF4::Vector3);
            if (!ModelListSpan(child, indices ? kEmitterLabelDataIndices : kEmitterLabelDataPositions, elementSize,
                               first, stored))
                return false;
            // With a stated count of 10 and 8 stored elements, 8 are read, so the loops stay
            // inside the range that ModelListSpan has checked.
            const uint32_t used = std::min(count, stored);
            const YDBase::ByteReader reader(child.GetBuffer(), child.GetLength());
            if (!indices)
            {
                // Each position gets w = 1 here, and the loop then overwrites x, y and z. The
                // assign also drops positions from an earlier data struct, so the last one counts.
                volume.positions.assign(used, Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
                for (uint32_t i = 0; i < used; ++i)
                    for (uint32_t k = 0; k < 3; ++k)
                        (&volume.positions[i].x)[k] = reader.ReadAt<float>(first + uint64_t{elementSize} * i + 4ull * k, 0.0f);
                return true;
            }
            // Three indices make a triangle and a remainder is dropped: 8 indices give 2 triangles
            // and leave 2 indices unused. Corner k of triangle i is element 3 * i + k, so corner 2
            // of triangle 1 is element 5.
            volume.triangles.assign(used / 3, {0, 0, 0});
            for (uint32_t i = 0; i < used / 3; ++i)
                for (uint32_t k = 0; k < 3; ++k)
                    volume.triangles[i][k] = reader.ReadAt<uint16_t>(first + uint64_t{elementSize} * (3ull * i + k), 0);
            return true;
        });
}

// Serves both the emitter's age map and the splat's. The keys are stored in file order, without
// sorting by life elapsed.
bool ModelHierarchyBuilderGFF::ReadAgeMap(const GFF4StructView& view, std::vector<AgeMapKey>& map, Walk& walk)
{
    // The count comes from the file: the map is never larger than the elements it lists.
    const uint32_t count = view.GetUInt32ByLabel(kEmitterLabelAgeMapCount, 0);
    // Collected in a local list first, so that the caller's map is replaced as a whole, and only
    // after a good read.
    std::vector<AgeMapKey> elements;
    const bool read = ForEachChild(view, walk,
                                   [&](const GFF4StructView& child, uint32_t childType)
                                   {
                                       // Further children are passed over once the stated count is
                                       // reached, yet the walk goes on, so a damaged entry after
                                       // that point still fails the read.
                                       if (elements.size() >= count)
                                           return true;
                                       AgeMapKey element;
                                       // A child of another type still takes a place, with the
                                       // values a new key starts with. With a count of 3 and the
                                       // children element, other, element, the map gets 3 keys and
                                       // the middle one is such a default.
                                       const bool isElement = childType == kModelTypeAgeMapElement;
                                       if (isElement)
                                       {
                                           element.percentLifeElapsed = child.GetFloatByLabel(kEmitterLabelPercentLifeElapsed, 0.0f);
                                           element.xScale = child.GetFloatByLabel(kEmitterLabelXScale, 0.0f);
                                           element.yScale = child.GetFloatByLabel(kEmitterLabelYScale, 0.0f);
                                           element.color = child.GetVector4ByLabel(kEmitterLabelColor,
                                                                                   Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
                                       }
                                       elements.push_back(element);
                                       return true;
                                   });
    if (!read)
        return false;
    map = std::move(elements);
    return true;
}

// Makes the object that an emitter draws for its mesh particles. Without a model name or a manager
// it returns early and the emitter is left without one, which does not fail the read.
void ModelHierarchyBuilderGFF::MakeMeshParticleModel(ObjectNodeEmitterBlueprint& emitter)
{
    if (emitter.meshParticleModel.IsEmpty())
        return;
    GraphicsStructuresManager* manager = m_meshes ? m_meshes : GetModelAssetsManager();
    if (!manager)
        return;
    ObjectConstructionRequest request;
    request.modelName = emitter.meshParticleModel;
    // A model named rock gives an object named ChunkyParticle_rock.
    request.objectName = YDBase::YDString(kEmitterMeshParticlePrefix) + emitter.meshParticleModel;
    // A model read on the update or the streaming thread is read inside a build: the model is made
    // there too, never queued behind the build that waits for it.
    std::unique_ptr<Graphics::IBaseObject> model = CanBuildOnCallingThread()
                                                       ? manager->CreateObjectNow(request, YDPrivate::GetCurrentPoolId())
                                                       : manager->CreateObjectFromRequest(request);
    // The emitter becomes the owner of the new object.
    emitter.SetMeshParticleModel(std::move(model));
}

// Connects the finished tree to other resources. The mesh table must be complete before
// ResolveNode runs, because mesh nodes look up their chunks through the blueprint.
void ModelHierarchyBuilderGFF::Resolve()
{
    ObjectBlueprint& model = *m_blueprint;
    model.driver = m_driver;
    GraphicsStructuresManager* meshes = m_meshes ? m_meshes : GetModelAssetsManager();
    model.meshes.clear();
    model.meshes.reserve(model.referencedMeshNames.size());
    // One entry per name, an empty one for a mesh that cannot be had, so mesh indices stay valid.
    for (const YDBase::YDString& name : model.referencedMeshNames)
        model.meshes.push_back(meshes && !name.IsEmpty() ? meshes->GetMesh(name) : nullptr);
    // Loaded only when the model names an actor; otherwise the member is left alone.
    if (!model.fxActorName.IsEmpty())
        model.facialAnimationBlueprint = ObjectServices::Get().LoadFaceBlueprint(model.fxActorName);
    if (!model.rootNode)
        return;
    ResolveNode(*model.rootNode);
    // Runs last and starts at the top with no offset from a parent, so the transforms of the whole
    // tree are worked out from the root down.
    model.rootNode->ComputeRestTransforms(Math::Quaternion(), Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
}

// Handles the children before the node itself. The recursion cannot go deeper than the limit that
// ReadNode has already enforced on this tree.
void ModelHierarchyBuilderGFF::ResolveNode(ObjectNodeBlueprint& node)
{
    for (const std::unique_ptr<ObjectNodeBlueprint>& child : node.children)
        ResolveNode(*child);
    // A mesh whose chunk is not found keeps no chunk and draws nothing; the model still loads.
    if (node.IsMesh())
        if (auto* mesh = dynamic_cast<ObjectNodeMeshBlueprint*>(&node))
            mesh->Resolve(*m_blueprint);
    // The texture name is tested as well, so a probe without a reflection map requests nothing.
    if (node.IsLightProbe())
        if (auto* probe = dynamic_cast<LightBlueprint*>(&node); probe && !probe->GetValues().probeTexture.IsEmpty())
            probe->LoadReflectionMap(probe->GetValues().probeTexture);
    if (node.IsEmitter())
        if (auto* emitter = dynamic_cast<ObjectNodeEmitterBlueprint*>(&node))
        {
            // The order counts: the mesh particle model is in place before Finalise is called on
            // the emitter.
            MakeMeshParticleModel(*emitter);
            emitter->Finalise();
        }
}
}
