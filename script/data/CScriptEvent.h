#pragma once
// CScriptEvent: an event as scripts see it. Its type number, the object that created it and the
// object it is for, with typed parameters in the CDataArrays lists it derives from. Events are the
// payload of timed events, the value of event variables, the engine structure of kind 0 on the
// script stack, and what event handlers hand to their scripts.
//
// Beside the parameters an event may carry resource names and, for an event handled at once,
// pointers to engine objects that it does not own (the effect of events 33 and 34). A copy takes
// both lists but not the script name: the name belongs to one delayed delivery only.
//
// Save games store an event as the GFF V4.0 struct "SCE1" holding a "DTA1"; variable tables and
// templates use a GFF V3.2 form of three fields and "DataArray".

#include "script/data/CDataArrays.h"

#include "base/containers/YDDynArray.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <memory>

class CScriptEvent : public CDataArrays
{
public:
    // Written out for the reason CDataArrays' is: every member has its initialiser.
    CScriptEvent() {}
    // The parameters of a record, with an event's initial fields.
    explicit CScriptEvent(const CDataArrays& parameters);
    // Everything but the script name, which stays empty.
    CScriptEvent(const CScriptEvent& other);
    CScriptEvent& operator=(const CScriptEvent& other);
    ~CScriptEvent() override;

    using CDataArrays::Equals;
    // Type, creator, target and parameters; the script name and the two lists do not count.
    bool Equals(const CScriptEvent& other) const;

    int32_t GetEventType() const { return m_eventType; }
    void SetEventType(int32_t type) { m_eventType = type; }
    ObjectId GetCreator() const { return m_creator; }
    void SetCreator(ObjectId creator) { m_creator = creator; }
    ObjectId GetTarget() const { return m_target; }
    void SetTarget(ObjectId target) { m_target = target; }
    const YDBase::YDString& GetScriptName() const { return m_scriptName; }
    void SetScriptName(const YDBase::YDString& name) { m_scriptName = name; }

    // The name at the index, or a shared empty string.
    const YDBase::YDString& GetResource(uint32_t index) const;
    // Grows the list to index + 1 (new names empty) and stores the name.
    void SetResource(uint32_t index, const YDBase::YDString& name);
    // Null while the event carries no resource names.
    const YDBase::YDDynArray<YDBase::YDString>* GetResourceList() const { return m_resources.get(); }

    // The pointer at the index, or null.
    void* GetPointer(uint32_t index) const;
    void SetPointer(uint32_t index, void* pointer);
    const YDBase::YDDynArray<void*>* GetPointerList() const { return m_pointers.get(); }

    // Declares "DTA1" and then "SCE1" in the document's pending schema; the index of "SCE1", or -1
    // when refused.
    static int32_t DeclareGffStruct(GFF4Document& document);
    void SaveToGff(const GFF4Struct& target) const;
    void LoadFromGff(const GFF4Struct& source);
    // The V3.2 form, written into and read from the given struct.
    bool SaveToGffV32(CResGFF& gff, CResStruct target) const;
    void LoadFromGffV32(const CResGFF& gff, CResStruct source);

private:
    int32_t m_eventType = 0;
    ObjectId m_creator = InvalidObjectId;
    ObjectId m_target = InvalidObjectId;
    YDBase::YDString m_scriptName;
    std::unique_ptr<YDBase::YDDynArray<YDBase::YDString>> m_resources;
    std::unique_ptr<YDBase::YDDynArray<void*>> m_pointers;
};
