#pragma once
// The renderer's process-wide graphics settings that the material system and the front end read:
// the detail level (0 lowest to 3), the material option, the simple-pixel-shader switch and the
// colour-depth-pass flag; whether rendering is enabled is the front end's own and is read from it.
//
// The detail level comes from the options ("GraphicsDetailLevel"), which a player can edit: a
// level outside 0 to 3 is stored as 2, the level whose settings apply to every such value, so that
// what the logic blocks of materials test agrees with what the renderer does. The level changes only
// after the render thread has run every recorded command.

#include <cstdint>

namespace Renderer
{
inline constexpr int32_t kDefaultDetailLevel = 2;

// Waits for the render thread, stores the level (0 in force-low mode; 2 for one outside 0 to 3),
// sets its distance tables and the shadow maps' switch (off at level 0), lets the material
// libraries and objects choose their techniques again, gives every scene's light manager its
// limits, sets the shadow quality, writes the ambient bias into the render context (0.2 grey at
// level 0, none above; alpha 1) and tells the game client.
void SetGraphicsDetailLevel(int32_t level);
int32_t GetGraphicsDetailLevel();
// Creatures nearer than this (60 until a level is set) keep their full detail; it follows the
// detail level: 30, 35, 50 and 60 for levels 0 to 3.
float GetNearDetailDistance();
// The detail distance table: entries 0 to 2 are the ranges of emitters of level of detail 0 to 2,
// entry 3 the trees' level-of-detail scale. 2000, 80, 30 and 1 until a level is set; then
// 100/25/5/0.5, 1000/40/15/1, 1000/60/30/1.2 and 1000/80/30/1.5 for levels 0 to 3. An index
// outside 0 to 3 reads 0.
inline constexpr int32_t kDetailDistanceCount = 4;
float GetDetailDistance(int32_t index);

// The texture pack level (the option "TexturePack", 0 to 2; others are clamped): waits for the
// render thread, stores it and, once the texture manager exists, switches the application's
// texture folders, sets the manager's quality (the top level of DDS textures is dropped at 0) and
// reads every texture again.
void SetTexturePack(int32_t level);
int32_t GetTexturePack();

// Antialiasing as the options ask for it (below 0 counts as 0) and as the device granted it; the
// effective level is the smaller of the two.
void SetRequestedAntialiasing(int32_t level);
int32_t GetRequestedAntialiasing();
int32_t GetEffectiveAntialiasing();

// Force-low mode holds the detail level at 0 and marks the options so; off only clears the mark.
void SetForceLowSettings(bool on);
bool IsForceLowSettings();

// The machine's defaults from the adapter's video memory: at a first start (no video keys in the
// options file) they are applied and become the options; they are always the default options,
// with antialiasing 0. Nothing without options.
void DetectDefaultSettings();

// The depth pre-pass draws colour and depth, and the "qm_depth" effect runs, unless antialiasing
// is asked for, the option "DisableMRT" is set or the device cannot draw into several targets at
// once: then the pre-pass writes depth only and the effect is off. A missing "qm_depth" changes
// nothing.
void ChooseDepthPass();

// Whether the front end has rendering enabled (false without a front end).
bool IsRenderingEnabled();

// True at start; material instances choose their light-map names by it.
void SetMaterialOption(bool on);
bool GetMaterialOption();

// Every pixel shader asked for from now on is the simple one (the shader manager's switch).
void SetSimplePixelShader(bool on);
bool IsSimplePixelShader();

// The depth pre-pass also writes colour; off at start. A change sets the colour-write entry of the
// pre-pass states (ApplyColourDepthPassStates) while the occlusion services run.
void SetColourDepthPass(bool on);
bool IsColourDepthPass();
}
