#pragma once
// PartyTactics: the tactics of a party member, the rules by which the combat AI acts for it when
// the player does not. The live list ("TacticsList") is what the AI reads; each preset keeps a
// list of its own that the player can switch to. Every list is kept at one length, so a tactic slot
// that the player gains or loses appears or goes in all of them at once.
//
// This is its first form: the lists, their length and the switch. The entries' attributes, the
// allowed-command check and the save struct join it with the combat AI.
//
// Update thread only.

#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"
#include "messages/smartdata/AttributeTypes.h"

#include <cstdint>
#include <vector>

class PartyTactics final : public SmartData::SmartObject
{
public:
    struct Entry
    {
        bool enabled = false;
        int32_t targetType = 0;
        ObjectId target = InvalidObjectId;
        int32_t condition = 0;
        ObjectId conditionObject = InvalidObjectId;
        int32_t command = 0;
        int32_t commandParameter = 0;
        YDBase::YDString itemTag;

        // What a script writes of an entry in one go.
        void Assign(bool isEnabled, int32_t newTargetType, int32_t newCondition, int32_t newCommand,
                    int32_t newCommandParameter)
        {
            enabled = isEnabled;
            targetType = newTargetType;
            condition = newCondition;
            command = newCommand;
            commandParameter = newCommandParameter;
        }
    };
    struct Preset
    {
        int32_t id = 0;
        std::vector<Entry> tactics;
    };

    PartyTactics();
    ~PartyTactics() override;

    bool IsEnabled() const { return m_enabled.Value(); }
    void SetEnabled(bool enabled) { m_enabled.SetValue(enabled); }

    int32_t GetNumTactics() const { return static_cast<int32_t>(m_tactics.size()); }
    std::vector<Entry>& GetTacticsList() { return m_tactics; }
    const std::vector<Preset>& GetPresets() const { return m_presets; }
    // The ids of the presets, in the order they joined.
    std::vector<int32_t> GetPresetIds() const
    {
        std::vector<int32_t> ids;
        ids.reserve(m_presets.size());
        for (const Preset& preset : m_presets)
            ids.push_back(preset.id);
        return ids;
    }
    int32_t GetActivePresetId() const { return m_activePresetId; }
    void SetActivePresetId(int32_t id) { m_activePresetId = id; }
    // Appends a preset of the id, as long as the live list, unless one has the id already.
    void AddPresetId(int32_t id);
    // Resizes the live list and every preset's list; new slots are empty, slots past the count go.
    // A negative count changes nothing.
    void SetNumTactics(int32_t count);

private:
    SmartData::BoolAttribute m_enabled{false};
    std::vector<Entry> m_tactics;
    std::vector<Preset> m_presets;
    int32_t m_activePresetId = 0;
};
