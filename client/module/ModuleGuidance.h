#pragma once
// The module's army control and tutorial control as the module sees them. The module owns one of
// each, made with it after the journal, but both belong to the story side above the game layer:
// the story side registers a factory here. The module loads the army table once its data are in,
// steps the cooldowns each frame, and saves and restores the army control (field 16840 of "MODU",
// a "PTAA" struct). The tutorial control is the module's training state (GameLayerServices.h).
// Without a factory the module has neither.
//
// Update thread only.

#include <cstdint>
#include <memory>

class ArmyControl;
class GFF4Document;
class GFF4Struct;

namespace Client
{
class ITrainingState;

class IModuleArmyControl
{
public:
    // The module struct's field that holds the army control's struct.
    static constexpr uint32_t SaveField = 16840;

    virtual ~IModuleArmyControl() = default;
    virtual ArmyControl* AsArmyControl() = 0;
    // Reads the plot actions from the rules; once, when the module has loaded.
    virtual void LoadArmies() = 0;
    // The frame's step, after the area's.
    virtual void UpdateCooldowns(float seconds) = 0;
    virtual void SaveState(GFF4Struct& ptaa) = 0;
    virtual void LoadState(const GFF4Struct& ptaa) = 0;
};

struct ModuleGuidanceFactory
{
    std::unique_ptr<IModuleArmyControl> (*createArmyControl)() = nullptr;
    // Declares the army control's save structs; the index of "PTAA", -1 when refused.
    int32_t (*declareArmySaveStructs)(GFF4Document& document) = nullptr;
    std::unique_ptr<ITrainingState> (*createTutorialControl)() = nullptr;
};

void SetModuleGuidanceFactory(const ModuleGuidanceFactory& factory);
const ModuleGuidanceFactory& GetModuleGuidanceFactory();
}
