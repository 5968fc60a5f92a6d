#pragma once
// Ydrin::GroupedInputMappings: the rebindable functions of the game ("QuickSave", "ZoomIn" ...),
// each a group with a primary and a secondary key. Behind a group stand action bindings of the
// action map and message bindings of the input manager, one of each entry per key slot; giving a
// group a key moves every binding of that slot at once and takes the key from any other group.
//
// The groups are published to the interface under the token root "InputMappings" ("Mappings",
// then the group's name, then its attribute). A movie starts the capture of the next input with
// EnableKeyRemappingMessage and stops it with DisableKeyRemappingMessage; while it runs the input
// manager sends raw inputs, which arrive here through OnRawInput. The keys are kept in the
// "Key Bindings" section of the key-binding file, one "<group>_0" and "<group>_1" key per group.
//
// Update thread only.
#include "base/text/YDString.h"
#include "input/InputCode.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"
#include <cstdint>
#include <memory>
#include <vector>

class EnableKeyRemappingMessage;
class DisableKeyRemappingMessage;
class RawInputMessage;

namespace YDInput
{
class ActionMap;
class InputManager;
}

namespace Ydrin
{
class GroupedInputMappings : public SmartData::SmartObject
{
    QM_DECLARE_RECEIVER_TYPE(GroupedInputMappings)

public:
    static constexpr int32_t kPrimarySlot = 0;
    static constexpr int32_t kSecondarySlot = 1;
    // The talk-table texts of the assignment report and of a function without keys.
    static constexpr uint32_t kKeyTakenText = 387765;
    static constexpr uint32_t kKeyAssignedText = 387764;
    static constexpr uint32_t kNoKeyText = 399143;

    class GroupedInputs : public SmartData::SmartObject
    {
        QM_DECLARE_RECEIVER_TYPE(GroupedInputs)

    public:
        struct Entry
        {
            bool isMessageBinding = false;
            int32_t bindingIndex = -1;
        };

        GroupedInputs(GroupedInputMappings& owner, const YDBase::YDString& name, const YDBase::YDString& description,
                      bool acceptIfAnyEntryAccepts, bool notSaved);
        // A group belongs to its owner's table and bindings: it is never copied.
        GroupedInputs(const GroupedInputs&) = delete;
        GroupedInputs* Clone() const override { return nullptr; }

        // Moves every binding of the slot (0 or 1) to the code and marks the slot changed.
        void SetMappedKey(YDInput::InputCode code, int32_t slot);
        YDInput::InputCode GetMappedKey(int32_t slot) const;
        // Whether the group's bindings can take the code: all of them, or with
        // acceptIfAnyEntryAccepts any one.
        bool IsCodeValid(YDInput::InputCode code) const;
        const YDBase::YDString& GetName() const { return m_name; }
        bool IsNotSaved() const { return m_notSaved; }
        uint32_t GetChangedSlots() const { return m_changedSlots; }
        const std::vector<Entry>& GetEntries(int32_t slot) const { return slot == 0 ? m_primaryEntries : m_secondaryEntries; }

        const YDBase::YDString& GetDescription() { return m_description.Value(); }
        const YDBase::YDString& GetKeyText(int32_t slot) { return slot == 0 ? m_primaryText.Value() : m_secondaryText.Value(); }
        bool IsRemapping(int32_t slot) { return slot == 0 ? m_remappingPrimary.Value() : m_remappingSecondary.Value(); }

    private:
        friend class GroupedInputMappings;
        void SetRemapping(bool primary, bool secondary);
        bool EntryAccepts(const Entry& entry, YDInput::InputCode code) const;

        GroupedInputMappings& m_owner;
        SmartData::StringAttribute m_description;
        SmartData::StringAttribute m_primaryText;
        SmartData::StringAttribute m_secondaryText;
        SmartData::BoolAttribute m_remappingPrimary;
        SmartData::BoolAttribute m_remappingSecondary;
        std::vector<Entry> m_primaryEntries;
        std::vector<Entry> m_secondaryEntries;
        YDInput::InputCode m_primaryCode;
        YDInput::InputCode m_secondaryCode;
        bool m_acceptIfAnyEntryAccepts = false;
        bool m_notSaved = false;
        YDBase::YDString m_name;
        // Bit 0: the primary key changed since it was last loaded or saved; bit 1: the secondary.
        uint32_t m_changedSlots = 0;
    };

    // The process's groups over the process's input manager and action map, made on first use.
    static GroupedInputMappings& Get();
    // Groups of one's own (tests) over the given bindings; published as "InputMappings" as well.
    GroupedInputMappings(YDInput::InputManager& messages, YDInput::ActionMap& actions);
    // The groups own bindings in the input manager and the action map: never copied.
    GroupedInputMappings(const GroupedInputMappings&) = delete;
    GroupedInputMappings* Clone() const override { return nullptr; }
    ~GroupedInputMappings() override;

    // A name that already has a group changes nothing.
    void AddGroup(const YDBase::YDString& name, const TlkString& description, bool acceptIfAnyEntryAccepts,
                  bool notSaved);
    // A name without a group first gets one, with an error text as its description.
    GroupedInputs& GetGroup(const YDBase::YDString& name);
    // Null when the name has no group.
    GroupedInputs* FindGroup(const YDBase::YDString& name) const;
    const std::vector<std::unique_ptr<GroupedInputs>>& GetGroups() const { return m_groups; }

    // Two unbound bindings, one per slot.
    void AddMessageEntry(const YDBase::YDString& groupName, uint32_t trigger, const YDBase::YDString& messageText,
                         bool ignoreModifiers);
    void AddActionEntry(const YDBase::YDString& groupName, int32_t actionId);

    // False, with nothing changed, when the group's bindings refuse the code. Otherwise the key is
    // taken from every group that held it and given to the slot; with `reportResult`
    // "RemappingError" says whose key it was. Code 0 empties the slot.
    bool AssignKey(const YDBase::YDString& groupName, YDInput::InputCode code, int32_t slot, bool reportResult);
    // Empties every slot holding the (non-zero) code; the last group changed, or empty.
    YDBase::YDString ClearMappingsOf(YDInput::InputCode code);
    void ClearAllMappings();
    // The primary key's display text, else the secondary's, else the talk-table "no key" text.
    const YDBase::YDString& GetBoundKeyText(const YDBase::YDString& groupName);
    const YDBase::YDString& GetRemappingError() { return m_remappingError.Value(); }
    const YDBase::YDString& GetRemappingGroupName() const { return m_remappingGroupName; }

    // The "Key Bindings" section of the file. A key the file does not hold keeps its default and
    // is written by the next save; a value that names no input empties its slot. A key the group's
    // bindings cannot carry, or one that a group kept out of the file holds, is refused: the slot
    // keeps its key and the next save writes it.
    void LoadBindings(const YDBase::YDString& fileName);
    // Writes the changed slots in one replacement of the file; false when the write failed (the
    // file is then left as it was and the slots stay marked). True when nothing needed writing.
    bool SaveBindings(const YDBase::YDString& fileName);

    // The default bindings' operations.
    int32_t BindMessage(YDInput::InputCode code, uint32_t trigger, const YDBase::YDString& messageText,
                        bool ignoreModifiers);
    // With `expandModifiers` a key or mouse button is bound under every combination of shift,
    // alt and control, so that the action works whatever modifier keys are held.
    void BindAction(YDInput::InputCode code, int32_t actionId, bool expandModifiers);
    void BindActionTwoInputs(YDInput::InputCode code, YDInput::InputCode secondCode, int32_t actionId,
                             bool expandModifiers);
    int32_t BindActionExact(YDInput::InputCode code, int32_t actionId);
    int32_t BindActionTwoInputsExact(YDInput::InputCode code, YDInput::InputCode secondCode, int32_t actionId);

    bool HandleMessage(const EnableKeyRemappingMessage& message);
    bool HandleMessage(const DisableKeyRemappingMessage& message);
    bool HandleMessage(const RawInputMessage& message);
    void StartCapture(const YDBase::YDString& groupName, uint32_t slot);
    void StopCapture();
    void OnRawInput(YDInput::InputCode code);

    YDInput::InputManager& GetMessageBindings() { return m_messages; }
    YDInput::ActionMap& GetActions() { return m_actions; }

private:
    bool IsHeldByNotSavedGroup(YDInput::InputCode code) const;

    YDInput::InputManager& m_messages;
    YDInput::ActionMap& m_actions;
    SmartData::MemberTableAttribute m_mappings;
    SmartData::StringAttribute m_remappingError;
    YDBase::YDString m_remappingGroupName;
    std::vector<std::unique_ptr<GroupedInputs>> m_groups;
    TlkString m_noKeyText;
};
}
