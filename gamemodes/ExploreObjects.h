#pragma once
// Lookups the explore family's files share: objects by id, the local player's party and
// creature, the GUI system and rules cells with a fallback (through ItemRules, which tests replace), and the ability table's columns that
// the handlers and the targeting read.
//
// Update thread only.

#include "base/hash/Crc32.h"
#include "base/objects/ObjectId.h"
#include "client/CClientExoApp.h"
#include "world/items/ItemRules.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCCreature.h"

#include <cstdint>
#include <vector>

class CCParty;
class IGUISystem;

namespace ExploreObjects
{
constexpr int32_t AbilityTable = 1;
constexpr uint32_t AbilityTypeColumn = Crc32Wide(u"abilitytype");
constexpr uint32_t UseTypeColumn = Crc32Wide(u"usetype");
constexpr uint32_t TargetFlagsColumn = 0x0F642429u;
constexpr uint32_t AutoTargetColumn = 0x1C7CA631u;
constexpr uint32_t AreaRowColumn = 0x5D3E0787u;
constexpr uint32_t ShapeColumn = 0x2EB7565Cu;
constexpr uint32_t SizeColumn = 0x5E269FD0u;
constexpr uint32_t ConeLengthColumn = 0x750BCC13u;

// The object ids of the player creature's area, a copy (callers may change the area as they go);
// none without a player creature or its area.
std::vector<ObjectId> PlayerAreaObjectIds();

inline CCObject* FindObject(ObjectId id)
{
    CGameObject* object = id == InvalidObjectId ? nullptr : ObjectRegistry::Find(id);
    return object ? object->AsCCObject() : nullptr;
}

inline CCCreature* FindCreature(ObjectId id)
{
    CGameObject* object = id == InvalidObjectId ? nullptr : ObjectRegistry::Find(id);
    return object ? object->AsCreature() : nullptr;
}

inline CCParty* Party()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetPlayerParty() : nullptr;
}

inline CCCreature* Player()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetPlayerCreature() : nullptr;
}

inline IGUISystem* GUISystem()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetGUISystem() : nullptr;
}

inline int32_t RuleInt(int32_t table, int32_t row, uint32_t column, int32_t fallback)
{
    return ItemRules::Get().IntOr(table, row, column, fallback);
}

inline float RuleFloat(int32_t table, int32_t row, uint32_t column, float fallback)
{
    return ItemRules::Get().FloatOr(table, row, column, fallback);
}

// False (out unchanged) when the cell is missing.
inline bool RuleString(int32_t table, int32_t row, uint32_t column, YDBase::YDString& out)
{
    return ItemRules::Get().GetString(table, row, column, out);
}
}
