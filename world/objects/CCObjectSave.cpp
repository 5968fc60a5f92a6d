// A placed object's two data forms: the labelled instance and template structs (GFF V3.2) and the
// save-game struct (GFF V4.0). A save struct holds only the fields that its definition declares;
// every class builds its definition from the per-field declarations here and writes and reads
// only what it declared.
#include "world/objects/CCObject.h"

#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/objects/IAnimatedModel.h"

#include <cmath>

namespace
{
constexpr float RadiansToDegrees = 57.29577951308232f;

// The declared type of a field, or -1 when the struct does not declare it.
int64_t DeclaredType(const GFF4Struct& data, uint32_t label)
{
    // The type word is widened to 64 bits so that -1 stays distinct from every 32-bit combination
    // of type and flags.
    const GFF4FieldEntry* entry = data.FindField(label);
    return entry ? int64_t(entry->typeAndFlags) : -1;
}

// A quaternion field: the caller's default when it is missing, the identity when the field holds
// fewer than four floats.
Math::Quaternion ReadQuaternion(const GFF4Struct& data, uint32_t label, const Math::Quaternion& fallback)
{
    const int64_t type = DeclaredType(data, label);
    if (type < 0)
        return fallback;
    if (type != GFF4::Quaternion && type != GFF4::Vector4 && type != GFF4::Color)
        return Math::Quaternion();
    return Math::Quaternion(data.GetVector4Field(label, fallback));
}

void WriteQuaternion(GFF4Struct& data, uint32_t label, const Math::Quaternion& value)
{
    // Writing is stricter than reading: ReadQuaternion also accepts the other four-float types,
    // but only a field declared as a quaternion is written.
    if (DeclaredType(data, label) == GFF4::Quaternion)
        data.SetQuaternionField(label, value);
}

// The orientation that a facing direction stands for: its heading about z and its elevation,
// without roll.
Math::Quaternion OrientationOfFacing(const Math::Vector4f& facing)
{
    // Heading 0 looks along +y and grows towards -x: (0, 1, 0) gives 0 degrees and (-1, 0, 0)
    // gives 90. Elevation is measured against the horizontal length, so (0, 1, 1) gives 45.
    const float heading = std::atan2(-facing.x, facing.y) * RadiansToDegrees;
    const float elevation = std::atan2(facing.z, std::sqrt(facing.x * facing.x + facing.y * facing.y)) * RadiansToDegrees;
    return Math::QuaternionFromEulerDegrees(heading, elevation, 0.0f);
}
}

// --- declarations -------------------------------------------------------------------------------

void CCObject::DeclareBaseFields(GFF4StructDefinition& definition)
{
    CGameObject::DeclareGffFields(definition);
    definition.AddField(TagField, GFF4::String);
    definition.AddField(PositionField, GFF4::Vector3);
}

void CCObject::DeclareTemplateField(GFF4StructDefinition& definition)
{
    definition.AddField(TemplateField, GFF4::String);
}

void CCObject::DeclareOrientationField(GFF4StructDefinition& definition)
{
    definition.AddField(OrientationField, GFF4::Quaternion);
}

void CCObject::DeclareActiveField(GFF4StructDefinition& definition)
{
    definition.AddField(ActiveField, GFF4::UInt8);
}

void CCObject::DeclareInteractRadiusField(GFF4StructDefinition& definition)
{
    definition.AddField(InteractRadiusField, GFF4::Float);
}

void CCObject::DeclareImmortalField(GFF4StructDefinition& definition)
{
    definition.AddField(ImmortalField, GFF4::UInt8);
}

void CCObject::DeclarePlotField(GFF4StructDefinition& definition)
{
    definition.AddField(PlotField, GFF4::UInt8);
}

void CCObject::DeclareField16455(GFF4StructDefinition& definition)
{
    definition.AddField(DerivedFlagField, GFF4::UInt8);
}

void CCObject::DeclareEventScriptField(GFF4StructDefinition& definition)
{
    definition.AddField(EventScriptField, GFF4::String);
}

void CCObject::DeclareCommandFields(GFF4StructDefinition& definition, GFF4Document& document)
{
    // Both structs must exist in the document before a field can refer to them by index. If either
    // cannot be declared, neither field is added, so a definition has the command list and the
    // action state together or not at all.
    const int32_t state = CommandActionState::DeclareGffStruct(document);
    const int32_t node = CommandNode::DeclareGffStruct(document);
    if (state < 0 || node < 0)
        return;
    // The struct's index shares the type word with the flags: for index 7 the list's type is
    // ListFlag | StructFlag | 7.
    definition.AddField(CommandListField, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(node));
    definition.AddField(ActionStateField, GFF4::StructFlag | static_cast<uint32_t>(state));
}

void CCObject::DeclareNameField(GFF4StructDefinition& definition)
{
    definition.AddField(NameField, GFF4::TalkString);
}

void CCObject::DeclareAnimationField(GFF4StructDefinition& definition)
{
    definition.AddField(AnimationField, GFF4::UInt32);
}

void CCObject::DeclareVarTableField(GFF4StructDefinition& definition, GFF4Document& document)
{
    ScriptVarTable::DeclareV4Structs(definition, document);
}

void CCObject::DeclareEffectsField(GFF4StructDefinition& definition, GFF4Document& document)
{
    SEffectsHolder::DeclareEffectListField(definition, document);
}

// --- instance and template structs (GFF V3.2) --------------------------------------------------

bool CCObject::LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag)
{
    // Each read overwrites found, so require has to follow its read directly. Only position,
    // orientation and name count towards the result; a missing one makes it false, but the load
    // still runs to the end.
    bool found = false;
    bool complete = true;
    auto require = [&](bool present) { complete = complete && present; };

    // A coordinate that is missing keeps the object's present value.
    Math::Vector3f position = m_position;
    position.x = gff.ReadFieldFLOAT(data, "XPosition", found, position.x);
    require(found);
    position.y = gff.ReadFieldFLOAT(data, "YPosition", found, position.y);
    require(found);
    position.z = gff.ReadFieldFLOAT(data, "ZPosition", found, position.z);
    require(found);
    SetPosition(position, false);

    // Missing parts default to 0, 0, 0, 1, which is the identity rotation.
    Math::Quaternion orientation;
    orientation.x = gff.ReadFieldFLOAT(data, "XOrientation", found, 0.0f);
    require(found);
    orientation.y = gff.ReadFieldFLOAT(data, "YOrientation", found, 0.0f);
    require(found);
    orientation.z = gff.ReadFieldFLOAT(data, "ZOrientation", found, 0.0f);
    require(found);
    orientation.w = gff.ReadFieldFLOAT(data, "WOrientation", found, 1.0f);
    require(found);
    // The whole quaternion is kept in m_orientation, while SetOrientation receives only its y
    // axis, the direction faced.
    m_orientation = orientation;
    SetOrientation(orientation.GetYAxis());

    SetName(gff.ReadFieldLocString(data, "LocName", found, GetName()));
    require(found);

    // Instances may carry any tag here, "player" included; the save path is where it is refused.
    const YDBase::YDString tag = gff.ReadFieldString(data, "Tag", found, m_tag);
    // An empty tag does not wipe out the one the object has.
    if (!tag.IsEmpty())
        m_tagAttribute.SetValue(tag);

    // The default of 0 is never used: without the field the object keeps its active state.
    const int32_t active = gff.ReadFieldINT(data, "Active", found, 0);
    if (found)
        m_active = active != 0;
    const ResRef templateName = gff.ReadFieldResRef(data, "TemplateResRef", found);
    if (found)
        m_templateName = templateName.ToString();
    const ResRef eventScript = gff.ReadFieldResRef(data, "EventScript", found);
    // The script named here is the baseline, so the changed flag is cleared and SaveToGff leaves
    // the script out until something replaces it.
    if (found && eventScript.IsSet())
    {
        m_eventScript = eventScript.ToString();
        m_eventScriptChanged = false;
    }
    // The present value serves as the default, so a struct that names only some of these fields
    // changes just those.
    m_destroyable = gff.ReadFieldBYTE(data, "IsDestroyable", found, m_destroyable ? 1 : 0) != 0;
    m_plot = gff.ReadFieldBYTE(data, "Plot", found, m_plot ? 1 : 0) != 0;
    m_immortal = gff.ReadFieldBYTE(data, "Immortal", found, static_cast<uint8_t>(m_immortal));

    CResStruct events;
    if (gff.GetStruct(&events, data, "EventScripts"))
    {
        CResList list;
        if (gff.GetList(&list, events, "EnabledEvents"))
        {
            const uint32_t count = gff.GetListCount(list);
            for (uint32_t i = 0; i < count; ++i)
            {
                CResStruct element;
                if (gff.GetListElement(&element, list, i))
                    m_switchedOffEvents.insert(gff.ReadFieldINT(element, "EventId", found, 0));
            }
        }
        if (gff.GetList(&list, events, "EventListeners"))
        {
            const uint32_t count = gff.GetListCount(list);
            for (uint32_t i = 0; i < count; ++i)
            {
                CResStruct element;
                if (!gff.GetListElement(&element, list, i))
                    continue;
                auto listeners = std::make_unique<ScriptEventList>();
                listeners->Load(gff, element);
                // Listeners are added in list order behind those the object already has.
                m_eventListeners.push_back(std::move(listeners));
            }
        }
    }

    m_lastHostileActor = gff.ReadFieldDWORD(data, "LastHostileActor", found, m_lastHostileActor);
    m_groupOverridden = gff.ReadFieldBYTE(data, "GroupOverridden", found, static_cast<uint8_t>(m_groupOverridden));
    m_groupForcedHostile = gff.ReadFieldBYTE(data, "GroupForceHsti", found, static_cast<uint8_t>(m_groupForcedHostile));
    m_groupId = static_cast<int32_t>(gff.ReadFieldDWORD(data, "GroupId", found, static_cast<uint32_t>(m_groupId)));
    m_teamId = gff.ReadFieldINT(data, "TeamId", found, m_teamId);
    // The team from this struct is remembered as the starting one. LoadFromSaveGff later changes
    // m_teamId alone, so the two can differ after a restore.
    m_initialTeamId = m_teamId;
    const int32_t aiLevel = gff.ReadFieldINT(data, "AILevel", found, m_aiLevel);
    // The level is marked as set only if the struct names it, so a default is not taken for a
    // deliberate choice.
    if (found)
    {
        SetAILevel(aiLevel);
        m_aiLevelSet = 1;
    }
    m_interactRadius = gff.ReadFieldFLOAT(data, "InteractRadius", found, m_interactRadius);

    // The variables a template or instance sets are marked unless the caller's flag says the
    // values are saved ones already.
    m_variables.LoadFromTemplate(gff, data, true, flag == 0);

    ResRef conversation = gff.ReadFieldResRef(data, "Conversation", found, m_conversation);
    m_conversation.ToLower(conversation);
    return complete;
}

// --- save struct (GFF V4.0) -------------------------------------------------------------------------

void CCObject::SaveToGff(GFF4Struct& data)
{
    // The base class writes its part first. The HasField tests leave out work for fields that this
    // object's class did not declare.
    CGameObject::SaveToGff(data);
    data.SetVector3Field(PositionField, m_position);
    // The model's own orientation is preferred, since it can hold a full rotation. Without a model
    // it is rebuilt from the facing, which carries no roll.
    if (data.HasField(OrientationField))
        WriteQuaternion(data, OrientationField, m_model ? m_model->GetOrientation() : OrientationOfFacing(m_facing));
    // The base animation is saved and not the current one, so a one-shot that is playing at the
    // time is not resumed by the load.
    if (data.HasField(AnimationField) && m_model)
        data.SetUInt32Field(AnimationField, m_model->GetBaseAnimation());
    if (data.HasField(EffectListField))
        SaveEffectsToGff(data);
    data.SetByteField(ActiveField, IsEffectsActive() ? 1 : 0);
    data.SetByteField(ImmortalField, static_cast<uint8_t>(m_immortal));
    data.SetByteField(PlotField, m_plot ? 1 : 0);
    data.SetStringField(TemplateField, m_templateName);
    if (ScriptVarTable::HasSavedTable(data))
        m_variables.WriteV4(data);
    // A script that still matches the template's is left out, and the load then keeps the one the
    // object has.
    if (m_eventScriptChanged && data.HasField(EventScriptField))
        data.SetStringField(EventScriptField, m_eventScript);
    // A field declared as plain text takes only the text, and only if there is some. Any other
    // declared type takes the whole talk string, and an undeclared field gives -1 and is skipped.
    if (const int64_t nameType = DeclaredType(data, NameField); nameType >= 0)
    {
        if (nameType == GFF4::String)
        {
            if (GetName().HasText())
                data.SetStringField(NameField, GetName().GetText());
        }
        else
            data.SetTalkStringField(NameField, GetName());
    }
    // A tag equal to the template name is stored as an empty string, which LoadFromSaveGff turns
    // back into the template name. Template and tag both "chest01" write "", while a tag "chest02"
    // is written in full. The two sides have to change together.
    data.SetStringField(TagField, m_tag == m_templateName ? YDBase::YDString() : m_tag);

    GFF4List commands = data.GetList(CommandListField);
    GFF4Struct state = data.GetStruct(ActionStateField);
    // Commands and action state belong to a running game. When the struct is written for another
    // purpose, the list is cut to no entries and the state is written in its empty form, so no
    // half-done command travels with the object.
    if (IsWritingSaveGame())
    {
        if (!commands.IsEmpty())
            m_commands.SaveToGff(commands);
        if (!state.IsEmpty())
            m_actionState.SaveToGff(state);
    }
    else
    {
        if (!commands.IsEmpty())
            commands.Resize(0);
        if (!state.IsEmpty())
            CommandActionState::SaveEmpty(state);
    }
}

bool CCObject::LoadTransformFromGff(const GFF4Struct& data, uint32_t)
{
    // A missing field falls back on the present value, so a struct without a position or
    // orientation leaves that part as it was.
    SetPosition(data.GetVector3Field(PositionField, m_position), false);
    m_orientation = ReadQuaternion(data, OrientationField, m_orientation);
    SetOrientation(m_orientation.GetYAxis());
    return true;
}

int32_t CCObject::LoadFromSaveGff(const GFF4Struct& data)
{
    // An empty struct changes nothing and gives 0; any other gives 1, however few fields it holds.
    if (data.IsEmpty())
        return 0;
    SetPosition(data.GetVector3Field(PositionField, m_position), false);
    if (data.HasField(OrientationField))
    {
        m_orientation = ReadQuaternion(data, OrientationField, m_orientation);
        SetOrientation(m_orientation.GetYAxis());
    }
    // The model must exist before this runs, or the saved animation is passed over.
    if (data.HasField(AnimationField) && m_model)
    {
        const uint32_t animation = data.GetUInt32Field(AnimationField, 0);
        // The saved id goes straight to the model, without the looping test in
        // CCObject::SetBaseAnimation, and is then started so that the object is seen in its base
        // at once.
        m_model->SetBaseAnimation(animation);
        m_model->StartAnimation(animation, 1.0f, 2.5f, 0.0f, YDBase::YDString(), YDBase::YDString(), true);
    }
    if (data.HasField(EffectListField))
        LoadEffectsFromGff(data);
    m_active = data.GetByteField(ActiveField, m_active ? 1 : 0) != 0;
    // Any nonzero byte becomes 1 here, whereas LoadFromGffStruct keeps the byte as it reads it.
    m_immortal = data.GetByteField(ImmortalField, static_cast<uint8_t>(m_immortal)) != 0 ? 1u : 0u;
    m_plot = data.GetByteField(PlotField, m_plot ? 1 : 0) != 0;
    if (ScriptVarTable::HasSavedTable(data))
        m_variables.LoadV4(data, true, true);
    if (data.HasField(EventScriptField))
    {
        const YDBase::YDString script = data.ReadStringField(EventScriptField, YDBase::YDString());
        // The comparison is with the script the object already has, so its template should be
        // loaded first. A different script is marked as changed, which makes the next SaveToGff
        // write it again.
        if (!script.IsEmpty() && script != m_eventScript)
        {
            m_eventScript = script;
            m_eventScriptChanged = true;
        }
    }
    if (const int64_t nameType = DeclaredType(data, NameField); nameType >= 0)
    {
        if (nameType == GFF4::String)
        {
            const YDBase::YDString text = data.ReadStringField(NameField, YDBase::YDString());
            // An empty text leaves the present name in place.
            if (!text.IsEmpty())
                SetNameText(text);
        }
        else
            SetName(data.GetTalkStringField(NameField, TlkString()));
    }
    // The template name has to be read before the tag, which falls back on it below. Without the
    // field it becomes empty and does not keep its old value.
    m_templateName = data.HasField(TemplateField) ? data.ReadStringField(TemplateField, YDBase::YDString())
                                                  : YDBase::YDString();
    YDBase::YDString tag = data.ReadStringField(TagField, YDBase::YDString());
    if (tag.IsEmpty())
        tag = m_templateName;
    // SetTag is called only for a real change, so restoring the same tag does not repeat its work.
    if (tag != m_tag)
        SetTag(tag);
    m_teamId = data.GetInt32Field(TeamField, m_teamId);
    if (data.HasField(InteractRadiusField))
        m_interactRadius = data.GetFloatField(InteractRadiusField, m_interactRadius);

    // This is the counterpart of the IsWritingSaveGame branch in SaveToGff. In a load that does
    // not restore a game, the object's queue and action state stay as they are.
    if (IsRestoringSaveGame())
    {
        m_commands.LoadFromGff(data.GetList(CommandListField));
        const GFF4Struct state = data.GetStruct(ActionStateField);
        if (!state.IsEmpty())
            m_actionState.LoadFromGff(state);
    }
    return 1;
}
