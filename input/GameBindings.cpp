/*
 * Fills the shared GroupedInputMappings from the compiled binding tables and then puts keys on its
 * groups. RegisterInputBindings has to run first, because the functions that map, load or save
 * keys return without effect until it has finished. Keys then come in layers: the built-in
 * defaults, the cells of the keyboard layout table for a locale, and the key bindings file in the
 * settings folder. Both mapping functions start by clearing what was mapped, so the file has to be
 * loaded after them for its keys to count.
 */
#include "input/GameBindings.h"

#include "base/ini/IniSection.h"
#include "base/log/Log.h"
#include "base/text/YDString.h"
#include "input/ActionMap.h"
#include "input/ActionNames.h"
#include "input/GameBindingTables.h"
#include "input/GroupedInputMappings.h"
#include "input/NameRegistry.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "resources/rules/M2DA.h"
#include "resources/tlk/TlkString.h"

namespace QMInput
{
namespace GameBindingsLocal
{
using namespace BindingTables;
using YDBase::YDString;
using YDInput::InputCode;

bool g_bindingsRegistered = false;

const YDString kPrimaryActionGroup(u"PerformPrimaryAction");
const YDString kSecondaryActionGroup(u"PerformSecondaryAction");
// Compared with a label whose slot suffix is already cut off, so it carries none itself.
const YDString kDebugLayoutRow(u"TeleportPlayer--DEBUG");

InputCode GameBindingsInput(const char16_t* name, uint32_t modifiers)
{
    const InputCode code = InputCode::FromText(YDString(name));
    // The mask keeps stray bits in a table's modifier value from altering the device or key part
    // of the code. Modifiers already present in the text stay set.
    return InputCode(code.Value() | (modifiers & InputCode::kModifierMask));
}

// -1, logged, for a name the action-name registry does not hold: its number would otherwise be 0,
// which is a real action.
int32_t GameBindingsAction(const char16_t* name)
{
    const YDString text(name);
    const YDInput::NameRegistry& names = YDInput::GetActionNameRegistry();
    if (!names.Contains(text))
    {
        QM_LOG(Error, u"Input: the binding names the action %ls, which is not registered; it is left out", name);
        return -1;
    }
    return static_cast<int32_t>(names.NumberOf(text));
}

// Overrides keys one row at a time on top of what is already mapped. A row that is passed over
// leaves its group as it was, so a partly usable table still takes effect.
void GameBindingsApplyLayoutRows(const M2DA& table, const YDString& locale, Ydrin::GroupedInputMappings& groups)
{
    const int32_t labelColumn = table.GetColumnIndex(C2DASource::HashColumnName(u"label"));
    int32_t layoutColumn = table.GetColumnIndex(C2DASource::HashColumnName(locale.c_str()));
    // The fallback is decided once for the whole table. A locale that has its own column never
    // borrows single cells from EN-US.
    if (layoutColumn < 0)
        layoutColumn = table.GetColumnIndex(C2DASource::HashColumnName(u"EN-US"));
    if (labelColumn < 0 || layoutColumn < 0)
    {
        QM_LOG(Warning, u"Input: the keyboard layout table has no \"label\" column or no column for %ls or EN-US; "
                        u"the built-in key mappings stand",
               locale.c_str());
        return;
    }
    for (int32_t row = 0; row < table.GetRowCount(); ++row)
    {
        YDString label;
        YDString cell;
        if (!table.GetStringByIndex(row, labelColumn, label) || !table.GetStringByIndex(row, layoutColumn, cell))
            continue;
        // A group name and a two-character slot suffix: anything shorter names no group.
        if (label.Length() < 3)
        {
            QM_LOG(Warning, u"Input: row %d of the keyboard layout table has the label \"%ls\", which names no group "
                            u"and slot; the row is passed over",
                   row, label.c_str());
            continue;
        }
        // With the label "Jump_0", length 6, Left(4) gives the group "Jump" and Right(2) gives
        // "_0", the primary slot. Any other suffix, "_1" or not, selects the secondary slot.
        const YDString name = label.Left(label.Length() - 2);
        // Tested before the group lookup, so this row is dropped without a warning.
        if (name == kDebugLayoutRow)
            continue;
        const int32_t slot = label.Right(2) == u"_0" ? Ydrin::GroupedInputMappings::kPrimarySlot
                                                     : Ydrin::GroupedInputMappings::kSecondarySlot;
        // The table merges rows of add-ins: a name it does not know must not make a group.
        const Ydrin::GroupedInputMappings::GroupedInputs* group = groups.FindGroup(name);
        if (!group)
        {
            QM_LOG(Warning, u"Input: row %d of the keyboard layout table names %ls, which is no key-binding group; the "
                            u"row is passed over",
                   row, name.c_str());
            continue;
        }
        // The primary actions are mapped by the code alone (SetPrimaryActionBindings).
        if (group->IsNotSaved())
        {
            QM_LOG(Warning, u"Input: row %d of the keyboard layout table maps %ls, whose keys are fixed; the row is "
                            u"passed over",
                   row, name.c_str());
            continue;
        }
        const InputCode code = InputCode::FromText(cell);
        // An empty cell is accepted silently; only text that reads as 0 is reported. Neither case
        // skips the row, so the code still goes to AssignKey.
        if (code.Value() == 0 && !cell.IsEmpty())
            QM_LOG(Warning, u"Input: the keyboard layout's \"%ls\" for %ls names no input; the slot is left empty",
                   cell.c_str(), label.c_str());
        if (!groups.AssignKey(name, code, slot, false))
            QM_LOG(Warning, u"Input: the keyboard layout's \"%ls\" for %ls cannot drive that group; its key stays",
                   cell.c_str(), label.c_str());
    }
}

YDString GameBindingsFile(const YDString& settingsFolder)
{
    // Plain concatenation: the folder must end in a separator. "user/" gives
    // "user/KeyBindings.ini", but "user" would give "userKeyBindings.ini".
    return settingsFolder + u"KeyBindings.ini";
}
}

using namespace GameBindingsLocal;

bool BindingsRegistered()
{
    return g_bindingsRegistered;
}

// Runs once; later calls return at the flag, so no entry is added twice. It sets up groups, their
// entries and the fixed bindings, but leaves the groups' keys to SetDefaultKeyMappings and
// ApplyKeyboardLayout.
void RegisterInputBindings()
{
    if (g_bindingsRegistered)
        return;
    // Must precede the tables: GameBindingsAction looks names up in the registry, and a row whose
    // action is not found there is dropped.
    RegisterActionNames();
    Ydrin::GroupedInputMappings& groups = Ydrin::GroupedInputMappings::Get();
    for (const BindingGroupRow& row : kBindingGroups)
        groups.AddGroup(YDString(row.name), row.description == kNoDescription ? TlkString() : TlkString(row.description),
                        row.anyBindingDecides, row.notStored);
    for (const FixedMessageRow& row : kFixedMessageBindings)
    {
        const InputCode code = GameBindingsInput(row.input, row.modifiers);
        // The device goes into the bits from 28 up and the kind below them: device 2 with kind 5
        // gives 0x20000005. A kind of 0x10000000 or more would run into the device bits.
        groups.BindMessage(code, (code.Device() << 28) | row.kind, YDString(row.message), row.ignoresModifiers);
    }
    for (const FixedActionRow& row : kFixedActionBindings)
    {
        const int32_t action = GameBindingsAction(row.action);
        if (action < 0)
            continue;
        const InputCode code = GameBindingsInput(row.input, row.modifiers);
        // Both inputs of a pair get the same modifiers from the row.
        if (row.secondInput)
            groups.BindActionTwoInputs(code, GameBindingsInput(row.secondInput, row.modifiers), action,
                                       row.anyModifiers);
        else
            groups.BindAction(code, action, row.anyModifiers);
    }
    for (const GroupBindingRow& row : kGroupBindings)
    {
        // A message takes precedence: when a row has one, its action is not looked at. The trigger
        // is used for message rows only.
        if (row.message)
        {
            groups.AddMessageEntry(YDString(row.group), row.trigger, YDString(row.message), false);
            continue;
        }
        const int32_t action = GameBindingsAction(row.action);
        if (action >= 0)
            groups.AddActionEntry(YDString(row.group), action);
    }
    g_bindingsRegistered = true;
}

// Discards every current mapping, including keys loaded from the file, before the defaults go in.
void SetDefaultKeyMappings()
{
    // Before the groups exist every mapping would make a group of its own.
    if (!g_bindingsRegistered)
        return;
    Ydrin::GroupedInputMappings& groups = Ydrin::GroupedInputMappings::Get();
    groups.ClearAllMappings();
    for (const DefaultMappingRow& row : kDefaultKeyMappings)
        groups.AssignKey(YDString(row.group), GameBindingsInput(row.input, row.modifiers), row.slot, false);
    // The clear above also removed the primary and secondary action keys, so they are put back
    // here.
    SetPrimaryActionBindings();
}

void SetPrimaryActionBindings()
{
    if (!g_bindingsRegistered)
        return;
    Ydrin::GroupedInputMappings& groups = Ydrin::GroupedInputMappings::Get();
    const InputCode right = InputCode::Mouse(InputCode::kMouseButton0 + 1);
    groups.AssignKey(kPrimaryActionGroup, right, Ydrin::GroupedInputMappings::kPrimarySlot, false);
    // Both groups use the same mouse button, and only the shift bit tells them apart.
    groups.AssignKey(kSecondaryActionGroup, InputCode(right.Value() | InputCode::kShift),
                     Ydrin::GroupedInputMappings::kPrimarySlot, false);
}

// The defaults go in first, so groups the layout does not mention still have keys, and they stand
// alone when the rules or the table are not available.
void ApplyKeyboardLayout(const YDString& locale)
{
    if (!g_bindingsRegistered)
        return;
    Ydrin::GroupedInputMappings& groups = Ydrin::GroupedInputMappings::Get();
    groups.ClearAllMappings();
    SetDefaultKeyMappings();
    const CRules* rules = CRules::GetInstance();
    const C2DAManager* manager = rules ? rules->GetManager() : nullptr;
    const M2DA* table = manager ? manager->GetTable(kKeyboardLayoutTable) : nullptr;
    if (!table)
        return;
    GameBindingsApplyLayoutRows(*table, locale, groups);
    // Repeated after the rows so that the fixed mouse pair is the last assignment made, whatever
    // inputs the rows gave to other groups.
    SetPrimaryActionBindings();
}

void LoadKeyBindings(const YDString& settingsFolder)
{
    // With an empty folder the path would be a bare file name, resolved against the working
    // directory.
    if (!g_bindingsRegistered || settingsFolder.IsEmpty())
        return;
    // Damage is reported before loading and does not stop it; the load is attempted either way.
    IniSection::ReportDamage(GameBindingsFile(settingsFolder), u"The key bindings file");
    Ydrin::GroupedInputMappings::Get().LoadBindings(GameBindingsFile(settingsFolder));
}

void SaveKeyBindings(const YDString& settingsFolder)
{
    // Before registration the groups are not filled in, and saving then could replace the stored
    // keys with an incomplete set.
    if (!g_bindingsRegistered || settingsFolder.IsEmpty())
        return;
    Ydrin::GroupedInputMappings::Get().SaveBindings(GameBindingsFile(settingsFolder));
}
}
