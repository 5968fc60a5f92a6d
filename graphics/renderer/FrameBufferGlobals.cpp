/*
 * Keeps the post-effect state of the whole process in one record and exposes it through free
 * functions. Starting creates the main target, then what is sized from it (the back-buffer copy,
 * the quad, the viewport), and then reads the effect library; stopping undoes this and forgets
 * which files were read. Reading an effect file can queue requirements on other files, and each
 * read ends by resolving that queue, so loading and resolving call each other until nothing is
 * pending. Render-target binds go through a slot table that skips driver calls that would change
 * nothing, so code that binds on the driver directly must bring the table back in step.
 */
#include "graphics/renderer/FrameBufferGlobals.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/threads/ScopedLock.h"
#include "graphics/driver/Batch.h"
#include "graphics/driver/BoundRenderTargets.h"
#include "graphics/driver/GraphicsCapabilitiesDriver.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/RenderTarget.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/driver/Viewport.h"
#include "graphics/materials/Material.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/renderer/EffectViewport.h"
#include "graphics/renderer/FBEffectBuilderXML2.h"
#include "graphics/renderer/FrameBufferEffect.h"
#include "graphics/renderer/RenderContext.h"
#include "messages/smartdata/MemberNames.h"
#include "messages/smartdata/SmartObject.h"
#include "messages/smartdata/TokenManager.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/xml/XMLParser.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace Renderer
{
namespace
{
constexpr uint32_t kEffectReadPriority = 3;
// Five floats of four bytes, three for position and two for texture. It must agree with
// kQuadLayout and with the five floats per vertex that BuildFullScreenQuad writes.
constexpr uint32_t kQuadVertexBytes = 20;
constexpr uint32_t kPrimitiveTriangleStrip = 5;
constexpr uint32_t kStaticWriteOnly = 1;
constexpr const char16_t* kFrameBufferToken = u"FrameBuffer";

// Position starts at byte 0 and takes three floats, so the texture coordinate starts at byte 12.
// The last row only ends the list.
constexpr Graphics::VertexElement kQuadLayout[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 0},
    {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0, 0},
    {Graphics::kVertexElementEnd, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
};

// One queued wish: read this file and link its effect of this id to the effect that asked.
struct FBEffectRequirement
{
    // Not owned. Null means that the file is wanted for the library alone and nothing is linked.
    // An effect that goes while its entry is still queued must be taken out with
    // ForgetEffectRequirements, or resolving would use a dead pointer.
    FrameBufferEffect* effect = nullptr;
    YDBase::YDString fileName;
    YDBase::YDString effectId;
};

// Everything the functions below share. The raw pointers differ in ownership: the main target, the
// preallocated copy, the quad stream and the batch are released at stop, while the driver, the
// area list and the autoclear resources belong to others.
struct FrameBufferState
{
    bool started = false;
    Graphics::GraphicsDriver* driver = nullptr;
    FrameBufferEffectList library;
    // Borrowed from the area's owner; stopping sets it to null without deleting the effects in it.
    FrameBufferEffectList* area = nullptr;
    FrameBufferEffectList transient;
    std::vector<std::unique_ptr<FBEffectRequirement>> requirements;
    // Names as they were required, without the ".ffx.xml" ending, compared without regard to case.
    // A name here means that a read was begun, not that it succeeded.
    std::vector<YDBase::YDString> loadedFiles;
    Graphics::BoundRenderTargets slots;
    Graphics::RenderTarget* mainTarget = nullptr;
    FBRenderTargetResource* preallocated = nullptr;
    // Borrowed pointers that ClearAutoClearTargets dereferences, so a resource has to be removed
    // from here before it is deleted.
    std::vector<FBRenderTargetResource*> autoClear;
    Graphics::VertexRenderStream* quadStream = nullptr;
    Graphics::Batch* quadBatch = nullptr;
    // A std::map keeps its elements in place when others are added, which is why references and
    // pointers to its slots can be handed out. They end when stopping clears the map.
    std::map<YDBase::YDString, TexManager::TexturePointer> namedTextures;
    // Only counts up; stopping and starting again does not reset it.
    uint32_t renderTextureCounter = 0;
    float focalPlane = 0.0f;
    float frameTime = 0.0f;
    bool effectsEnabled = false;
    bool movieCapture = false;
    // Registered with the token manager by address, so it must stay in place until the root is
    // removed.
    SmartData::SmartObject token;
    TexManager::TexturePointer colourCorrection;
    TexManager::TexturePointer defaultColourCorrection;
};

// The record is built on first use, so calls made before StartRendererGlobals find valid defaults:
// no driver, no targets, effects off.
FrameBufferState& State()
{
    static FrameBufferState state;
    return state;
}

// The front end's; the driver the globals started with when the front end has none to give (a
// front end that is not the program's registered one).
Graphics::GraphicsDriver* SubmissionDriver()
{
    // Used for destroying targets, batch and stream, whereas EffectDriver picks the calling
    // thread's driver for creating and drawing.
    Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetSubmissionDriver();
    return driver ? driver : State().driver;
}

// The draw context of filters: built once, independent of the scene's.
RenderContext& FrameBufferDrawContext()
{
    static RenderContext context;
    return context;
}

bool IsLoadedFile(const YDBase::YDString& name)
{
    for (const YDBase::YDString& file : State().loadedFiles)
        if (file.EqualsNoCase(name))
            return true;
    return false;
}

// Serves a requirement whose file was already read. If the library has no effect of that id, the
// requiring effect stays unlinked and nothing is reported.
void LinkToLibrary(const FBEffectRequirement& entry)
{
    if (!entry.effect)
        return;
    if (FrameBufferEffect* found = State().library.FindById(entry.effectId))
        entry.effect->LinkRequirement(found);
}

// Empties the loaded list into the library. An id the library already holds keeps its old effect
// and the new one is deleted, so pointers linked earlier stay valid. For example, with "blur" in
// the library, a file bringing "blur" and "glow" adds only "glow", and a requirement on "blur"
// links to the old effect.
void MergeIntoLibrary(const FBEffectRequirement& entry, FrameBufferEffectList& loaded)
{
    FrameBufferEffectList& library = State().library;
    bool linked = false;
    bool any = false;
    while (!loaded.IsEmpty())
    {
        FrameBufferEffect* effect = loaded.TakeAt(0);
        any = true;
        if (FrameBufferEffect* existing = library.FindById(effect->id))
        {
            delete effect;
            // From here on the surviving effect stands in for the deleted one, so the link below
            // never points at freed memory.
            effect = existing;
        }
        else
        {
            library.Add(effect, false);
        }
        // Only the first effect with the wanted id is linked, even if the file repeats the id.
        if (entry.effect && !linked && effect->id.EqualsNoCase(entry.effectId))
        {
            entry.effect->LinkRequirement(effect);
            linked = true;
        }
    }
    // Effects were added unsorted, so one sort at the end restores the library's order.
    if (any)
        library.Sort();
}

// Reads one effect setting of an area: the file's effect of the id, tuned by the parameters.
FrameBufferEffect* ReadAreaEffectSetting(const GFF4StructView& setting)
{
    constexpr uint32_t FileField = 5520;
    constexpr uint32_t IdField = 5521;
    constexpr uint32_t ParametersField = 5522;
    constexpr uint32_t ParameterNameField = 5523;
    constexpr uint32_t ParameterValueField = 5524;
    if (setting.IsEmpty())
        return nullptr;
    // Gives an empty string both for an absent field and for one that is not a string, so callers
    // need a single emptiness test.
    auto readString = [](const GFF4StructView& view, uint32_t label) -> YDBase::YDString
    {
        const GFF4FieldRef entry = view.GetStructDef().FindField(label);
        if (!entry || view.GetFieldType(entry) != GFF4::String)
            return YDBase::YDString();
        return view.GetStringField(entry, YDBase::YDString());
    };
    const YDBase::YDString file = readString(setting, FileField);
    const YDBase::YDString id = readString(setting, IdField);
    if (file.IsEmpty() || id.IsEmpty())
        return nullptr;
    // The file is read afresh for each setting, so two settings that name the same effect get
    // separate instances and can be tuned differently.
    FrameBufferEffectList loaded;
    LoadFrameBufferEffect(file, loaded);
    FrameBufferEffect* effect = nullptr;
    for (size_t i = 0; i < loaded.Size(); ++i)
        if (loaded.At(i)->id.EqualsNoCase(id))
        {
            // Taken out of the list before DeleteAll below, which would otherwise delete it with
            // the rest. The caller owns the result.
            effect = loaded.TakeAt(i);
            break;
        }
    loaded.DeleteAll();
    if (!effect)
        return nullptr;
    const GFF4FieldRef parametersEntry = setting.GetStructDef().FindField(ParametersField);
    // The parameters must be a list of structs stored inline. With a missing field or another type
    // the effect is still returned, with the values its file gave it.
    if (!parametersEntry || !GFF4::IsList(setting.GetFieldType(parametersEntry)) ||
        !GFF4::IsStruct(setting.GetFieldType(parametersEntry)) || GFF4::IsReference(setting.GetFieldType(parametersEntry)))
        return effect;
    const GFF4ListView parameters = setting.GetListByLabel(ParametersField);
    for (uint32_t i = 0; i < parameters.GetCount(); ++i)
    {
        const GFF4StructView parameter = parameters.GetElement(i);
        if (parameter.IsEmpty())
            continue;
        FrameBufferResource* resource = effect->FindResource(readString(parameter, ParameterNameField));
        const GFF4FieldRef valueEntry = parameter.GetStructDef().FindField(ParameterValueField);
        if (!resource || !valueEntry)
            continue;
        // Area data is outside input: the value is used only when its field has the type the
        // resource takes.
        const uint32_t valueType = parameter.GetFieldType(valueEntry);
        // The resource's own type tag decides the cast, so the tag has to be tested before
        // static_cast. A value of another type is skipped and the resource keeps what it had.
        if (resource->type == FBResourceFloat32 && valueType == GFF4::Float)
            static_cast<FBFloat32Resource*>(resource)->SetValue(parameter.GetFloat(valueEntry, 0.0f));
        else if (resource->type == FBResourceVector4f && (valueType == GFF4::Vector4 || valueType == GFF4::Color ||
                                                          valueType == GFF4::Quaternion))
        {
            const Math::Vector4f value = parameter.GetVector4(valueEntry, Math::Vector4f());
            static_cast<FBVector4fResource*>(resource)->value = Math::VectorUA4f(value);
        }
    }
    return effect;
}
}

Graphics::GraphicsDriver* EffectDriver()
{
    Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetDriverForCurrentThread();
    return driver ? driver : State().driver;
}

// ---- Renderer globals

void StartRendererGlobals(Graphics::GraphicsDriver* driver, const YDBase::YDString& effectLibrary)
{
    FrameBufferState& state = State();
    // A second start leaves the running state as it is, even when it is given another driver or
    // library name.
    if (state.started)
        return;
    state.driver = driver;
    ClearRenderTargetSlots(false);
    // Made before the copy, the quad and the viewport, since all three take their size from it.
    state.mainTarget = driver ? driver->CreateBackBufferTarget(0, 1) : nullptr;
    if (state.mainTarget)
    {
        state.mainTarget->widthScale = 1.0f;
        state.mainTarget->heightScale = 1.0f;
    }
    auto* copy = new FBRenderTargetResource(u"PreallocatedResource");
    GetMainTargetSize(copy->width, copy->height);
    copy->SetFormat(FBFormatA8R8G8B8);
    // The copy is kept only if its target could be created. Otherwise the pointer stays null and
    // GetPreallocatedTarget gives null for index 1 too.
    if (copy->Realize())
    {
        state.preallocated = copy;
        copy->renderTarget->widthScale = 1.0f;
        copy->renderTarget->heightScale = 1.0f;
    }
    else
    {
        delete copy;
    }
    state.requirements.clear();
    CreateFullScreenQuad();
    SmartData::TokenManager::GetInstance().RegisterRoot(kFrameBufferToken, &state.token);
    // The camera may have set a viewport before there was a target to scale it against.
    const EffectViewport& viewport = GetEffectViewport();
    uint32_t width = 0;
    uint32_t height = 0;
    GetMainTargetSize(width, height);
    SetEffectViewport(viewport.x, viewport.y, width, height, true);
    // Set before the library is read, so code that runs during the load already sees the globals
    // as started.
    state.started = true;
    LoadEffectLibrary(effectLibrary);
    if (TexManager::TextureManager::Exists())
        state.defaultColourCorrection = TexManager::TextureManager::GetInstance()->GetTexture(u"qm_defaultcc", 0, false);
    state.effectsEnabled = true;
}

void StopRendererGlobals()
{
    FrameBufferState& state = State();
    if (!state.started)
        return;
    // Fetched once up front, because it may fall back on the stored driver, which is set to null
    // further down.
    Graphics::GraphicsDriver* submission = SubmissionDriver();
    // The slot table is emptied first so that it does not name the main target after that is
    // destroyed.
    ClearRenderTargetSlots(false);
    if (state.mainTarget && submission)
        submission->DestroyRenderTarget(state.mainTarget);
    state.mainTarget = nullptr;
    delete state.preallocated;
    state.preallocated = nullptr;
    if (submission)
    {
        // The batch was built over the stream, so it goes before the stream.
        submission->DestroyBatch(state.quadBatch);
        submission->DestroyStream(state.quadStream);
    }
    state.quadBatch = nullptr;
    state.quadStream = nullptr;
    state.library.DeleteAll();
    // Forgetting the files read matters for a restart: if "qm_init" were still listed, the next
    // LoadEffectLibrary would take it as done and leave the emptied library empty.
    ResetEffectRequirements();
    state.transient.DeleteAll();
    state.area = nullptr;
    state.namedTextures.clear();
    state.colourCorrection = TexManager::TexturePointer();
    state.defaultColourCorrection = TexManager::TexturePointer();
    // The token manager may be gone by now, or another object may have taken the name. The root is
    // removed only while it is still this one.
    if (SmartData::TokenManager* tokens = SmartData::TokenManager::GetExisting())
        if (tokens->GetRootObject(GetFrameBufferTokenId()) == &state.token)
            tokens->RemoveRoot(GetFrameBufferTokenId());
    state.driver = nullptr;
    state.started = false;
    state.effectsEnabled = false;
}

bool AreRendererGlobalsStarted()
{
    return State().started;
}

uint32_t GetFrameBufferTokenId()
{
    return SmartData::MemberIdOf(kFrameBufferToken);
}

// ---- Lists

FrameBufferEffectList& GetLibraryEffects()
{
    return State().library;
}

FrameBufferEffectList& GetTransientEffects()
{
    return State().transient;
}

void SetAreaEffects(FrameBufferEffectList* list)
{
    State().area = list;
}

FrameBufferEffectList* GetAreaEffects()
{
    return State().area;
}

FrameBufferEffect* FindFrameBufferEffect(const YDBase::YDString& id)
{
    FrameBufferState& state = State();
    // The library is asked first, so its effect hides an area or transient effect of the same id.
    if (FrameBufferEffect* found = state.library.FindById(id))
        return found;
    if (state.area)
        if (FrameBufferEffect* found = state.area->FindById(id))
            return found;
    return state.transient.FindById(id);
}

void SetFrameBufferEffectsEnabled(bool enabled)
{
    State().effectsEnabled = enabled;
}

bool AreFrameBufferEffectsEnabled()
{
    return State().effectsEnabled;
}

void SetMovieCaptureEffects(bool on)
{
    State().movieCapture = on;
}

bool IsMovieCaptureEffects()
{
    return State().movieCapture;
}

// ---- Files and requirements

uint32_t LoadFrameBufferEffectData(const void* data, uint32_t length, FrameBufferEffectList& list,
                                   const YDBase::YDString& fileName)
{
    // Without a name to report there is nothing to say of an empty buffer; a named file that is
    // empty goes through the parser, which reports it.
    if ((!data || !length) && fileName.IsEmpty())
        return 0;
    XMLParser2::XMLParser* parser = XMLParser2::CreateParser(data, length);
    if (!parser)
        return 0;
    parser->SetFileName(fileName);
    uint32_t count = 0;
    {
        // The builder works on the parser, so it lives in an inner block that ends before the
        // parser is destroyed. The count has to be read inside that block as well.
        FBEffectBuilderXML2 builder(parser, list);
        parser->Parse();
        count = builder.GetEffectCount();
    }
    XMLParser2::DestroyParser(parser);
    return count;
}

uint32_t LoadFrameBufferEffect(const YDBase::YDString& name, FrameBufferEffectList& list)
{
    uint32_t count = 0;
    {
        const YDBase::YDString fileName = name + u".ffx.xml";
        // The handle ends with this block, so the file's content is let go before the requirements
        // below read further files.
        YDResMan::ResourceHandle resource = YDResMan::RequestContentAndWait(fileName, kEffectReadPriority);
        if (!resource.IsEmpty())
            count = LoadFrameBufferEffectData(resource.GetData(), resource.GetSize(), list, fileName);
    }
    // Runs even when the file was missing or gave no effect, so entries queued earlier are
    // resolved too.
    ResolveEffectRequirements();
    return count;
}

FrameBufferEffect* LoadFirstFrameBufferEffect(const YDBase::YDString& name)
{
    FrameBufferEffectList loaded;
    LoadFrameBufferEffect(name, loaded);
    // Taken before DeleteAll so that only the remaining effects are deleted.
    FrameBufferEffect* first = loaded.TakeAt(0);
    loaded.DeleteAll();
    return first;
}

void LoadEffectLibrary(const YDBase::YDString& name)
{
    const YDBase::YDString file = name.IsEmpty() ? YDBase::YDString(u"qm_init") : name;
    // With no effect to link, the id is never compared, so the file name merely fills its place.
    // Going through the queue keeps a library that was already read from being read again.
    AddEffectRequirement(nullptr, file, file);
    ResolveEffectRequirements();
}

void AddEffectRequirement(FrameBufferEffect* effect, const YDBase::YDString& fileName, const YDBase::YDString& effectId)
{
    auto entry = std::make_unique<FBEffectRequirement>();
    entry->effect = effect;
    entry->fileName = fileName;
    entry->effectId = effectId;
    State().requirements.push_back(std::move(entry));
}

// Reads each required file at most once until ResetEffectRequirements. For example, if file A
// requires file B, loading A queues B, and the nested call at the end of that load reads B and
// merges it into the library before A's own effects are merged.
void ResolveEffectRequirements()
{
    FrameBufferState& state = State();
    if (state.requirements.empty())
        return;
    // Requirements met while these files load go to a new queue, which the nested loads resolve.
    std::vector<std::unique_ptr<FBEffectRequirement>> taken;
    taken.swap(state.requirements);
    // The newest entry is handled first: with X queued before Y, Y is read before X.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it)
    {
        const FBEffectRequirement& entry = **it;
        if (IsLoadedFile(entry.fileName))
        {
            LinkToLibrary(entry);
            continue;
        }
        // Noted before the read, which stops endless recursion when two files require each other.
        // A file that cannot be found is noted as well and is not tried again.
        state.loadedFiles.push_back(entry.fileName);
        FrameBufferEffectList loaded;
        LoadFrameBufferEffect(entry.fileName, loaded);
        MergeIntoLibrary(entry, loaded);
    }
}

FrameBufferEffect* FindLibraryEffect(const YDBase::YDString& id)
{
    return State().library.FindById(id);
}

// Matches by pointer only and removes every entry of that effect. A null argument matches the
// entries without an effect, which LoadEffectLibrary queues.
void ForgetEffectRequirements(const FrameBufferEffect* effect)
{
    auto& pending = State().requirements;
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [effect](const std::unique_ptr<FBEffectRequirement>& entry)
                                 { return entry->effect == effect; }),
                  pending.end());
}

void ResetEffectRequirements()
{
    State().requirements.clear();
    State().loadedFiles.clear();
}

// ---- Area settings

void LoadAreaFrameBufferEffects(const uint8_t* document, size_t length, FrameBufferEffectList& list)
{
    constexpr size_t kMinimumLength = 29;
    // The length test has to come before memcmp, which reads eight bytes.
    if (!document || length < kMinimumLength || std::memcmp(document, "GFF V4.0", 8) != 0)
        return;
    LoadAreaFrameBufferEffects(GFF4StructView::GetRootStruct(document, length), list);
}

void LoadAreaFrameBufferEffects(const GFF4StructView& root, FrameBufferEffectList& list)
{
    constexpr uint32_t SingleField = 3023;
    constexpr uint32_t ListField = 3026;
    if (root.IsEmpty())
        return;
    const GFF4StructDef definition = root.GetStructDef();
    // The mere presence of the single field decides: if it is there, the list field is not looked
    // at, even when the setting has the wrong type or yields no effect.
    if (const GFF4FieldRef single = definition.FindField(SingleField))
    {
        const uint32_t type = root.GetFieldType(single);
        if (!GFF4::IsStruct(type) || GFF4::IsList(type))
            return;
        GFF4StructView setting;
        if (GFF4::IsReference(type))
        {
            // A referenced setting is read as a list whose first element is the struct. An empty
            // target leaves the setting empty, and ReadAreaEffectSetting then gives null.
            const GFF4ListView target = root.GetStructField(single);
            if (!target.IsEmpty())
                setting = target.GetElement(0);
        }
        else
        {
            setting = root.GetFieldView(single);
        }
        if (FrameBufferEffect* effect = ReadAreaEffectSetting(setting))
        {
            // Effects come out of their file inactive, so an area's effect has to be switched on
            // here to take part.
            SetFrameBufferNodeActive(effect, true);
            list.Add(effect, true);
        }
        return;
    }
    const GFF4FieldRef many = definition.FindField(ListField);
    if (!many)
        return;
    const uint32_t type = root.GetFieldType(many);
    if (!GFF4::IsList(type) || !GFF4::IsStruct(type) || GFF4::IsReference(type))
        return;
    const GFF4ListView settings = root.GetListByLabel(ListField);
    for (uint32_t i = 0; i < settings.GetCount(); ++i)
    {
        if (FrameBufferEffect* effect = ReadAreaEffectSetting(settings.GetElement(i)))
        {
            SetFrameBufferNodeActive(effect, true);
            list.Add(effect, false);
        }
    }
    // Sorting once after the loop puts the effects just added in order together with those the
    // list already held.
    list.Sort();
}

// ---- Frame

void RunFrameBufferEvent(int32_t event)
{
    FrameBufferState& state = State();
    // The lists run in a fixed order: library, then area, then transient.
    state.library.RunEvent(event);
    if (state.area)
        state.area->RunEvent(event);
    state.transient.RunEvent(event);
}

void UpdateEffectFrameValues(float focalPlane, float frameTime)
{
    State().focalPlane = focalPlane;
    State().frameTime = frameTime;
}

float GetEffectFrameTime()
{
    return State().frameTime;
}

float GetEffectSceneFocalPlane()
{
    return State().focalPlane;
}

void GetMainTargetSize(uint32_t& width, uint32_t& height)
{
    Graphics::RenderTarget* target = State().mainTarget;
    // A size that is not positive becomes 0 before the cast; a negative one would otherwise turn
    // into a huge unsigned number.
    width = target && target->GetWidth() > 0 ? static_cast<uint32_t>(target->GetWidth()) : 0;
    height = target && target->GetHeight() > 0 ? static_cast<uint32_t>(target->GetHeight()) : 0;
}

Graphics::RenderTarget* GetMainRenderTarget()
{
    return State().mainTarget;
}

void RefreshMainRenderTarget(int32_t mode)
{
    FrameBufferState& state = State();
    Graphics::GraphicsDriver* driver = EffectDriver();
    if (!driver)
        return;
    // Done only once a driver is known to be there, so without one the old target and the slots
    // stay untouched.
    if (state.mainTarget)
        if (Graphics::GraphicsDriver* submission = SubmissionDriver())
            submission->DestroyRenderTarget(state.mainTarget);
    state.mainTarget = driver->CreateBackBufferTarget(0, static_cast<uint32_t>(mode));
    if (state.mainTarget)
    {
        state.mainTarget->widthScale = 1.0f;
        state.mainTarget->heightScale = 1.0f;
    }
    // The table may still name the destroyed target. Left there, it could make a later bind look
    // unnecessary if the new target got the same address.
    ClearRenderTargetSlots(false);
    uint32_t width = 0;
    uint32_t height = 0;
    GetMainTargetSize(width, height);
    const EffectViewport& viewport = GetEffectViewport();
    // Only the size follows the new back buffer; the viewport keeps its x and y.
    SetEffectViewport(viewport.x, viewport.y, width, height, true);
}

FBRenderTargetResource* GetPreallocatedTarget(int32_t index)
{
    return index == 1 ? State().preallocated : nullptr;
}

void GetMaxTargetSize(uint32_t& width, uint32_t& height)
{
    // These values stand unless both the driver and its capabilities object are available.
    width = 4096;
    height = 4096;
    if (Graphics::GraphicsDriver* driver = EffectDriver())
        if (Graphics::GraphicsCapabilitiesDriver* caps = driver->GetCapabilitiesDriver())
        {
            width = caps->maxTextureWidth;
            height = caps->maxTextureHeight;
        }
}

// ---- Slots

Graphics::BoundRenderTargets& GetRenderTargetSlots()
{
    return State().slots;
}

void BindRenderTargetSlot(Graphics::RenderTarget* target, uint32_t slot)
{
    if (slot >= Graphics::BoundRenderTargets::kSlots)
        return;
    // The table is updated first and tells whether the driver has to hear of it; false ends the
    // call without touching the driver. Without a driver the table still changes.
    if (!State().slots.Exchange(slot, target))
        return;
    if (Graphics::GraphicsDriver* driver = EffectDriver())
    {
        if (target)
            driver->SetRenderTarget(target, slot, true, true);
        else
            driver->ResetRenderTarget(slot);
    }
}

void ClearRenderTargetSlots(bool release)
{
    State().slots.Clear(release);
}

void ForgetRenderTarget(Graphics::RenderTarget* target)
{
    State().slots.Remove(target);
}

void BindMainRenderTarget(bool setOwnViewport)
{
    Graphics::RenderTarget* main = State().mainTarget;
    // With no main target this passes null and so resets slot 0. The viewport below is set even
    // when the bind itself was skipped.
    BindRenderTargetSlot(main, 0);
    if (setOwnViewport && main && main->viewport)
        if (Graphics::GraphicsDriver* driver = EffectDriver())
            driver->SetViewport(main->viewport);
}

void UnbindSecondaryRenderTargets()
{
    // Starts at 1 because slot 0 keeps its current target.
    for (uint32_t slot = 1; slot < Graphics::BoundRenderTargets::kSlots; ++slot)
        BindRenderTargetSlot(nullptr, slot);
}

// ---- Drawing

void RunFilterSemantic(FrameBufferFilter* filter, Graphics::MaterialSemantic* semantic)
{
    // Any missing or invalid part makes the call do nothing, so callers need not test the filter
    // first.
    if (!filter || !semantic || !filter->valid || !filter->material || !semantic->IsValid())
        return;
    // Has to be set before Render, which draws the full-screen quad with this semantic.
    filter->material->SetOverrideSemantic(semantic, 1);
    filter->material->Render(State().quadBatch, FrameBufferDrawContext(), 1);
}

// Clip space is 2 wide, so one pixel is 2 / width and the added 1 / width reaches half a pixel
// past each edge, while texture coordinates shift by half a texel. For 100 by 50: x is 1.01, y is
// 1.02, u0 is 0.005 and v0 is 0.01, so the bottom-right corner is (1.01, -1.02, 0) with texture
// (1.005, 1.01).
void BuildFullScreenQuad(uint32_t width, uint32_t height, float (&vertices)[20])
{
    // A size of 0 counts as 1, which avoids dividing by zero when there is no main target.
    const float w = width ? static_cast<float>(width) : 1.0f;
    const float h = height ? static_cast<float>(height) : 1.0f;
    const float x = 1.0f + 1.0f / w;
    const float y = 1.0f + 1.0f / h;
    const float u0 = 0.5f / w;
    const float v0 = 0.5f / h;
    // The order is that of a triangle strip: the first three corners make one triangle and the
    // last three the other. Swapping rows would break the rectangle.
    const float corners[4][5] = {
        {-x, y, 0.0f, u0, v0},
        {-x, -y, 0.0f, u0, 1.0f + v0},
        {x, y, 0.0f, 1.0f + u0, v0},
        {x, -y, 0.0f, 1.0f + u0, 1.0f + v0},
    };
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 5; ++k)
            vertices[i * 5 + k] = corners[i][k];
}

void CreateFullScreenQuad()
{
    FrameBufferState& state = State();
    Graphics::GraphicsDriver* driver = EffectDriver();
    // The quad is made once; while the batch exists, further calls do nothing.
    if (!driver || state.quadBatch)
        return;
    uint32_t width = 0;
    uint32_t height = 0;
    GetMainTargetSize(width, height);
    float vertices[20];
    BuildFullScreenQuad(width, height, vertices);
    // The 20 floats are 80 bytes, four vertices of kQuadVertexBytes each. The stream is kept
    // beside the batch so that stopping can destroy both.
    state.quadStream = driver->CreateVertexStream(vertices, sizeof(vertices), kStaticWriteOnly, 1, false, false);
    if (!state.quadStream)
        return;
    const Graphics::StreamEntry streams[2] = {{state.quadStream, 0, 0, kQuadVertexBytes}, {nullptr, 0, 0, 0}};
    state.quadBatch = driver->CreateBatch(streams, 4, kPrimitiveTriangleStrip, 0, kQuadLayout, 1);
}

void AddAutoClearTarget(FBRenderTargetResource* resource)
{
    std::vector<FBRenderTargetResource*>& list = State().autoClear;
    // Null and repeated resources are left out, so each target is cleared once per pass.
    if (resource && std::find(list.begin(), list.end(), resource) == list.end())
        list.push_back(resource);
}

void RemoveAutoClearTarget(FBRenderTargetResource* resource)
{
    std::vector<FBRenderTargetResource*>& list = State().autoClear;
    list.erase(std::remove(list.begin(), list.end(), resource), list.end());
}

size_t GetAutoClearTargetCount()
{
    return State().autoClear.size();
}

// Clears each registered target with its own colour and flags, then puts the main target and the
// driver's former clear colour back. It binds on the driver directly, past the slot table.
void ClearAutoClearTargets()
{
    FrameBufferState& state = State();
    Graphics::GraphicsDriver* driver = EffectDriver();
    if (!driver || state.autoClear.empty())
        return;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;
    // Saved because the loop overwrites it. A channel read as 51 is given back as 51 / 255 = 0.2.
    driver->GetClearColour(red, green, blue, alpha);
    for (FBRenderTargetResource* resource : state.autoClear)
    {
        // A registered resource may have no target at the moment; it stays on the list and is
        // skipped.
        if (!resource->renderTarget)
            continue;
        driver->SetRenderTarget(resource->renderTarget, 0, true, true);
        driver->SetClearColour(resource->clearColour[0], resource->clearColour[1], resource->clearColour[2],
                               resource->clearColour[3]);
        driver->Clear(resource->clearFlags);
        resource->renderTarget->ClearBoundFlag();
    }
    if (state.mainTarget)
        driver->SetRenderTarget(state.mainTarget, 0, true, true);
    // The binds above bypassed the table, so it is told what slot 0 holds now. Otherwise
    // BindRenderTargetSlot could judge from an outdated entry and skip a bind that is needed.
    state.slots.Set(0, state.mainTarget);
    // The remembered colour is in 0..255 steps.
    driver->SetClearColour(red / 255.0f, green / 255.0f, blue / 255.0f, alpha / 255.0f);
}

// ---- Shared textures and colour correction

TexManager::TexturePointer& GetNamedTexture(const YDBase::YDString& name)
{
    return State().namedTextures[name];
}

TexManager::TexturePointer* SetNamedTexture(const YDBase::YDString& name, const TexManager::TexturePointer& texture)
{
    // Tested before the map is touched, so an empty texture neither adds an entry nor replaces the
    // one already there.
    if (!texture.Get())
        return nullptr;
    TexManager::TexturePointer& slot = State().namedTextures[name];
    slot = texture;
    return &slot;
}

const TexManager::TexturePointer* FindNamedTexture(const YDBase::YDString& name)
{
    auto& textures = State().namedTextures;
    auto found = textures.find(name);
    // A slot that GetNamedTexture made but nobody filled counts as not found. Using find rather
    // than the index operator keeps a lookup from adding entries.
    return found == textures.end() || !found->second.Get() ? nullptr : &found->second;
}

uint32_t NextRenderTextureNumber()
{
    // Gives the value before the increment, so the first number is 0.
    return State().renderTextureCounter++;
}

void SetColourCorrectionTexture(const YDBase::YDString& name)
{
    // Without a texture manager the earlier texture stays set.
    if (TexManager::TextureManager::Exists())
        State().colourCorrection = TexManager::TextureManager::GetInstance()->GetTexture(name, 0, false);
}

void ClearColourCorrectionTexture()
{
    State().colourCorrection = TexManager::TexturePointer();
}

TexManager::TexturePointer GetColourCorrectionTexture()
{
    FrameBufferState& state = State();
    // The choice is made on each call, so clearing the set texture brings the default back at
    // once. After a stop both are empty and so is the result.
    return state.colourCorrection.Get() ? state.colourCorrection : state.defaultColourCorrection;
}
}
