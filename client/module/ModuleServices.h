#pragma once
// What module loading asks of the layers above the game layer: dialog boxes, the interface's
// atlases, script runs, areas and the models and textures that a content refresh rebuilds. The
// program registers the real ones (app/ProgramServices.cpp); without a registration the default
// forwards dialogs to the GUI system's text box, runs scripts on the game script machine and
// makes no areas. Tests register recording ones.
//
// Register before the game layer starts a module and clear after it stopped: the slot is not
// locked.

#include "base/app/services/DialogBoxDescription.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"

#include <cstdint>

class GFF4Struct;

namespace Client
{
// An area as the area list drives it; the world's area object implements it.
class IModuleArea
{
public:
    virtual ~IModuleArea() = default;
    virtual bool Load() = 0;
    // The periodic update, one area per frame in turn.
    virtual void Update() {}
    // The frame update of the area the player stands in.
    virtual void FrameUpdate(float /*frameSeconds*/) {}
    virtual void StartObjects() {}
    // Lets every object of the area prepare for its placement (the list has loaded).
    virtual void NotifyObjectsOfAreaList() {}
    // Leaves the world's lists before it is deleted.
    virtual void Detach() {}
    // Writes the area's own state into its entry of the save (the list has set its name and id).
    virtual void SaveState(GFF4Struct& /*entry*/) {}
    virtual ObjectId GetAreaId() const = 0;
    virtual YDBase::YDString GetTag() const = 0;
    virtual YDBase::YDString GetResourceName() const = 0;
};

class IModuleServices
{
public:
    virtual ~IModuleServices() = default;
    // Hands the box to the GUI system's one dialog flow; false when it is refused (another box in
    // flight, no first label) or there is no GUI system.
    virtual bool ShowDialogBox(const GUI::DialogBoxDescription& description);
    virtual void RefreshAtlases() {}
    virtual void ReleaseAtlasTextures() {}
    // Runs a game script; 0 for an empty name or no script machine.
    virtual int32_t RunScript(const YDBase::YDString& name, ObjectId caller, int32_t value, int32_t eventType);
    // Runs a client script.
    virtual int32_t RunClientScript(const YDBase::YDString& name, ObjectId caller);
    // A new area of that resource and requested id, not yet loaded (null: areas are not built).
    virtual IModuleArea* CreateArea(const YDBase::YDString& /*resourceName*/, ObjectId /*id*/) { return nullptr; }
    // Rebuilds the live model objects built from the model of that name.
    virtual void RebuildModels(const YDBase::YDString& /*modelName*/) {}
    virtual void ReloadTextures() {}
    // Asks the movie mode to play the start-up movies; true when they started.
    virtual bool PlayStartupMovies() { return false; }
    // A new shared character stage of that resource, loaded (null: stages are not built).
    virtual IModuleArea* CreateSharedCharacterStage(const YDBase::YDString& /*resourceName*/) { return nullptr; }
};

// Null restores the default.
void RegisterModuleServices(IModuleServices* services);
IModuleServices& GetModuleServices();
}
