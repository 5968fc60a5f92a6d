#include "input/GroupedInputMappings.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "base/hash/Crc32.h"
#include "base/ini/IniSection.h"
#include "base/log/Log.h"
#include "input/ActionMap.h"
#include "input/InputManager.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/InterfaceMessages.h"
#include "messages/smartdata/TokenManager.h"

namespace Ydrin
{
QM_DEFINE_RECEIVER_TYPE(GroupedInputMappings, SmartData::SmartObject)
QM_DEFINE_RECEIVER_TYPE(GroupedInputMappings::GroupedInputs, SmartData::SmartObject)

namespace
{
const char16_t* const kKeyBindingsSection = u"Key Bindings";
// The telemetry codes of a save that wrote keys: "GAME" and "GKMC".
constexpr uint32_t kKeyBindingsTelemetryGroup = 0x47414D45;
constexpr uint32_t kKeyBindingsTelemetryId = 0x474B4D43;

uint32_t GroupCrc(const YDBase::YDString& name)
{
    return Crc32Wide(name.c_str(), name.Length());
}

YDBase::YDString SlotKey(const YDBase::YDString& name, int32_t slot)
{
    return name + (slot == 0 ? u"_0" : u"_1");
}

// The inputs a capture passes over: the buttons that work the interface itself, and the keys the
// system keeps for itself.
bool IsCaptureIgnored(YDInput::InputCode code)
{
    static const uint32_t ignored[] = {
        YDInput::InputCode::FromText(YDBase::YDString(u"Mouse::RightClick")).Value(),
        YDInput::InputCode::FromText(YDBase::YDString(u"Mouse::LeftClick")).Value(),
        YDInput::InputCode::FromText(YDBase::YDString(u"Keyboard::Button_LWin")).Value(),
        YDInput::InputCode::FromText(YDBase::YDString(u"Keyboard::Button_RWin")).Value(),
        YDInput::InputCode::FromText(YDBase::YDString(u"Keyboard::Button_Apps")).Value(),
    };
    const uint32_t bare = code.WithoutModifiers().Value();
    for (const uint32_t value : ignored)
        if (value != 0 && value == bare)
            return true;
    return false;
}

// The modifier combinations an expanded binding is made under, in the order they are bound.
constexpr uint32_t kExpandedModifiers[] = {
    0,
    YDInput::InputCode::kShift,
    YDInput::InputCode::kAlt,
    YDInput::InputCode::kControl,
    YDInput::InputCode::kShift | YDInput::InputCode::kAlt,
    YDInput::InputCode::kControl | YDInput::InputCode::kAlt,
    YDInput::InputCode::kShift | YDInput::InputCode::kControl,
    YDInput::InputCode::kShift | YDInput::InputCode::kControl | YDInput::InputCode::kAlt,
};
}

// ---- one group

GroupedInputMappings::GroupedInputs::GroupedInputs(GroupedInputMappings& owner, const YDBase::YDString& name,
                                                   const YDBase::YDString& description, bool acceptIfAnyEntryAccepts,
                                                   bool notSaved)
    : m_owner(owner), m_description(description), m_remappingPrimary(false), m_remappingSecondary(false),
      m_acceptIfAnyEntryAccepts(acceptIfAnyEntryAccepts), m_notSaved(notSaved), m_name(name)
{
    DeclareAttribute(u"Description", m_description);
    DeclareAttribute(u"PrimaryMappedKey", m_primaryText);
    DeclareAttribute(u"SecondaryMappedKey", m_secondaryText);
    DeclareAttribute(u"RemappingPrimary", m_remappingPrimary);
    DeclareAttribute(u"RemappingSecondary", m_remappingSecondary);
}

void GroupedInputMappings::GroupedInputs::RegisterMessageHandlers() {}

void GroupedInputMappings::GroupedInputs::SetMappedKey(YDInput::InputCode code, int32_t slot)
{
    if (slot != 0 && slot != 1)
        return;
    m_changedSlots |= 1u << slot;
    for (const Entry& entry : GetEntries(slot))
    {
        if (entry.isMessageBinding)
            m_owner.m_messages.RebindBinding(entry.bindingIndex, code.Value());
        else
            m_owner.m_actions.SetBindingCode(entry.bindingIndex, code);
    }
    (slot == 0 ? m_primaryCode : m_secondaryCode) = code;
    (slot == 0 ? m_primaryText : m_secondaryText).SetValue(code.GetDisplayText());
}

YDInput::InputCode GroupedInputMappings::GroupedInputs::GetMappedKey(int32_t slot) const
{
    return slot == 0 ? m_primaryCode : slot == 1 ? m_secondaryCode : YDInput::InputCode();
}

bool GroupedInputMappings::GroupedInputs::EntryAccepts(const Entry& entry, YDInput::InputCode code) const
{
    if (entry.isMessageBinding)
        return m_owner.m_messages.IsBindingCompatible(entry.bindingIndex, code.Value());
    return YDInput::ActionMap::IsValidBindingCode(entry.bindingIndex, code);
}

bool GroupedInputMappings::GroupedInputs::IsCodeValid(YDInput::InputCode code) const
{
    bool result = !m_acceptIfAnyEntryAccepts;
    for (const std::vector<Entry>* entries : {&m_primaryEntries, &m_secondaryEntries})
        for (const Entry& entry : *entries)
        {
            const bool accepts = EntryAccepts(entry, code);
            result = m_acceptIfAnyEntryAccepts ? (result || accepts) : (result && accepts);
        }
    return result;
}

void GroupedInputMappings::GroupedInputs::SetRemapping(bool primary, bool secondary)
{
    m_remappingPrimary.SetValue(primary);
    m_remappingSecondary.SetValue(secondary);
}

// ---- the groups

GroupedInputMappings& GroupedInputMappings::Get()
{
    static GroupedInputMappings* mappings =
        new GroupedInputMappings(YDInput::InputManager::Get(), YDInput::ActionMap::Get());
    return *mappings;
}

GroupedInputMappings::GroupedInputMappings(YDInput::InputManager& messages, YDInput::ActionMap& actions)
    : m_messages(messages), m_actions(actions), m_noKeyText(kNoKeyText)
{
    InitClass();
    DeclareAttribute(u"Mappings", m_mappings);
    DeclareAttribute(u"RemappingError", m_remappingError);
    SmartData::TokenManager::GetInstance().RegisterRoot(u"InputMappings", this);
}

GroupedInputMappings::~GroupedInputMappings()
{
    StopReceiving();
    // Another set of groups may have taken the root over since; theirs stays.
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    const int64_t root = tokens.FindRootId(this);
    if (root >= 0)
        tokens.RemoveRoot(static_cast<uint32_t>(root));
}

void GroupedInputMappings::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<GroupedInputMappings, EnableKeyRemappingMessage>(&GroupedInputMappings::HandleMessage);
    Messages::RegisterMemberHandler<GroupedInputMappings, DisableKeyRemappingMessage>(&GroupedInputMappings::HandleMessage);
    Messages::RegisterMemberHandler<GroupedInputMappings, RawInputMessage>(&GroupedInputMappings::HandleMessage);
}

void GroupedInputMappings::AddGroup(const YDBase::YDString& name, const TlkString& description,
                                    bool acceptIfAnyEntryAccepts, bool notSaved)
{
    const uint32_t id = GroupCrc(name);
    if (m_mappings.HasMember(id))
        return;
    m_groups.push_back(std::make_unique<GroupedInputs>(*this, name, description.GetText(), acceptIfAnyEntryAccepts, notSaved));
    m_mappings.AddMember(id, m_groups.back().get());
    m_mappings.RegisterMemberName(name, id);
}

GroupedInputMappings::GroupedInputs* GroupedInputMappings::FindGroup(const YDBase::YDString& name) const
{
    for (const std::unique_ptr<GroupedInputs>& group : m_groups)
        if (group->GetName() == name)
            return group.get();
    return nullptr;
}

GroupedInputMappings::GroupedInputs& GroupedInputMappings::GetGroup(const YDBase::YDString& name)
{
    if (GroupedInputs* group = FindGroup(name))
        return *group;
    AddGroup(name, TlkString(u"<<ERROR: Uninitialized Mapping Label>>"), false, false);
    // Two names of one CRC share the first one's group.
    if (GroupedInputs* group = FindGroup(name))
        return *group;
    return *static_cast<GroupedInputs*>(m_mappings.GetMember(GroupCrc(name))->AsSmartObject());
}

void GroupedInputMappings::AddMessageEntry(const YDBase::YDString& groupName, uint32_t trigger,
                                           const YDBase::YDString& messageText, bool ignoreModifiers)
{
    GroupedInputs& group = GetGroup(groupName);
    group.m_primaryEntries.push_back({true, m_messages.AddBinding(0, trigger, messageText, ignoreModifiers)});
    group.m_secondaryEntries.push_back({true, m_messages.AddBinding(0, trigger, messageText, ignoreModifiers)});
}

void GroupedInputMappings::AddActionEntry(const YDBase::YDString& groupName, int32_t actionId)
{
    GroupedInputs& group = GetGroup(groupName);
    group.m_primaryEntries.push_back({false, m_actions.AddBinding(YDInput::InputCode(), actionId)});
    group.m_secondaryEntries.push_back({false, m_actions.AddBinding(YDInput::InputCode(), actionId)});
}

bool GroupedInputMappings::AssignKey(const YDBase::YDString& groupName, YDInput::InputCode code, int32_t slot,
                                     bool reportResult)
{
    GroupedInputs& group = GetGroup(groupName);
    if (!group.IsCodeValid(code))
        return false;
    const YDBase::YDString previousOwner = ClearMappingsOf(code);
    group.SetMappedKey(code, slot);
    if (reportResult)
    {
        if (previousOwner.IsEmpty() || previousOwner == groupName)
            m_remappingError.SetValue(TlkString(kKeyAssignedText).GetText());
        else
            m_remappingError.SetValue(GetGroup(previousOwner).GetDescription() + u" " +
                                      TlkString(kKeyTakenText).GetText());
    }
    return true;
}

YDBase::YDString GroupedInputMappings::ClearMappingsOf(YDInput::InputCode code)
{
    YDBase::YDString last;
    if (code.Value() == 0)
        return last;
    for (const std::unique_ptr<GroupedInputs>& group : m_groups)
        for (int32_t slot = 0; slot < 2; ++slot)
            if (group->GetMappedKey(slot) == code)
            {
                group->SetMappedKey(YDInput::InputCode(), slot);
                last = group->GetName();
            }
    m_mappings.NotifyChanged();
    return last;
}

void GroupedInputMappings::ClearAllMappings()
{
    for (const std::unique_ptr<GroupedInputs>& group : m_groups)
    {
        group->SetMappedKey(YDInput::InputCode(), 0);
        group->SetMappedKey(YDInput::InputCode(), 1);
    }
    m_mappings.NotifyChanged();
}

const YDBase::YDString& GroupedInputMappings::GetBoundKeyText(const YDBase::YDString& groupName)
{
    GroupedInputs& group = GetGroup(groupName);
    if (!group.GetKeyText(0).IsEmpty())
        return group.GetKeyText(0);
    if (!group.GetKeyText(1).IsEmpty())
        return group.GetKeyText(1);
    return m_noKeyText.GetText();
}

// ---- the key-binding file

void GroupedInputMappings::LoadBindings(const YDBase::YDString& fileName)
{
    const IniSection::Reader reader(fileName);
    if (reader.IsTooLarge())
        QM_LOG(Error, u"Input: the key-binding file %ls is too large to read; the default keys stay", fileName.c_str());
    const YDBase::YDString section(kKeyBindingsSection);
    for (const std::unique_ptr<GroupedInputs>& group : m_groups)
    {
        if (group->IsNotSaved())
            continue;
        uint32_t unread = 0;
        for (int32_t slot = 0; slot < 2; ++slot)
        {
            YDBase::YDString value;
            if (!reader.ReadString(value, section, SlotKey(group->GetName(), slot)))
            {
                unread |= 1u << slot;
                continue;
            }
            const YDInput::InputCode code = YDInput::InputCode::FromText(value);
            if (code.Value() == 0 && !value.IsEmpty())
                QM_LOG(Warning, u"Input: the key \"%ls\" of %ls in %ls names no input; the slot is left empty",
                       value.c_str(), SlotKey(group->GetName(), slot).c_str(), fileName.c_str());
            // An edited file could give a key to a group whose bindings cannot carry it, or take
            // the fixed primary actions' buttons away: both would leave functions dead while the
            // screen shows the key. The slot keeps its key and is written back by the next save.
            if (!group->IsCodeValid(code) || IsHeldByNotSavedGroup(code))
            {
                QM_LOG(Warning, u"Input: the key \"%ls\" of %ls in %ls cannot be used for it; the slot keeps its "
                                u"key and the next save writes it",
                       value.c_str(), SlotKey(group->GetName(), slot).c_str(), fileName.c_str());
                unread |= 1u << slot;
                continue;
            }
            ClearMappingsOf(code);
            group->SetMappedKey(code, slot);
        }
        group->m_changedSlots = unread;
    }
}

bool GroupedInputMappings::IsHeldByNotSavedGroup(YDInput::InputCode code) const
{
    if (code.Value() == 0)
        return false;
    for (const std::unique_ptr<GroupedInputs>& group : m_groups)
        if (group->IsNotSaved() && (group->GetMappedKey(0) == code || group->GetMappedKey(1) == code))
            return true;
    return false;
}

bool GroupedInputMappings::SaveBindings(const YDBase::YDString& fileName)
{
    std::vector<IniSection::Write> writes;
    const YDBase::YDString section(kKeyBindingsSection);
    for (const std::unique_ptr<GroupedInputs>& group : m_groups)
    {
        if (group->IsNotSaved())
            continue;
        for (int32_t slot = 0; slot < 2; ++slot)
            if (group->m_changedSlots & (1u << slot))
                writes.push_back({section, SlotKey(group->GetName(), slot), group->GetMappedKey(slot).ToText()});
    }
    if (writes.empty())
        return true;
    // All keys go in one replacement of the file, so that a failure midway cannot leave it mixed.
    // A failed write keeps the marks, so that the next save tries the same keys again.
    if (!IniSection::WriteStrings(writes, fileName))
    {
        QM_LOG(Error, u"Input: the key bindings could not be written to %ls; the file is left as it was",
               fileName.c_str());
        return false;
    }
    for (const std::unique_ptr<GroupedInputs>& group : m_groups)
        if (!group->IsNotSaved())
            group->m_changedSlots = 0;
    Ydrin::GetOnline().SendTelemetry(kKeyBindingsTelemetryGroup, kKeyBindingsTelemetryId, YDBase::YDString(u"1"), 0);
    return true;
}

// ---- the default bindings' operations

int32_t GroupedInputMappings::BindMessage(YDInput::InputCode code, uint32_t trigger,
                                          const YDBase::YDString& messageText, bool ignoreModifiers)
{
    return m_messages.AddBinding(code.Value(), trigger, messageText, ignoreModifiers);
}

void GroupedInputMappings::BindAction(YDInput::InputCode code, int32_t actionId, bool expandModifiers)
{
    BindActionTwoInputs(code, YDInput::InputCode(), actionId, expandModifiers);
}

void GroupedInputMappings::BindActionTwoInputs(YDInput::InputCode code, YDInput::InputCode secondCode,
                                               int32_t actionId, bool expandModifiers)
{
    const bool twoInputs = secondCode.Value() != 0;
    const auto bind = [&](YDInput::InputCode first, YDInput::InputCode second) {
        if (twoInputs)
            m_actions.AddTwoInputBinding(first, second, actionId);
        else
            m_actions.AddBinding(first, actionId);
    };
    if (!expandModifiers)
    {
        bind(code, secondCode);
        return;
    }
    const uint32_t device = code.Device();
    if (device == YDInput::InputCode::kKeyboard || device == YDInput::InputCode::kMouse)
    {
        for (const uint32_t modifiers : kExpandedModifiers)
            bind(YDInput::InputCode::Make(device, modifiers, code.Number()),
                 YDInput::InputCode::Make(device, modifiers, secondCode.Number()));
    }
    else if (device == YDInput::InputCode::kCursor || device == YDInput::InputCode::kGamepad)
        bind(code, secondCode);
}

int32_t GroupedInputMappings::BindActionExact(YDInput::InputCode code, int32_t actionId)
{
    return m_actions.AddBinding(code, actionId);
}

int32_t GroupedInputMappings::BindActionTwoInputsExact(YDInput::InputCode code, YDInput::InputCode secondCode,
                                                       int32_t actionId)
{
    return m_actions.AddTwoInputBinding(code, secondCode, actionId);
}

// ---- the capture of the next input

void GroupedInputMappings::StartCapture(const YDBase::YDString& groupName, uint32_t slot)
{
    // A slot other than the two would capture into the secondary slot with no flag shown.
    if (slot > 1)
    {
        QM_LOG(Warning, u"Input: key remapping of %ls asked for slot %u, which does not exist; no capture starts",
               groupName.c_str(), slot);
        return;
    }
    // A capture still running for another group would leave that group shown as capturing.
    if (!m_remappingGroupName.IsEmpty())
        if (GroupedInputs* previous = FindGroup(m_remappingGroupName))
            previous->SetRemapping(false, false);
    m_messages.SetRawMode(true);
    m_remappingGroupName = groupName;
    GetGroup(groupName).SetRemapping(slot == 0, slot == 1);
}

void GroupedInputMappings::StopCapture()
{
    // Without a capture there is no group to clear; GetGroup("") would make a saved group.
    if (m_remappingGroupName.IsEmpty())
        return;
    if (GroupedInputs* group = FindGroup(m_remappingGroupName))
        group->SetRemapping(false, false);
    m_messages.SetRawMode(false);
    m_remappingGroupName = YDBase::YDString();
}

void GroupedInputMappings::OnRawInput(YDInput::InputCode code)
{
    if (m_remappingGroupName.IsEmpty() || IsCaptureIgnored(code))
        return;
    GroupedInputs& group = GetGroup(m_remappingGroupName);
    const int32_t slot = group.IsRemapping(0) ? 0 : 1;
    // Releases are taken too: the release of the key that opened the capture may bind that key.
    if (AssignKey(m_remappingGroupName, code, slot, true))
        StopCapture();
}

bool GroupedInputMappings::HandleMessage(const EnableKeyRemappingMessage& message)
{
    StartCapture(message.action, message.keySlot);
    return true;
}

bool GroupedInputMappings::HandleMessage(const DisableKeyRemappingMessage&)
{
    StopCapture();
    return true;
}

bool GroupedInputMappings::HandleMessage(const RawInputMessage& message)
{
    OnRawInput(YDInput::InputCode(message.input));
    return true;
}
}
