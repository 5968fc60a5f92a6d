#pragma once
// The program's frame-buffer effects of cutscenes: effects loaded from their files over the
// renderer, driven by the cutscene's effect actions (see CutsceneEffects.cpp).

namespace Quellmoor
{
void InstallCutsceneEffects();
void UninstallCutsceneEffects();
}
