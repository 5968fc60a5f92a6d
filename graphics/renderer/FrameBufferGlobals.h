#pragma once
// The process-wide side of the frame-buffer post effects and the renderer globals that carry them:
// the three effect lists (library, area, transient), the requirement queue with the files already
// read, the five render-target binding slots under their lock, the main render target, the
// preallocated back-buffer copy, the full-screen quad, the autoclear targets, the shared render
// textures by name, colour correction and the "FrameBuffer" token object.
//
// The graphics front end starts the globals once its device is open (StartRendererGlobals) and
// stops them at shutdown; effects and lists belong to the thread that builds the frame, and only
// the slot table is locked (a render target that is destroyed leaves it from any thread).

#include "base/text/YDString.h"
#include "graphics/driver/textures/TextureManager.h"

#include <cstdint>

class GFF4StructView;

namespace Graphics
{
class BoundRenderTargets;
class GraphicsDriver;
class MaterialSemantic;
class RenderTarget;
}

namespace Renderer
{
class FBRenderTargetResource;
class FrameBufferEffect;
class FrameBufferEffectList;
class FrameBufferFilter;

// ---- Renderer globals
// Once (a second start does nothing): slots, main target, preallocated copy, quad, token, the
// effect library (an empty name reads "qm_init"), the default colour correction; effects on. The
// driver must outlive the globals: it stands in for the front end's drivers while the program's
// registered front end has none.
void StartRendererGlobals(Graphics::GraphicsDriver* driver, const YDBase::YDString& effectLibrary);
void StopRendererGlobals();
bool AreRendererGlobalsStarted();

// The driver of the calling thread, through which effects draw (null without graphics).
Graphics::GraphicsDriver* EffectDriver();

// ---- Effect lists
FrameBufferEffectList& GetLibraryEffects();
FrameBufferEffectList& GetTransientEffects();
// The active area's list (null outside areas); the list stays its owner's.
void SetAreaEffects(FrameBufferEffectList* list);
FrameBufferEffectList* GetAreaEffects();
// The first effect of that id (A-Z folded) in the library, the area list and the transient list.
FrameBufferEffect* FindFrameBufferEffect(const YDBase::YDString& id);

void SetFrameBufferEffectsEnabled(bool enabled);
bool AreFrameBufferEffectsEnabled();
// Movie capture keeps "cinematics" effects, which are skipped otherwise.
void SetMovieCaptureEffects(bool on);
bool IsMovieCaptureEffects();

// ---- Files and requirements
// Reads "<name>.ffx.xml" into the list (none active), then resolves pending requirements; the
// number of effects appended.
uint32_t LoadFrameBufferEffect(const YDBase::YDString& name, FrameBufferEffectList& list);
// The first effect of "<name>.ffx.xml", which the caller owns; whatever else the file held is
// deleted. Null when the file gives none.
FrameBufferEffect* LoadFirstFrameBufferEffect(const YDBase::YDString& name);
// The same over bytes already in memory (the reader without the resource manager).
// `fileName` names the file in the report of a failed parse; an empty file is then reported too.
uint32_t LoadFrameBufferEffectData(const void* data, uint32_t length, FrameBufferEffectList& list,
                                   const YDBase::YDString& fileName = YDBase::YDString());
void LoadEffectLibrary(const YDBase::YDString& name);
void AddEffectRequirement(FrameBufferEffect* effect, const YDBase::YDString& fileName,
                          const YDBase::YDString& effectId);
void ResolveEffectRequirements();
FrameBufferEffect* FindLibraryEffect(const YDBase::YDString& id);
// Forgets the files read and the pending requirements (between tests and at stop).
void ResetEffectRequirements();
// Drops the pending requirements of an effect that goes before they were resolved.
void ForgetEffectRequirements(const FrameBufferEffect* effect);

// ---- Area settings
// An area document (GFF V4.0): ignored unless at least 29 bytes starting "GFF V4.0"; field 3023
// (one setting) or else list 3026. Each setting's effect is activated and added to the list.
void LoadAreaFrameBufferEffects(const uint8_t* document, size_t length, FrameBufferEffectList& list);
// The same from the document's root struct.
void LoadAreaFrameBufferEffects(const GFF4StructView& root, FrameBufferEffectList& list);

// ---- Frame
void RunFrameBufferEvent(int32_t event);
// The scene's focal plane and the frame time, copied once per frame.
void UpdateEffectFrameValues(float focalPlane, float frameTime);
float GetEffectFrameTime();
float GetEffectSceneFocalPlane();
// The main render target's size (0 without one).
void GetMainTargetSize(uint32_t& width, uint32_t& height);
Graphics::RenderTarget* GetMainRenderTarget();
// After the back buffer changed: a new main target, the slots cleared, the viewport forced.
void RefreshMainRenderTarget(int32_t mode);
// The back-buffer copy for index 1, none for any other.
FBRenderTargetResource* GetPreallocatedTarget(int32_t index);
// The largest texture the device takes (4096 each way without a driver).
void GetMaxTargetSize(uint32_t& width, uint32_t& height);

// ---- Slots
Graphics::BoundRenderTargets& GetRenderTargetSlots();
// Slots above 4 are ignored; a target already bound elsewhere, or already in the slot, is not
// bound again. The driver call is made after the lock is let go.
void BindRenderTargetSlot(Graphics::RenderTarget* target, uint32_t slot);
void ClearRenderTargetSlots(bool release);
void ForgetRenderTarget(Graphics::RenderTarget* target);
void BindMainRenderTarget(bool setOwnViewport);
void UnbindSecondaryRenderTargets();

// ---- Drawing
void RunFilterSemantic(FrameBufferFilter* filter, Graphics::MaterialSemantic* semantic);
void CreateFullScreenQuad();
// The quad's four vertices as five floats each (position x, y, z, texture u, v) for a back
// buffer of that size: top-left, bottom-left, top-right, bottom-right.
void BuildFullScreenQuad(uint32_t width, uint32_t height, float (&vertices)[20]);
void AddAutoClearTarget(FBRenderTargetResource* resource);
void RemoveAutoClearTarget(FBRenderTargetResource* resource);
void ClearAutoClearTargets();
size_t GetAutoClearTargetCount();

// ---- Shared textures and colour correction
// The slot of the name, made empty when the name is new.
TexManager::TexturePointer& GetNamedTexture(const YDBase::YDString& name);
// Null (no entry made) for an empty texture.
TexManager::TexturePointer* SetNamedTexture(const YDBase::YDString& name, const TexManager::TexturePointer& texture);
// The shared render texture registered under the name; null when none.
const TexManager::TexturePointer* FindNamedTexture(const YDBase::YDString& name);
uint32_t NextRenderTextureNumber();
void SetColourCorrectionTexture(const YDBase::YDString& name);
void ClearColourCorrectionTexture();
// The set texture, else the default one ("qm_defaultcc").
TexManager::TexturePointer GetColourCorrectionTexture();

// The member id of the "FrameBuffer" token: the CRC-32 of the name's UTF-16LE bytes.
uint32_t GetFrameBufferTokenId();
}
