/*
 * Copies, compares, saves and loads script events, leaving the typed parameters to the base class
 * at each step and handling the event's own fields here. The resource and pointer lists stay null
 * until something needs storing, and the readers accept that state. The V4.0 form carries the
 * script name and resource names, the V3.2 form leaves them out, and neither stores the pointers.
 */
#include "script/data/CScriptEvent.h"

#include "base/log/Log.h"
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "script/data/Gff4Values.h"

namespace
{
constexpr uint32_t EventStructType = YDBase::FourCC("SCE1");
// Declaring, saving and loading all find the V4.0 fields by these numbers, so changing one would
// leave that field of existing saves unread.
constexpr uint32_t EventTypeLabel = 16670;
constexpr uint32_t CreatorLabel = 16671;
constexpr uint32_t TargetLabel = 16672;
constexpr uint32_t ParametersLabel = 16673;
constexpr uint32_t ScriptNameLabel = 16674;
constexpr uint32_t ResourcesLabel = 16675;

// A unique_ptr cannot be copied, so the list behind it is duplicated; an absent list stays absent
// rather than becoming an empty one.
template <class T>
std::unique_ptr<YDBase::YDDynArray<T>> CopyOf(const std::unique_ptr<YDBase::YDDynArray<T>>& list)
{
    return list ? std::make_unique<YDBase::YDDynArray<T>>(*list) : nullptr;
}
}

CScriptEvent::CScriptEvent(const CDataArrays& parameters) : CDataArrays(parameters)
{
}

// The pointer list is copied as addresses, so both events then refer to the same engine objects.
CScriptEvent::CScriptEvent(const CScriptEvent& other)
    : CDataArrays(other),
      m_eventType(other.m_eventType),
      m_creator(other.m_creator),
      m_target(other.m_target),
      m_resources(CopyOf(other.m_resources)),
      m_pointers(CopyOf(other.m_pointers))
{
}

CScriptEvent& CScriptEvent::operator=(const CScriptEvent& other)
{
    // Self-assignment must change nothing: without this test the event would lose its own script
    // name below.
    if (this != &other)
    {
        CDataArrays::operator=(other);
        m_eventType = other.m_eventType;
        m_creator = other.m_creator;
        m_target = other.m_target;
        // A name may remain from this event's earlier use; clearing it gives the same result as
        // the copy constructor.
        m_scriptName = YDBase::YDString();
        m_resources = CopyOf(other.m_resources);
        m_pointers = CopyOf(other.m_pointers);
    }
    return *this;
}

CScriptEvent::~CScriptEvent() = default;

bool CScriptEvent::Equals(const CScriptEvent& other) const
{
    // The single fields are compared first, so the parameter lists are not walked when one of them
    // differs.
    return m_eventType == other.m_eventType && m_creator == other.m_creator && m_target == other.m_target &&
           CDataArrays::Equals(other);
}

const YDBase::YDString& CScriptEvent::GetResource(uint32_t index) const
{
    // Covers an absent list as well as an index past the end, so a read never creates or grows the
    // list.
    if (!m_resources || index >= static_cast<uint32_t>(m_resources->Size()))
        return SharedEmptyString();
    // The reference points into the list, so a later SetResource or load may invalidate it.
    return (*m_resources)[index];
}

void CScriptEvent::SetResource(uint32_t index, const YDBase::YDString& name)
{
    // Tested before the list is made, so a refused index leaves an event without names as it was.
    if (!IndexAllowed(index))
        return;
    if (!m_resources)
        m_resources = std::make_unique<YDBase::YDDynArray<YDBase::YDString>>();
    // The caller may pass a reference into this same list, such as GetResource returns; resizing
    // could move that string, so it is copied first.
    const YDBase::YDString copy(name);
    // Writing index 3 into a list of 1 resizes it to 4, leaving indexes 1 and 2 empty.
    if (index >= static_cast<uint32_t>(m_resources->Size()))
        m_resources->Resize(static_cast<int32_t>(index) + 1);
    (*m_resources)[index] = copy;
}

void* CScriptEvent::GetPointer(uint32_t index) const
{
    if (!m_pointers || index >= static_cast<uint32_t>(m_pointers->Size()))
        return nullptr;
    return (*m_pointers)[index];
}

void CScriptEvent::SetPointer(uint32_t index, void* pointer)
{
    if (!IndexAllowed(index))
        return;
    if (!m_pointers)
        m_pointers = std::make_unique<YDBase::YDDynArray<void*>>();
    // The pointer arrives by value, so no copy is needed before the resize, unlike in SetResource.
    if (index >= static_cast<uint32_t>(m_pointers->Size()))
        m_pointers->Resize(static_cast<int32_t>(index) + 1);
    (*m_pointers)[index] = pointer;
}

int32_t CScriptEvent::DeclareGffStruct(GFF4Document& document)
{
    // The parameter struct is declared first because its index becomes part of the type of the
    // field that holds it.
    const int32_t parameters = CDataArrays::DeclareGffStruct(document);
    // A negative index must not reach that type: -1 as unsigned has every bit set and would swamp
    // the flag.
    if (parameters < 0)
        return -1;
    GFF4StructDefinition definition(EventStructType);
    definition.AddField(EventTypeLabel, GFF4::Int32);
    definition.AddField(CreatorLabel, GFF4::UInt32);
    definition.AddField(TargetLabel, GFF4::UInt32);
    definition.AddField(ScriptNameLabel, GFF4::String);
    definition.AddField(ResourcesLabel, GFF4::ListFlag | GFF4::String);
    definition.AddField(ParametersLabel, GFF4::StructFlag | static_cast<uint32_t>(parameters));
    return document.AddStructDefinition(definition);
}

void CScriptEvent::SaveToGff(const GFF4Struct& target) const
{
    if (target.IsEmpty())
        return;
    // Struct handles are values; the setters change the document, not the handle.
    GFF4Struct s = target;
    s.SetInt32Field(EventTypeLabel, m_eventType);
    s.SetUInt32Field(CreatorLabel, m_creator);
    s.SetUInt32Field(TargetLabel, m_target);
    s.SetStringField(ScriptNameLabel, m_scriptName);
    const GFF4List resources = ScriptDataGff4::ValueList(s, ResourcesLabel, GFF4::String);
    if (!resources.IsEmpty() && m_resources)
    {
        const uint32_t count = static_cast<uint32_t>(m_resources->Size());
        // The list needs its full size before names are set by index. A refusal is logged and the
        // parameters are still saved.
        if (ScriptDataGff4::ResizeValues(resources, count))
        {
            for (uint32_t i = 0; i < count; ++i)
                ScriptDataGff4::SetStringAt(resources, i, (*m_resources)[i]);
        }
        else
            QM_LOG(Script, u"Script event: the resource names were not saved");
    }
    CDataArrays::SaveToGffV4(s.GetStruct(ParametersLabel));
}

void CScriptEvent::LoadFromGff(const GFF4Struct& source)
{
    if (source.IsEmpty())
        return;
    // Each member's present value is handed in as the fallback. The number travels as unsigned and
    // the cast restores its sign, so 0xFFFFFFFF comes back as -1.
    m_eventType = static_cast<int32_t>(source.GetDWordField(EventTypeLabel, static_cast<uint32_t>(m_eventType)));
    m_creator = source.GetDWordField(CreatorLabel, m_creator);
    m_target = source.GetDWordField(TargetLabel, m_target);
    m_scriptName = source.ReadStringField(ScriptNameLabel, m_scriptName);
    const GFF4List resources = ScriptDataGff4::ValueList(source, ResourcesLabel, GFF4::String);
    const uint32_t count = ScriptDataGff4::ValueCount(resources);
    if (count != 0)
    {
        // Names from the file replace the old list instead of joining it.
        m_resources = std::make_unique<YDBase::YDDynArray<YDBase::YDString>>();
        m_resources->Reserve(static_cast<int32_t>(count));
        for (uint32_t i = 0; i < count; ++i)
            m_resources->Add(ScriptDataGff4::StringAt(resources, i));
    }
    CDataArrays::LoadFromGffV4(source.GetStruct(ParametersLabel));
}

bool CScriptEvent::SaveToGffV32(CResGFF& gff, CResStruct target) const
{
    // The chain stops at the first refused write, and fields written before it stay in the struct.
    const bool written = gff.WriteFieldINT(target, m_eventType, "EventType") &&
                         gff.WriteFieldDWORD(target, m_creator, "Creator") &&
                         gff.WriteFieldDWORD(target, m_target, "Target");
    if (!written)
    {
        QM_LOG(Script, u"Script event: the event fields could not be written");
        return false;
    }
    return CDataArrays::SaveToGffV32(gff, target);
}

void CScriptEvent::LoadFromGffV32(const CResGFF& gff, CResStruct source)
{
    bool found = false;
    // Missing fields take an event's initial values here, whereas the V4.0 load passes the present
    // ones as fallbacks.
    m_eventType = gff.ReadFieldINT(source, "EventType", found, 0);
    m_creator = gff.ReadFieldDWORD(source, "Creator", found, InvalidObjectId);
    m_target = gff.ReadFieldDWORD(source, "Target", found, InvalidObjectId);
    // Parameters are appended to the lists already held, so a fresh event is needed to get exactly
    // the stored ones.
    CDataArrays::LoadFromGffV32(gff, source);
}
