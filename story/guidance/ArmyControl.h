#pragma once
// ArmyControl: the model behind the army panel, a row of up to five plot-action buttons. Each
// plot action ("army", one row of rules table 142) has a state that scripts set (0: not
// available, never shown), a count, a cooldown and a flag that marks it as newly available.
// Scripts choose the shown set of actions and change single actions through the plot-action
// commands; the panel reads the model under the token "ArmyControl" and sends
// UsePlotActionMessage when the player presses a button; presses and expired cooldowns become
// script events.
//
// The module owns one (through the guidance factory), loads its table, steps its cooldowns every
// frame and saves it as "PTAA". Cooldowns are not saved.
//
// Update thread only.

#include "base/binary/LittleEndian.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"
#include "client/module/ModuleGuidance.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"

#include <cstdint>
#include <memory>

class C2DASource;
class CScriptEvent;
class GFF4Document;
class GFF4Struct;
class UsePlotActionMessage;

class ArmyInfo final : public SmartData::SmartObject
{
public:
    ArmyInfo(int32_t id, int32_t actionSet);

    // The set of the action (column "actionset"); not published.
    int32_t actionSet = 0;
    SmartData::IntAttribute armyId{0};
    SmartData::IntAttribute state{0};
    SmartData::IntAttribute health{-1};
    SmartData::BoolAttribute updated{false};
    // The length of the running cooldown.
    float cooldownTotal = 0.0f;
    SmartData::FloatAttribute cooldownTime{0.0f};
    SmartData::FloatAttribute cooldownPercent{0.0f};
    // What is sent when the cooldown runs out.
    int32_t cooldownEventType = 0;
    ObjectId cooldownCaller = InvalidObjectId;
    ObjectId cooldownTarget = InvalidObjectId;
    YDBase::YDString cooldownString;
};

class ArmyControl final : public SmartData::SmartObject, public Client::IModuleArmyControl
{
    QM_DECLARE_RECEIVER_TYPE(ArmyControl)

public:
    // What army control reaches outside itself. The defaults answer from the running game; tests
    // hand in their own.
    class Environment
    {
    public:
        virtual ~Environment() = default;
        // A rules table by id, null when it does not exist.
        virtual const C2DASource* GetRulesTable(int32_t table);
        virtual bool IsGamePaused();
        // The player's creature, -1 without one.
        virtual ObjectId GetPlayerCreatureId();
        // The area the player's creature stands in, -1 without one.
        virtual ObjectId GetPlayerAreaId();
        // Queues the script event with the AI master (event 10) with no delay.
        virtual void QueueScriptEvent(std::unique_ptr<CScriptEvent> event, ObjectId caller, ObjectId target);
    };

    static constexpr int32_t ArmyTable = 142;
    static constexpr int32_t PlaceCount = 5;
    // The script event of a pressed button.
    static constexpr int32_t UsePlotActionEvent = 68;
    // Save struct types and labels.
    static constexpr uint32_t ControlStructType = YDBase::FourCC("PTAA");
    static constexpr uint32_t ArmyStructType = YDBase::FourCC("PTAI");
    static constexpr uint32_t EnabledLabel = 16841;
    static constexpr uint32_t ActionSetLabel = 16842;
    static constexpr uint32_t ArmiesLabel = 16843;
    static constexpr uint32_t ArmyIdLabel = 16844;
    static constexpr uint32_t StateLabel = 16845;
    static constexpr uint32_t HealthLabel = 16846;
    static constexpr uint32_t UpdatedLabel = 16847;

    // Null: the running game's answers. The environment outlives the model.
    explicit ArmyControl(Environment* environment = nullptr);
    ~ArmyControl() override;
    ArmyControl(const ArmyControl&) = delete;
    ArmyControl& operator=(const ArmyControl&) = delete;

    // --- Client::IModuleArmyControl ---
    ArmyControl* AsArmyControl() override { return this; }
    // Registers the press handler, then appends an action per row of table 142 whose "id" and
    // "actionset" both read as non-zero.
    void LoadArmies() override;
    // Nothing while the game is paused or without a player creature; a cooldown that reaches 0
    // sends its event once.
    void UpdateCooldowns(float seconds) override;
    void SaveState(GFF4Struct& ptaa) override;
    void LoadState(const GFF4Struct& ptaa) override;
    static int32_t DeclareSaveStructs(GFF4Document& document);

    // --- what the scripts change; ids that match no action are ignored (read as 0) ---
    // The last action with the id, or null.
    ArmyInfo* FindArmy(int32_t armyId) const;
    void SetActionSet(int32_t actionSet);
    void SetEnabled(bool enabled);
    void SetArmyState(int32_t armyId, int32_t state);
    int32_t GetArmyState(int32_t armyId) const;
    void SetArmyCount(int32_t armyId, int32_t count);
    int32_t GetArmyCount(int32_t armyId) const;
    // A negative or NaN time is ignored.
    void SetArmyCooldown(int32_t armyId, float seconds, int32_t eventType, ObjectId caller, ObjectId target,
                         const YDBase::YDString& text);

    // The press of the place at the index: event 68 with the place's army id (0 for an empty
    // place) to the area the player stands in. Nothing for an index outside the places.
    void OnUsePlotAction(int32_t index);
    bool HandleMessage(const UsePlotActionMessage& message);

    // --- what the panel reads ---
    const YDBase::YDDynArray<ArmyInfo*>& GetArmies() const { return m_armies.Value(); }
    const YDBase::YDDynArray<ArmyInfo*>& GetAllArmies() const { return m_allArmies; }
    const ArmyInfo* GetPlaceholder() const { return m_placeholder.get(); }
    int32_t GetActionSet() const { return m_actionSet.Value(); }
    bool IsEnabled() const { return m_enabled.Value(); }
    bool IsNewActionSet() const { return m_newActionSet.Value(); }
    SmartData::ObjectArrayAttribute<ArmyInfo>& GetArmiesAttribute() { return m_armies; }

private:
    void DeleteArmies();

    Environment* m_environment;
    std::unique_ptr<Environment> m_ownEnvironment;
    YDBase::YDDynArray<ArmyInfo*> m_allArmies;
    SmartData::ObjectArrayAttribute<ArmyInfo> m_armies;
    SmartData::IntAttribute m_actionSet{0};
    SmartData::BoolAttribute m_enabled{true};
    SmartData::BoolAttribute m_newActionSet{false};
    std::unique_ptr<ArmyInfo> m_placeholder;
};
