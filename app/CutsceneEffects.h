#pragma once
// The program's frame-buffer effects of cutscenes: effects loaded from their files over the
// renderer, driven by the cutscene's effect actions, and the running game's cutscene environment
// with the renderer's emitter switch, quiet visibility resolve and cutscene flag (see
// CutsceneEffects.cpp).

namespace Quellmoor
{
void InstallCutsceneEffects();
void UninstallCutsceneEffects();
}
