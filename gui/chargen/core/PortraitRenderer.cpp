/*
 * Turns the owner's current appearance into an image that the interface finds by name. Update
 * drives the work: a fixed override image ends it at once; otherwise SetUp builds the scene on
 * first need, the private creature is dressed or merely posed, FrameCamera places camera and
 * lights if asked, and the scene is marked for redrawing. ReadDefaults, run by the constructor,
 * chooses m_portraitRow, the table row that later framing falls back on. Saving runs beside this
 * path, as captures queued on the texture renderer. Teardown undoes SetUp in an order set by the
 * raw pointers the scene holds.
 */
#include "gui/chargen/core/PortraitRenderer.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/IGraphicsStructures.h"
#include "base/app/services/IBaseObject.h"
#include "base/app/services/ISceneInstance.h"
#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "base/math/Angles.h"
#include "client/CClientExoApp.h"
#include "client/SaveGameGff.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/ImageSave.h"
#include "graphics/driver/Texture.h"
#include "graphics/driver/Viewport.h"
#include "graphics/driver/textures/EngineTexture.h"
#include "graphics/driver/textures/TextureManager.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/scene/SceneCamera.h"
#include "gui/chargen/core/GamePaperdollWorld.h"
#include "graphics/scene/SceneInstance.h"
#include "gui/chargen/core/HeroFileName.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "resources/rules/M2DA.h"
#include "world/areas/CCParty.h"
#include "world/objects/CCCreature.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/PortraitProperties.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/Appearance.h"

#include <cmath>
#include <string>

namespace
{
// Columns are found by a hash of their name, worked out at compile time, so changing one letter
// here asks for a different column.
constexpr uint32_t kPortraitTagColumn = Crc32Wide(u"tag");
constexpr uint32_t kPortraitAppearanceColumn = Crc32Wide(u"appearance");
constexpr uint32_t kPortraitOverrideColumn = Crc32Wide(u"override");
constexpr uint32_t kPortraitTintColumn = 0xC9210008u;
constexpr uint32_t kPortraitPoseColumn = 0x39950924u;
// Framing inputs a0 to a7 in order: a0 to a4 frame the camera, a5 to a7 place the lights.
constexpr uint32_t kPortraitFramingColumns[8] = {0x5B84AEC7u, 0x97A92B07u, 0xEFBEFD6Cu, 0xDB253899u,
                                                 0x3A4BFC34u, 0x8327EA19u, 0x1E280B6Fu, 0x62492EB4u};
// The appearance type whose creatures keep the tag's row when reframed.
constexpr int32_t kPortraitKeepRowType = 15;
constexpr float kPortraitDegreesToRadians = 0.01745328f;
// The item slots a portrait never shows: the helmet and both hands.
constexpr int32_t kPortraitHiddenSlots[3] = {CAppearance::HelmetSlot, CAppearance::MainHandPart,
                                             CAppearance::OffHandPart};

// Grows by one per renderer set up in the process, so every portrait has a texture of its own.
int32_t g_portraitTextureCounter = 0;

// Null when the rules, their manager or the table is not there; callers then keep the defaults
// they started with.
const M2DA* PortraitTable()
{
    const CRules* rules = CRules::GetInstance();
    const C2DAManager* manager = rules ? rules->GetManager() : nullptr;
    return manager ? manager->GetTable(PortraitRenderer::kPortraitTable) : nullptr;
}

// The first row from 1 whose column holds `value`; -1 when none.
int32_t PortraitRowWithInt(const M2DA& table, uint32_t column, int32_t value)
{
    // A negative index means the table lacks the column; the loop condition then fails at once and
    // the answer is -1. Row 0 is not searched, which is why callers take only a result above 0 as
    // found.
    const int32_t index = table.GetColumnIndex(column);
    for (int32_t row = 1; index >= 0 && row < table.GetRowCount(); ++row)
    {
        int32_t cell = 0;
        if (table.GetIntByIndex(row, index, cell) && cell == value)
            return row;
    }
    return -1;
}

// A missing column leaves `out` untouched, so callers put their default in it first.
bool PortraitFloat(const M2DA& table, int32_t row, uint32_t column, float& out)
{
    const int32_t index = table.GetColumnIndex(column);
    return index >= 0 && table.GetFloatByIndex(row, index, out);
}

YDBase::YDString PortraitString(const M2DA& table, int32_t row, uint32_t column)
{
    YDBase::YDString text;
    const int32_t index = table.GetColumnIndex(column);
    if (index >= 0)
        table.GetStringByIndex(row, index, text);
    return text;
}

int32_t PortraitAnimationFor(const CCCreature& owner)
{
    return owner.GetGender() == 2 ? PortraitRenderer::kFemalePortraitAnimation : PortraitRenderer::kPortraitAnimation;
}

// A vector of zero length comes back unchanged, which avoids a division by zero.
Math::Vector3f PortraitNormalised(const Math::Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? Math::Vector3f{v.x / length, v.y / length, v.z / length} : v;
}
}

// Works in offsets from the creature and adds `standing` only at the end. a0 tilts the camera's
// arm, a1 turns the creature, a2 sets the distance, and a3 and a4 shift the camera along its own
// up and side axes.
PortraitCameraPose ComputePortraitCameraPose(float a0, float a1, float a2, float a3, float a4,
                                             const Math::Vector3f& standing)
{
    PortraitCameraPose pose;
    // The distance is three times a2: an a2 of 1.5 puts the camera 4.5 units out along y before
    // the tilt.
    const Math::Vector3f target{0.0f, a2 * 30.0f / 10.0f, 0.0f};
    const Math::Quaternion q1 = Math::QuaternionFromEulerDegrees(0.0f, a0, 0.0f);
    Math::Vector3f position = Math::QuaternionRotate(q1, target);
    // At this point `position` is still the bare offset from the creature, so its negative points
    // from the camera back to the creature. Taking the heading after the a3 and a4 shifts would
    // make the camera turn with them.
    const float heading = Math::HeadingDegrees(Math::Vector3f{-position.x, -position.y, -position.z});
    const Math::Quaternion q2 = Math::QuaternionFromEulerDegrees(heading, -a0, 0.0f);
    const Math::Vector3f side = PortraitNormalised(q2.GetXAxis());
    const Math::Vector3f up = PortraitNormalised(q2.GetZAxis());
    // Both axes have unit length, so a3 and a4 are plain distances in world units.
    position = Math::Vector3f{position.x + a4 * side.x + a3 * up.x, position.y + a4 * side.y + a3 * up.y,
                              position.z + a4 * side.z + a3 * up.z};
    // The sine goes to x and the cosine to y, so an a1 of 0 faces (0, 1, 0) and an a1 of 90 faces
    // about (-1, 0, 0).
    const float turn = -a1 * kPortraitDegreesToRadians;
    pose.facing = Math::Vector3f{std::sin(turn), std::cos(turn), 0.0f};
    pose.position = Math::Vector3f{position.x + standing.x, position.y + standing.y, position.z + standing.z};
    // The conjugate of a unit quaternion is its inverse, so the pose carries the reverse of the
    // rotation built here.
    pose.orientation =
        Math::QuaternionMultiply(q2, Math::QuaternionFromEulerDegrees(0.0f, 90.0f, 0.0f)).Conjugate();
    return pose;
}

// ReadDefaults writes to the owner during construction, so the owner must already have its tag,
// and its PortraitProperties if they are to receive the defaults.
PortraitRenderer::PortraitRenderer(CCCreature& owner)
    : m_creature(std::make_unique<CCCreature>(InvalidObjectId)), m_owner(&owner)
{
    ReadDefaults();
}

// Teardown clears the owner's portrait image once SetUp has run, so the owner must still be usable
// when its renderer is destroyed.
PortraitRenderer::~PortraitRenderer()
{
    Teardown();
}

std::unique_ptr<IPortraitRenderer> PortraitRenderer::Create(CCCreature& owner)
{
    return std::make_unique<PortraitRenderer>(owner);
}

// Finds the table row by the owner's tag, ignoring case. The tag "player" skips the table
// altogether and gets tint 1 and pose 0, with m_portraitRow left as it was.
void PortraitRenderer::ReadDefaults()
{
    float tint = 1.0f;
    float pose = 0.0f;
    const YDBase::YDString tag = m_owner->GetTag().ToLower();
    if (const M2DA* table = PortraitTable(); table && tag != YDBase::YDString(u"player"))
    {
        // The first matching row wins. Without a match m_portraitRow keeps its value, 1 on a new
        // renderer, and the tint and pose below are read from that row.
        for (int32_t row = 1; row < table->GetRowCount(); ++row)
        {
            if (PortraitString(*table, row, kPortraitTagColumn).ToLower() == tag)
            {
                m_portraitRow = row;
                break;
            }
        }
        // The tint is stored as an integer and needs the integer getter; the default of 1 stays if
        // the column or cell cannot be read.
        const int32_t tintIndex = table->GetColumnIndex(kPortraitTintColumn);
        int32_t tintCell = 0;
        if (tintIndex >= 0 && table->GetIntByIndex(m_portraitRow, tintIndex, tintCell))
            tint = static_cast<float>(tintCell);
        PortraitFloat(*table, m_portraitRow, kPortraitPoseColumn, pose);
    }
    if (PortraitProperties* properties = m_owner->GetPortraitProperties())
    {
        properties->SetTint(tint);
        properties->SetPoseValue(pose);
    }
    m_owner->NotifyPortraitPropertiesChanged();
}

void PortraitRenderer::SetPortraitAttribute(const YDBase::YDString& name)
{
    m_owner->SetPortraitImage(name);
}

// Runs from SetUp and again before each dressing. The model is built only the first time, while
// the mode, the level of detail and the removal from the AI levels are applied on every call. Does
// nothing unless both creatures have an appearance.
void PortraitRenderer::PreparePortraitCreature()
{
    const CAppearance* own = m_owner->GetAppearance();
    CAppearance* drawn = m_creature->GetAppearance();
    if (!own || !drawn)
        return;
    m_creature->GetMovementController().SetMovementAnimationSet(static_cast<uint16_t>(own->GetAppearanceType()),
                                                                own->GetGender());
    if (!m_creature->GetAnimatedModel())
    {
        // The model is made from the appearance the copy holds.
        *drawn = *own;
        m_creature->SetupModel();
    }
    m_creature->SetModelMode(kPortraitModelMode);
    m_creature->SetLodLevel(0);
    GUI::MarkDisplayCreature(*m_creature);
    // A picture is no one the game's AI steps.
    WorldObjectServices::Get().RemoveFromAILevels(*m_creature);
}

// Each part is optional: without a driver there is no viewport or texture renderer, and without a
// scene there are no lights and no drawing. The driver is the calling thread's, so the thread that
// makes the first call matters. A tag of "dog" with the counter at 2 gives the texture name
// "portrait_dog2".
void PortraitRenderer::SetUp()
{
    if (m_setUp)
        return;
    // Set before the work, so a part that could not be made is not tried again on each Update.
    m_setUp = true;
    Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    m_driver = graphics.GetDriverForCurrentThread();
    if (m_driver)
    {
        m_viewport = m_driver->CreateViewport();
        if (m_viewport)
            m_viewport->Set(0, 0, kTextureSize, kTextureSize, 0.0f, 1.0f);
    }
    m_camera = std::make_unique<GraphicsStructures::SceneCamera>(YDBase::YDString(u"SceneCamera"), false,
                                                                 GraphicsStructures::SceneCamera::kPerspectiveMode);
    m_scene = graphics.NewSceneInstance();

    // The tag is the owner's and may hold anything; the name only ever names a texture in memory.
    m_textureName = YDBase::YDString(u"portrait_") + m_owner->GetTag() +
                    YDBase::YDString(std::to_string(g_portraitTextureCounter++).c_str());
    if (TexManager::TextureManager* textures = TexManager::TextureManager::GetInstance())
        m_texture = textures->CreateRenderTexture(m_textureName, kTextureSize, kTextureSize, 1, 3, true, false, false);
    if (m_texture.Get())
        QM_LOG(Graphics, u"Portrait: \"%ls\" of %d x %d made", m_textureName.c_str(), kTextureSize, kTextureSize);
    else
        QM_LOG(Graphics, u"Portrait: no render texture \"%ls\"; the portrait is not drawn", m_textureName.c_str());
    // The name is handed over even if no texture was made; Update compares the owner's image with
    // it later.
    SetPortraitAttribute(m_textureName);
    PreparePortraitCreature();

    if (m_scene)
    {
        Graphics::IGraphicsStructuresManager& structures = Graphics::IGraphicsStructuresManager::Get();
        m_lightRig = structures.CreateObject(YDBase::YDString(u"el_lr_new_day2"), YDBase::YDString(u"portrait_lightrig"));
        m_lightProbe =
            structures.CreateObject(YDBase::YDString(u"el_lp_outside_day"), YDBase::YDString(u"portrait_lightprobe"));
        if (m_lightRig)
            m_scene->AddObject(m_lightRig.get(), true);
        if (m_lightProbe)
            m_scene->AddObject(m_lightProbe.get(), true);
        // The camera and the scene's own renderer belong to the concrete SceneInstance, not to the
        // interface, hence the casts here and below.
        if (auto* full = dynamic_cast<Graphics::SceneInstance*>(m_scene))
            full->SetCamera(m_camera.get(), false, true);
        m_creature->ResetAnimationSpeed();
        // PreparePortraitCreature has run by now, because the model it makes is what gets
        // attached.
        m_creature->AttachModelToScene(m_scene);
    }
    if (m_texture.Get() && m_driver)
    {
        m_textureRenderer.reset(Renderer::CreateTextureRenderer(m_driver, m_texture));
        // The cast of a null scene gives null, so this one test covers both a missing scene and
        // one of another kind. In either case the scene is not handed to the graphics front end.
        auto* full = dynamic_cast<Graphics::SceneInstance*>(m_scene);
        if (m_textureRenderer && full)
        {
            m_textureRenderer->SetClearColour(0.0f, 0.0f, 0.0f, 0.0f);
            // Drawn into the texture when marked, never into the frame.
            full->SetOwnRenderer(m_textureRenderer.get());
            full->SetDrawEveryFrame(false);
            graphics.AddScene(m_scene);
        }
    }
}

// Starts the looped or held pose for the owner's gender, 678 for gender 2 and 677 otherwise, on
// the private creature.
void PortraitRenderer::PlayPortraitAnimation()
{
    const auto animation = static_cast<uint32_t>(PortraitAnimationFor(*m_owner));
    m_creature->PlayModelAnimation(animation, 1.0f, 0.0f, 0.0f, YDBase::YDString(), YDBase::YDString(), true);
    if (IAnimatedModel* model = m_creature->GetAnimatedModel())
    {
        // The animation's time is set after it is started, so that the pose value decides which
        // moment of it the portrait shows; without properties that is time 0.
        const PortraitProperties* properties = m_owner->GetPortraitProperties();
        model->SetBlendAnimationTime(animation, properties ? properties->GetPoseValue() : 0.0f);
    }
}

// A false result means that nothing was changed and the caller may try again later. True also
// covers the override image and a renderer without a scene, so it does not promise a drawn
// picture.
bool PortraitRenderer::Update(bool redress, bool reframe, bool checkOverride)
{
    IAnimatedModel* model = m_owner->GetAnimatedModel();
    const CAppearance* appearance = m_owner->GetAppearance();
    if (!model || !model->IsLoaded() || !appearance)
        return false;
    if (checkOverride)
    {
        // An override returns before SetUp, so a creature shown by a fixed image costs no scene or
        // texture. The row is looked up by the present appearance type, not taken from
        // m_portraitRow.
        if (const M2DA* table = PortraitTable())
        {
            const int32_t row = PortraitRowWithInt(*table, kPortraitAppearanceColumn, appearance->GetAppearanceType());
            const YDBase::YDString image = row > 0 ? PortraitString(*table, row, kPortraitOverrideColumn) : YDBase::YDString();
            if (!image.IsEmpty())
            {
                SetPortraitAttribute(image);
                return true;
            }
        }
    }
    SetUp();
    // An earlier call may have put an override image on the owner; this puts the rendered texture
    // back. The comparison avoids setting the same name again.
    if (m_owner->GetPortraitImage() != m_textureName)
        SetPortraitAttribute(m_textureName);
    // Dressing starts the animation itself when it suits the creature, so only the other branch
    // has to ask for it.
    if (redress)
        DressPortraitCreature(appearance);
    else
        PlayPortraitAnimation();
    if (reframe)
    {
        const PortraitProperties* properties = m_owner->GetPortraitProperties();
        const YDBase::YDString tag = m_owner->GetTag().ToLower();
        FramingInputs inputs;
        inputs.fill(kFromTable);
        // Only these two tags use their own framing values; others take all eight inputs from the
        // table. Values 3 and 4 swap places and value 3 changes sign: with value 3 at 0.5 and
        // value 4 at 0.2, a3 becomes 0.2 and a4 becomes -0.5. The lights still come from the
        // table.
        if (properties && (tag == YDBase::YDString(u"paperdoll") || tag == YDBase::YDString(u"player")))
            inputs = {properties->GetFramingValue(0), properties->GetFramingValue(1), properties->GetFramingValue(2),
                      properties->GetFramingValue(4), -properties->GetFramingValue(3), kFromTable, kFromTable,
                      kFromTable};
        FrameCamera(inputs);
    }
    // The scene is not drawn every frame, so without this request the changes above would not
    // reach the texture.
    if (m_scene)
        m_scene->RequestRedraw();
    return true;
}

// Needs the scene, so SetUp must have run; before that the call does nothing.
void PortraitRenderer::DressPortraitCreature(const CAppearance* appearance)
{
    if (!m_scene)
        return;
    const CAppearance* source = appearance ? appearance : m_owner->GetAppearance();
    if (!source)
        return;
    // Hidden slots are emptied in a copy, so the owner keeps its helmet and weapons.
    CAppearance copy(*source);
    for (int32_t slot : kPortraitHiddenSlots)
    {
        if (AppearancePart* part = copy.GetPart(slot))
        {
            part->hasItem = false;
            part->baseItem = AppearancePart::NoBaseItem;
            part->variation = AppearancePart::NoVariation;
        }
    }
    PreparePortraitCreature();
    TexManager::TextureManager* textures = TexManager::TextureManager::GetInstance();
    // The previous setting is kept and put back after SetAppearance, because the texture manager
    // is shared and other loads depend on it.
    const bool asynchronous = textures && textures->GetAsyncLoading();
    // The portrait is drawn as soon as it is dressed: its textures must be there by then.
    if (textures)
        textures->SetAsyncLoading(false);
    m_creature->SetAppearance(copy, false, false, true);
    if (textures)
        textures->SetAsyncLoading(asynchronous);
    m_creature->UpdateModelTransform(0.0f);
    m_creature->ResetAnimationSpeed();
    // The test looks at the owner's own appearance even when another one was passed in. A creature
    // whose type differs from its base type, or that lacks the humanoid combat animations, is not
    // given the portrait animation here.
    const CAppearance* own = m_owner->GetAppearance();
    if (own && own->GetAppearanceType() == own->GetBaseType() && m_owner->HasHumanoidCombatAnimations())
        PlayPortraitAnimation();
}

// Fills the inputs marked kFromTable, then turns the creature and places the lights and camera.
// The row is m_portraitRow unless the owner's appearance calls for another; "paperdoll" is exempt
// from that.
void PortraitRenderer::FrameCamera(const FramingInputs& given)
{
    FramingInputs inputs = given;
    if (const M2DA* table = PortraitTable())
    {
        const YDBase::YDString tag = m_owner->GetTag().ToLower();
        int32_t row = m_portraitRow;
        bool reselect = false;
        if (tag != YDBase::YDString(u"paperdoll"))
        {
            const CAppearance* own = m_owner->GetAppearance();
            const int32_t type = own ? own->GetAppearanceType() : -1;
            // Row 1 doubles as the row of a tag that matched nothing, so such a creature is framed
            // by its appearance type instead. Any creature whose type differs from its base type
            // is reframed too, the player included.
            reselect = (own && type != own->GetBaseType()) ||
                       (m_portraitRow == 1 && type != kPortraitKeepRowType && tag != YDBase::YDString(u"player"));
            if (reselect)
            {
                const int32_t found = PortraitRowWithInt(*table, kPortraitAppearanceColumn, type);
                // An appearance without a row of its own falls back to the row chosen by tag.
                row = found > 0 ? found : m_portraitRow;
            }
        }
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            // Reselecting replaces given inputs as well. A player of type 5 with base type 5 keeps
            // its five values and reads only a5 to a7; at type 9 with base type 5 all eight are
            // read. The exact comparison works because 65505 has an exact float form and is only
            // copied, not computed.
            if (reselect || inputs[i] == kFromTable)
                PortraitFloat(*table, row, kPortraitFramingColumns[i], inputs[i]);
        }
    }
    const PortraitCameraPose pose = ComputePortraitCameraPose(inputs[0], inputs[1], inputs[2], inputs[3], inputs[4],
                                                              m_creature->GetPositionValue());
    // a1 turns the creature and leaves the camera where it is, so the lighting changes across the
    // figure as it turns.
    m_creature->SetOrientation(pose.facing);
    const Math::Vector4f lights(inputs[5], inputs[6], inputs[7], 1.0f);
    if (m_lightRig)
        m_lightRig->SetPosition(lights);
    if (m_lightProbe)
        m_lightProbe->SetPosition(lights);
    // The camera exists only after SetUp; before it, just the creature's facing has been set.
    if (!m_camera)
        return;
    m_camera->SetTransform(pose.position, pose.orientation);
    // About 10 degrees, a narrow view that keeps perspective distortion low.
    m_camera->SetFieldOfView(kFieldOfViewRadians);
    m_camera->SetNearFar(kNearPlane, kFarPlane);
    TexturePointer target;
    Graphics::TextureInternal* device = nullptr;
    // The viewport follows the real size of the device texture. While that is missing or empty,
    // the camera keeps the viewport it had.
    if (m_textureRenderer && m_textureRenderer->GetTargetTexture(target) && target.Get())
        device = target->GetDeviceTexture();
    if (device && device->GetWidth() > 0 && device->GetHeight() > 0)
        m_camera->SetViewport(0, 0, static_cast<uint32_t>(device->GetWidth()), static_cast<uint32_t>(device->GetHeight()));
}

// Needs the client, a player party and a hero save; if one is absent nothing is queued and the
// last path stays empty.
void PortraitRenderer::SavePortrait(const YDBase::YDString& fileName)
{
    m_lastSavePath = YDBase::YDString();
    CClientExoApp* app = CClientExoApp::GetInstance();
    const SaveGameGff* hero = app ? app->GetSaveGameGff() : nullptr;
    if (!app || !app->GetPlayerParty() || !hero)
        return;
    QueuePortraitSave(hero->GetHeroFolderName(), fileName);
}

void PortraitRenderer::QueuePortraitSave(const YDBase::YDString& heroFolder, const YDBase::YDString& fileName)
{
    // Cleared first, so that an early return cannot leave the path of an earlier save behind.
    m_lastSavePath = YDBase::YDString();
    // The hero folder's name is checked to be one safe path component where the game layer sets
    // it; a file name given here is made one.
    if (!m_textureRenderer || heroFolder.IsEmpty())
        return;
    const YDBase::YDString name =
        fileName.IsEmpty() ? heroFolder + YDBase::YDString(u"_portrait.png") : GUI::HeroFileName(fileName);
    // For the hero folder "Anna" and no file name this ends in "Anna\Anna_portrait.png". No
    // separator is added after the players folder, so that path has to end with its own.
    m_lastSavePath = SaveGameGff::GetPlayersFolder() + heroFolder + YDBase::YDString(u"\\") + name;
    // Adding the capture only queues it: m_lastSavePath names a file that may not have been
    // written yet.
    Renderer::CaptureRecord capture;
    capture.path = m_lastSavePath;
    capture.fileKind = Graphics::ImageTypePng;
    m_textureRenderer->AddCapture(capture);
}

void PortraitRenderer::FlushRequests()
{
    if (m_textureRenderer)
        m_textureRenderer->ProcessCaptures();
}

// The tests on each part let this run on a renderer that was never set up or only partly built,
// and again from the destructor after an explicit call.
void PortraitRenderer::Teardown()
{
    if (m_creature && m_creature->GetArea())
        m_creature->RemoveFromArea();
    // The model has to leave the scene while the scene still exists.
    if (m_creature && m_scene)
        m_creature->DetachModelFromScene();
    Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    if (m_scene)
    {
        if (auto* full = dynamic_cast<Graphics::SceneInstance*>(m_scene))
        {
            // The scene holds plain pointers to the texture renderer and the camera, which this
            // object owns; they are unhooked before either is freed.
            full->SetOwnRenderer(nullptr);
            full->SetCamera(nullptr, false, false);
        }
        graphics.RemoveScene(m_scene);
    }
    m_textureRenderer.reset();
    if (m_scene)
    {
        // Lights are removed from the scene before it is destroyed, and freed only afterwards, so
        // the scene does not hold a freed object.
        if (m_lightProbe)
            m_scene->RemoveObject(m_lightProbe.get(), false);
        if (m_lightRig)
            m_scene->RemoveObject(m_lightRig.get(), false);
        graphics.DestroyScene(m_scene);
        m_scene = nullptr;
    }
    m_lightProbe.reset();
    m_lightRig.reset();
    // Without SetUp the owner's image may be an override this object did not render, so it is left
    // alone.
    if (m_setUp)
        SetPortraitAttribute(YDBase::YDString());
    m_camera.reset();
    if (m_viewport && m_driver)
        m_driver->DestroyViewport(m_viewport);
    m_viewport = nullptr;
}
