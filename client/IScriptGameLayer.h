#pragma once
// What the engine command handlers need of the game layer: the lookup of objects by id, the
// replaceable millisecond clock and the script trace. The game layer implements it and hands it to
// the command implementers through their factory (GameLayerServices.h); the command sets sit above
// the game layer, so the interface lives here, below them. Tests hand in fakes. Handlers never
// reach the world but through it and the objects it gives them.
//
// The services of the running game that commands use carry the game layer's own names, so the
// game layer's accessors answer them; a layer without the service answers null.

#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"

#include <cstdint>

class CCModule;
class CCParty;
class IGameModeController;
class IGUISystem;

namespace Client
{
class IFactionTable;
}

namespace YD
{
class WorldTimer;
}

// What can be said of one game object by id.
struct ScriptObjectDescription
{
    // The object type number (3 module, 4 area, 6 creature, 7 item, ...).
    int32_t objectType = 0;
    // A placed object: one derived from the world's placed-object base.
    bool placed = false;
    YDBase::YDString tag;
    // The name the player sees (an area's display name).
    YDBase::YDString displayName;
};

class IScriptGameLayer
{
public:
    virtual ~IScriptGameLayer() = default;

    // The millisecond tick count of the game's clock (32 bits, wraps).
    virtual uint32_t GetTickCount() = 0;
    // False when the id does not resolve (-1 never does).
    virtual bool DescribeObject(int32_t objectId, ScriptObjectDescription& out) = 0;
    // A game script has started: the AI master's script trace records its name.
    virtual void TraceScriptStarted(const YDBase::YDString& /*scriptName*/) {}

    virtual CCModule* GetModule() const { return nullptr; }
    virtual YD::WorldTimer* GetWorldTimer() const { return nullptr; }
    virtual Client::IFactionTable* GetFactionTable() const { return nullptr; }
    virtual IGameModeController* GetGameModeController() const { return nullptr; }
    virtual IGUISystem* GetGUISystem() const { return nullptr; }
    virtual CCParty* GetPlayerParty() const { return nullptr; }
    // The area the player creature stands in; -1 without one.
    virtual ObjectId GetPlayerAreaId() const { return InvalidObjectId; }
    // Leaves the running game for the start menu (with the credits when the game was finished).
    virtual void StartMainMenuOrNewGame(bool /*showCredits*/) {}
};
