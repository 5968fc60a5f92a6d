#pragma once
// CCPlaceable: the placed object of type 10, the chests, doors, levers and other things that stand
// in an area and can be used. Its state (open, closed, locked, ...) changes through its action
// state machine, which also reports the action it runs; its lock and treasure come from its
// template.
//
// This is the placeable's first form: the template values that scripts read, read from its "utp"
// template, its state and its current action, and the body-bag marks. The state machine, the
// inventory, the model and the trap come with the placeable's own handling; until then a state
// change only stores the new state and an action result is kept as the last one reported.
//
// Update thread only.

#include "world/objects/CCObject.h"

#include <cstdint>
#include <memory>

class CCPlaceable : public CCObject
{
public:
    // `requestedId` -1 asks the registry for a new id.
    explicit CCPlaceable(ObjectId requestedId);
    ~CCPlaceable() override;

    CCPlaceable* AsPlaceable() override { return this; }
    void UpdateHostility() override {}
    void AITick() override { RunEffectsAndCommandStep(); }
    void UpdateAILevel() override { UpdateBaseAILevel(); }

    // --- template ---
    static constexpr int32_t TemplateResourceType = 2044;
    // Opens "<name>.utp" and reads its top struct (load flags 9 with `fromSave`, else 1); a
    // non-empty tag then replaces the template's. False, the placeable unchanged, when the template
    // cannot be opened.
    bool LoadTemplate(const YDBase::YDString& name, bool fromSave, const YDBase::YDString& tag);
    // A new placeable made from the template; null when the template cannot be opened.
    static std::unique_ptr<CCPlaceable> CreateFromTemplate(const YDBase::YDString& name, const YDBase::YDString& tag);
    // The placed-object fields, then the placeable's own that this form keeps; a field the struct
    // lacks keeps its value.
    bool LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag) override;

    // --- body bag ---
    bool IsBodyBag() const { return m_bodyBag; }
    void SetIsBodyBag(bool bodyBag) { m_bodyBag = bodyBag; }
    // The creature whose loot the placeable holds; -1 for none.
    ObjectId GetLootableObjectId() const { return m_lootableObjectId; }
    void SetLootableObjectId(ObjectId id) { m_lootableObjectId = id; }

    // --- state and actions ---
    uint16_t GetState() const { return m_state; }
    // Asks the placeable to change to the state; `triggerer` -1 when nobody caused it.
    virtual void ChangeState(int32_t state, ObjectId triggerer);
    uint16_t GetCurrentAction() const { return m_currentAction; }
    void SetCurrentAction(uint16_t action) { m_currentAction = action; }
    // The outcome of an action that a script ran for the placeable.
    struct ActionResult
    {
        int32_t action = -1;
        bool success = false;
        bool flag = false;
    };
    virtual void ReportActionResult(int32_t action, bool success, bool flag);
    const ActionResult& GetLastActionResult() const { return m_lastActionResult; }

    // --- trap ---
    bool IsTrapDetected() const { return m_trapDetected; }
    // A changed flag, or any with `force`, is stored and the trap is shown or hidden to match;
    // false when nothing was done. The trap's look comes with the trap handling, which overrides
    // ShowTrap.
    bool SetTrapDetected(bool detected, bool force);

    // --- template values ---
    // The base type: column "basetype" of the placeable appearance table in the appearance's row.
    uint8_t GetBaseType() const { return m_baseType; }
    void SetBaseType(uint8_t type) { m_baseType = type; }
    int32_t GetAppearance() const { return m_appearance; }
    void SetAppearance(int32_t appearance) { m_appearance = appearance; }
    bool GetAutoRemoveKey() const { return m_autoRemoveKey; }
    void SetAutoRemoveKey(bool value) { m_autoRemoveKey = value; }
    bool IsKeyRequired() const { return m_keyRequired; }
    void SetKeyRequired(bool value) { m_keyRequired = value; }
    const YDBase::YDString& GetKeyTag() const { return m_keyTag; }
    void SetKeyTag(const YDBase::YDString& tag) { m_keyTag = tag; }
    int32_t GetPickLock() const { return m_pickLock; }
    void SetPickLock(int32_t value) { m_pickLock = value; }
    int32_t GetTreasureRank() const { return m_treasureRank; }
    void SetTreasureRank(int32_t value) { m_treasureRank = value; }
    int32_t GetTreasureCategory() const { return m_treasureCategory; }
    // The trap's difficulties: to notice it ("TrapDetection") and to disarm it ("TrapDisarm").
    int32_t GetTrapDetection() const { return m_trapDetection; }
    void SetTrapDetection(int32_t value) { m_trapDetection = value; }
    int32_t GetTrapDisarm() const { return m_trapDisarm; }
    void SetTrapDisarm(int32_t value) { m_trapDisarm = value; }
    void SetTreasureCategory(int32_t value) { m_treasureCategory = value; }
    // The pop-up text as the player reads it.
    const YDBase::YDString& GetPopupText() const { return m_popupText; }
    void SetPopupText(const YDBase::YDString& text) { m_popupText = text; }

protected:
    virtual void ShowTrap(bool /*shown*/) {}

private:
    bool m_trapDetected = false;
    uint16_t m_state = 0;
    uint16_t m_currentAction = 0;
    ActionResult m_lastActionResult;
    uint8_t m_baseType = 0;
    int32_t m_appearance = 0;
    bool m_autoRemoveKey = false;
    bool m_keyRequired = false;
    YDBase::YDString m_keyTag;
    int32_t m_pickLock = 0;
    int32_t m_treasureRank = 0;
    int32_t m_treasureCategory = 0;
    int32_t m_trapDetection = 0;
    int32_t m_trapDisarm = 0;
    YDBase::YDString m_popupText;
    bool m_bodyBag = false;
    ObjectId m_lootableObjectId = InvalidObjectId;
};
