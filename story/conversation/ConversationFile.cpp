/*
 * Checks that a byte buffer holds a conversation file and then answers questions about its lines
 * by looking them up in the root structure each time, with no cache in between. A rejected buffer
 * leaves the root view as it was default-constructed. Line queries go through GetLine, so a bad
 * line number ends in one empty view, which the field readers turn into a default value. Links
 * between lines are plain numbers read through IntElement, where -1 stands for no line.
 */
#include "story/conversation/ConversationFile.h"

#include "base/binary/LittleEndian.h"
#include "story/StoryGffLists.h"

bool ConversationFile::IsConversationFile(const uint8_t* data, size_t size)
{
    // The size test must come first, as the four loads below read inside the header. A buffer of
    // exactly HeaderSize bytes is refused too, since nothing would follow the header.
    if (!data || size <= GFF4::HeaderSize)
        return false;
    return YDBase::LoadLE<uint32_t>(data + GFF4::HeaderMagic) == GFF4::Magic &&
           YDBase::LoadLE<uint32_t>(data + GFF4::HeaderVersion) == GFF4::Version &&
           YDBase::LoadLE<uint32_t>(data + GFF4::HeaderFileType) == FileType &&
           YDBase::LoadLE<uint32_t>(data + GFF4::HeaderFileTypeVersion) == FileVersion;
}

ConversationFile::ConversationFile(const uint8_t* data, size_t size)
{
    if (IsConversationFile(data, size))
        m_root = GFF4StructView::GetRootStruct(data, size);
}

int32_t ConversationFile::GetLineCount() const
{
    return static_cast<int32_t>(StoryGff::ListCount(m_root, LineListLabel));
}

GFF4StructView ConversationFile::GetLine(int32_t line) const
{
    // Without this test the cast would turn -1 into index 4294967295.
    if (line < 0)
        return {};
    return StoryGff::ListElement(m_root, LineListLabel, static_cast<uint32_t>(line));
}

uint32_t ConversationFile::GetLineType(int32_t line) const
{
    const GFF4StructView view = GetLine(line);
    if (view.IsEmpty())
        return 0;
    const uint32_t type = view.GetStructDef().GetStructType();
    // An unknown structure type gives 0, the same answer as a missing line, so callers cannot tell
    // the two apart.
    return type == NpcLineType || type == ReplyType ? type : 0;
}

uint32_t ConversationFile::GetStartCount() const
{
    return StoryGff::ListCount(m_root, StartListLabel);
}

int32_t ConversationFile::GetStartAt(uint32_t i) const
{
    return IntElement(m_root, StartListLabel, i);
}

uint32_t ConversationFile::GetChildCount(int32_t line) const
{
    return StoryGff::ListCount(GetLine(line), ChildListLabel);
}

int32_t ConversationFile::GetChildAt(int32_t line, uint32_t i) const
{
    // A number below GetChildCount can still give -1, because IntElement also checks the element
    // type.
    return IntElement(GetLine(line), ChildListLabel, i);
}

uint32_t ConversationFile::GetSwitchCount(int32_t line) const
{
    return StoryGff::ListCount(GetLine(line), SwitchListLabel);
}

bool ConversationFile::GetSwitchAt(int32_t line, uint32_t i, YDBase::YDString& tag, int32_t& mode) const
{
    const GFF4StructView element = StoryGff::ListElement(GetLine(line), SwitchListLabel, i);
    // On false, `tag` and `mode` keep whatever the caller had in them.
    if (element.IsEmpty())
        return false;
    tag = element.GetStringByLabel(SwitchTagLabel, {});
    mode = element.GetInt32ByLabel(SwitchModeLabel, 0);
    return true;
}

TlkString ConversationFile::GetText(int32_t line) const
{
    const GFF4StructView view = GetLine(line);
    if (view.IsEmpty())
        return TlkString();
    return view.GetTalkString(view.GetStructDef().FindField(TextLabel), TlkString());
}

YDBase::YDString ConversationFile::GetString(int32_t line, uint32_t label) const
{
    const GFF4StructView view = GetLine(line);
    return view.IsEmpty() ? YDBase::YDString() : view.GetStringByLabel(label, {});
}

int32_t ConversationFile::GetInt(int32_t line, uint32_t label, int32_t fallback) const
{
    const GFF4StructView view = GetLine(line);
    return view.IsEmpty() ? fallback : view.GetInt32ByLabel(label, fallback);
}

bool ConversationFile::GetFlag(int32_t line, uint32_t label) const
{
    const GFF4StructView view = GetLine(line);
    return !view.IsEmpty() && view.GetUInt8ByLabel(label, 0) != 0;
}

uint32_t ConversationFile::GetCutsceneReference(int32_t line, GFF4StructView& target) const
{
    // `target` is overwritten even when the result is 0, and may then hold a structure of another
    // type, so callers must go by the returned type.
    target = StructField(GetLine(line), CutsceneLabel);
    if (target.IsEmpty())
        return 0;
    const uint32_t type = target.GetStructDef().GetStructType();
    return type == InlineCutsceneType || type == CutsceneFileType ? type : 0;
}

ConversationFile::Action ConversationFile::ReadAction(const GFF4StructView& view)
{
    Action action;
    if (view.IsEmpty())
        return action;
    action.plot = view.GetStringByLabel(PlotLabel, {});
    action.flag = view.GetInt32ByLabel(FlagLabel, 0);
    // Unlike the other fields, an absent value counts as 1, so the action's value is true unless
    // the file stores 0.
    action.value = view.GetUInt8ByLabel(ValueLabel, 1) != 0;
    action.script = view.GetStringByLabel(ScriptLabel, {});
    action.parameter = view.GetInt32ByLabel(ParameterLabel, 0);
    return action;
}

GFF4StructView ConversationFile::StructField(const GFF4StructView& owner, uint32_t label)
{
    if (owner.IsEmpty())
        return {};
    const GFF4FieldRef entry = owner.GetStructDef().FindField(label);
    if (!entry)
        return {};
    const uint32_t type = entry->typeAndFlags;
    // Lists are turned away before the struct tests, so a list of structures is not taken for a
    // single one.
    if (GFF4::IsList(type))
        return {};
    // An embedded structure lies inside its owner and needs no offset; the rest of the method
    // handles references.
    if (GFF4::IsEmbeddedStruct(type))
        return owner.GetFieldView(entry);
    if (!GFF4::IsReference(type))
        return {};
    // A generic reference stores the target's type beside the offset; a struct reference names it
    // in the field entry.
    const uint32_t target = owner.GetFieldType(entry);
    // A generic reference may point at something other than a structure, which could not be viewed
    // as one.
    if (!GFF4::IsStruct(target))
        return {};
    GFF4UnresolvedReference reference;
    reference.buffer = owner.GetBuffer();
    reference.length = owner.GetLength();
    reference.offset = owner.ReadFieldWord(entry);
    reference.typeAndFlags = target;
    return GFF4StructView::ResolveOffset(reference);
}

int32_t ConversationFile::IntElement(const GFF4StructView& owner, uint32_t label, uint32_t i)
{
    if (owner.IsEmpty())
        return -1;
    const GFF4ListView list = owner.GetListByLabel(label);
    if (list.IsEmpty() || i >= list.GetCount())
        return -1;
    const uint32_t type = list.GetElementType();
    if (!GFF4::IsPlain(type) || (GFF4::TypeIdOf(type) != GFF4::UInt32 && GFF4::TypeIdOf(type) != GFF4::Int32))
        return -1;
    // Signed and unsigned elements share this read: 7 stays 7, while 0xFFFFFFFF, whether stored or
    // the fallback, becomes -1.
    return static_cast<int32_t>(list.GetValueView(i).ReadValue<uint32_t>(0, 0xFFFFFFFFu));
}
