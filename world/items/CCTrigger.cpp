// The trigger's geometry (the crossing rule, the nearest outline point, the box), its area
// membership, its enter and exit, and its template, area data and save struct "TRGR".
#include "world/items/CCTrigger.h"

#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/resref/ResRef.h"
#include "script/data/CScriptEvent.h"
#include "script/data/Gff4Values.h"
#include "world/areas/CCArea.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCSoundObject.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/CreatureServices.h"

#include <cmath>
#include <cstring>

namespace
{
// Geometry list elements of another struct type are skipped when the outline is read.
constexpr uint32_t TriggerGeometryStructType = 3;
constexpr int32_t TriggerAIEvent = 10;

// Drops the fourth component, which stays 0 in each stored vertex, so the edge arithmetic can work
// in 3D.
Math::Vector3f TriggerPoint(const Math::Vector4f& v)
{
    return Math::Vector3f(v.x, v.y, v.z);
}
}

// A Lookup result other than 0 means failure. The last step is the virtual AsTrigger, so the cast
// needs no type check here.
CCTrigger* CCTrigger::Find(ObjectId id)
{
    CGameObject* object = nullptr;
    if (id == InvalidObjectId || ObjectRegistry::Lookup(id, object) != 0 || !object)
        return nullptr;
    return object->AsTrigger();
}

CCTrigger::CCTrigger(ObjectId requestedId) : CCObject(GameObjectType::Trigger, requestedId)
{
}

CCTrigger::~CCTrigger()
{
    RemoveTagFromModule();
    // The qualified call is deliberate: inside a destructor virtual calls no longer reach derived
    // classes, whose parts are already gone. A kind with its own RemoveFromArea has to do that
    // work in its own destructor.
    if (GetAreaId() != InvalidObjectId)
        CCTrigger::RemoveFromArea();
    WorldObjectServices::Get().RemoveFromAILevels(*this);
}

// --- geometry ----------------------------------------------------------------------------------

void CCTrigger::SetRelativeVertices(const std::vector<Math::Vector3f>& points)
{
    // The position must be set before this call, because the points become world coordinates here.
    // At (10, 20, 0) the point (1, 2, 0) is stored as (11, 22, 0).
    const Math::Vector3f& at = GetPositionValue();
    m_vertices.clear();
    m_indices.clear();
    for (size_t i = 0; i < points.size(); ++i)
    {
        m_vertices.emplace_back(at.x + points[i].x, at.y + points[i].y, at.z + points[i].z, 0.0f);
        m_indices.push_back(static_cast<int32_t>(i));
    }
    // Equal minimum and maximum on both axes mark the box as not worked out, so GetBounds builds
    // it again. Code that changes m_vertices must reset the box and the nearest-point cache
    // together.
    m_minX = m_maxX = m_minY = m_maxY = 0.0f;
    m_nearestCached = false;
}

// Counts the edges that lie above the point in y and takes the parity. For the square (0,0),
// (4,0), (4,4), (0,4) and the point (2,2), the bottom edge is below, the two sides are vertical
// and add nothing, and the top edge gives yl = 4, so the count is 1 and the point is inside.
bool CCTrigger::IsPointInside(float px, float py) const
{
    const size_t count = m_indices.size();
    if (count == 0)
        return false;
    int32_t crossings = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const Math::Vector4f& s = m_vertices[static_cast<size_t>(m_indices[i])];
        // The modulo joins the last vertex back to the first, so the outline is closed without
        // repeating a vertex.
        const Math::Vector4f& r = m_vertices[static_cast<size_t>(m_indices[(i + 1) % count])];
        // A vertical edge has no slope; without this test the division below would be by zero.
        if (s.x != r.x)
        {
            const float slope = (r.y - s.y) / (r.x - s.x);
            // The height of the edge's line at px. The line runs on past both ends, so the range
            // tests below decide whether the edge itself is met.
            const float yl = s.y - slope * (s.x - px);
            if (py < yl)
            {
                // The range is tested along the edge's longer axis: y for a steep edge, x for a
                // flat one. A horizontal edge therefore takes the x test, and a steep edge has
                // different y values at its ends, so one of its two branches applies.
                if (std::fabs(r.x - s.x) < std::fabs(r.y - s.y))
                {
                    if (s.y < r.y)
                        crossings += (s.y <= yl && yl < r.y) ? 1 : 0;
                    else if (r.y < s.y)
                        crossings += (r.y < yl && yl <= s.y) ? 1 : 0;
                }
                else if (s.x < r.x)
                    crossings += (s.x <= px && px < r.x) ? 1 : 0;
                else
                    crossings += (r.x < px && px <= s.x) ? 1 : 0;
            }
        }
        if (px == r.x && (py < r.y || py <= s.y))
            ++crossings;
    }
    return (crossings & 1) != 0;
}

Math::Vector3f CCTrigger::GetNearestBoundaryPoint(const Math::Vector3f& point)
{
    // One answer is remembered, and it is used again when the same point is asked for exactly.
    // Moving or replacing the vertices must clear m_nearestCached, or the old outline would still
    // answer.
    if (m_nearestCached && point.x == m_nearestQuery.x && point.y == m_nearestQuery.y && point.z == m_nearestQuery.z)
        return m_nearestResult;
    float best = 10000.0f;
    Math::Vector3f result(0.0f, 0.0f, 0.0f);
    const size_t count = m_vertices.size();
    for (size_t i = 0; i < count; ++i)
    {
        const Math::Vector3f a = TriggerPoint(m_vertices[i]);
        const Math::Vector3f b = TriggerPoint(m_vertices[(i + 1) % count]);
        const Math::Vector3f e(b.x - a.x, b.y - a.y, b.z - a.z);
        const float ee = e.x * e.x + e.y * e.y + e.z * e.z;
        Math::Vector3f candidate = a;
        // A repeated vertex makes an edge of no length: its only point is the vertex.
        if (ee > 0.0f)
        {
            // Projects the point onto the edge as a fraction t of its length. From a = (0,0,0) to
            // b = (4,0,0), the point (1,3,0) gives t = 4 / 16 = 0.25, so the candidate is (1,0,0)
            // at distance 3. Above 1 the end b is nearest; below 0 the candidate stays a.
            const float t = ((point.x - a.x) * e.x + (point.y - a.y) * e.y + (point.z - a.z) * e.z) / ee;
            if (t > 1.0f)
                candidate = b;
            else if (t >= 0.0f)
                candidate = Math::Vector3f(a.x + t * e.x, a.y + t * e.y, a.z + t * e.z);
        }
        const float dx = candidate.x - point.x;
        const float dy = candidate.y - point.y;
        const float dz = candidate.z - point.z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The strict comparison keeps the earlier edge's point when two are equally near.
        if (distance < best)
        {
            best = distance;
            result = candidate;
        }
    }
    m_nearestQuery = point;
    m_nearestResult = result;
    m_nearestCached = true;
    return result;
}

void CCTrigger::GetBounds(float& minX, float& minY, float& maxX, float& maxY)
{
    // The box is built on demand after a load or a move has reset it. An outline whose vertices
    // all share one x and y looks the same as a reset box and is worked out on every call, with
    // the same result.
    if (m_minX == m_maxX && m_minY == m_maxY && !m_vertices.empty())
    {
        // Starting from the first vertex rather than the reset zeros keeps the world origin out of
        // the box.
        m_minX = m_maxX = m_vertices[0].x;
        m_minY = m_maxY = m_vertices[0].y;
        for (const Math::Vector4f& v : m_vertices)
        {
            m_minX = std::min(m_minX, v.x);
            m_maxX = std::max(m_maxX, v.x);
            m_minY = std::min(m_minY, v.y);
            m_maxY = std::max(m_maxY, v.y);
        }
    }
    minX = m_minX;
    minY = m_minY;
    maxX = m_maxX;
    maxY = m_maxY;
}

// --- area and events ---------------------------------------------------------------------------

void CCTrigger::AddToArea(IPlacementArea* area, const Math::Vector3f& position, bool rejoin)
{
    if (area)
    {
        // The event goes out on the first join alone. LoadFromSaveGff sets m_addedToArea for a
        // saved trigger, so a reload does not send it again. If the event is switched off, the
        // flag is still set below and the event is not made up for later.
        if (!m_addedToArea && !IsEventSwitchedOff(FirstJoinEventType))
        {
            auto* event = new CScriptEvent();
            event->SetEventType(FirstJoinEventType);
            // A result of 0 means the event was not taken, so it still belongs to this method and
            // is deleted here. Otherwise the pointer must not be touched again.
            if (CreatureServices::Get().AddEventDelayed(0, 0, GetId(), GetId(), TriggerAIEvent, event) == 0)
                delete event;
        }
        m_addedToArea = true;
    }
    // The outline is kept in world space from the position it was read at; a trigger a script
    // places elsewhere (a template read at the origin) carries its outline along.
    const Math::Vector3f from = GetPositionValue();
    if (position.x != from.x || position.y != from.y || position.z != from.z)
    {
        // The shift is the difference between the new and old positions, so it must be worked out
        // before the base call is given the new one. An outline read at the origin with a vertex
        // at (1, 2, 0) and placed at (10, 20, 0) moves that vertex to (11, 22, 0).
        for (Math::Vector4f& vertex : m_vertices)
        {
            vertex.x += position.x - from.x;
            vertex.y += position.y - from.y;
            vertex.z += position.z - from.z;
        }
        m_minX = m_maxX = m_minY = m_maxY = 0.0f;
        m_nearestCached = false;
    }
    CCObject::AddToArea(area, position, rejoin);
    // Reverb zones are not put in the area's trigger list here. That includes audio volumes, which
    // inherit AsAudioReverb from the reverb class.
    if (CCArea* target = GetAreaObject(); target && !AsAudioReverb())
        target->AddTrigger(GetId());
}

void CCTrigger::RemoveFromArea()
{
    // This comes before the base call because GetAreaObject still has to give the area being left.
    if (CCArea* area = GetAreaObject())
        area->RemoveTrigger(GetId());
    CCObject::RemoveFromArea();
}

void CCTrigger::SignalEventWithObject(bool flag, ObjectId creator, ObjectId target, int32_t value, bool immediate)
{
    // The base signal runs first, then the kind's hook. The hooks are called for any target, with
    // `player` true when it is the player's creature, so a kind that reacts to the player alone
    // must test the argument.
    CCObject::SignalEventWithObject(flag, creator, target, value, immediate);
    CGameObject* object = nullptr;
    // The checks run left to right: an invalid id is not looked up, and AsCreature is not called
    // on a failed or null result.
    const bool creature = target != InvalidObjectId && ObjectRegistry::Lookup(target, object) == 0 && object &&
                          object->AsCreature();
    const bool player = creature && WorldObjectServices::Get().GetPlayerCreatureId() == target;
    if (flag)
        OnEnter(player);
    else
        OnExit(player);
}

// --- template and area data --------------------------------------------------------------------

bool CCTrigger::LoadTemplate(const YDBase::YDString& name, bool saveFlag)
{
    ResRef resource;
    resource.SetFromString(name);
    CResGFF gff(TemplateResourceType, "UTT ", resource);
    CResStruct top;
    if (!gff.IsLoaded() || !gff.GetTopLevelStruct(&top))
        return false;
    // The call is virtual, so a kind reads its own labels from the template too. The flag is 1 for
    // a plain load and 9, which is 1 with bit 8 added, when a save follows. The result is not
    // used: once the top struct is found, the template counts as loaded.
    LoadFromGffStruct(gff, top, saveFlag ? 9u : 1u);
    // Saved under the template it came from, whatever the template's own field says.
    SetTemplateName(name);
    return true;
}

bool CCTrigger::LoadFromArea(const CResGFF* gff, const CResStruct* instance, const GFF4Struct* saved)
{
    bool loaded = false;
    if (saved && !saved->IsEmpty())
    {
        const YDBase::YDString templateName = saved->ReadStringField(TemplateField, YDBase::YDString());
        // The template goes first so that the saved values, read next, replace its values.
        if (!templateName.IsEmpty())
            loaded = LoadTemplate(templateName, true);
        // The save read stands on the left of || on purpose. With `loaded` on the left, a template
        // that loaded would short-circuit the expression and the saved state would not be read.
        loaded = (LoadFromSaveGff(*saved) != 0) || loaded;
    }
    else if (gff && instance && gff->IsLoaded())
    {
        bool found = false;
        const ResRef templateName = gff->ReadFieldResRef(*instance, "TemplateResRef", found);
        if (found)
            LoadTemplate(templateName.ToString(), false);
        // The instance is read over the template with flag 2, and its result alone decides what is
        // returned; a missing template does not make the load fail.
        loaded = LoadFromGffStruct(*gff, *instance, 2);
    }
    else
        return false;
    // The tag is entered after both passes, so the module learns the final one and not the
    // template's. The destructor takes it out again.
    EnterTagInModule();
    return loaded;
}

bool CCTrigger::LoadTriggerLabels(const CResGFF& gff, CResStruct data, uint32_t flag)
{
    if (!gff.IsLoaded())
        return false;
    // The base load must come before the geometry, because the points below are added to the
    // position held at that moment.
    const bool loaded = CCObject::LoadFromGffStruct(gff, data, flag);
    bool found = false;
    SetTag(gff.ReadFieldString(data, "Tag", found, YDBase::YDString()));
    m_creatorId = gff.ReadFieldDWORD(data, "CreatorId", found, m_creatorId);
    m_trapOneShot = gff.ReadFieldBYTE(data, "TrapOneShot", found, m_trapOneShot ? 1 : 0) != 0;
    const YDBase::YDString linkedTo = gff.ReadFieldString(data, "LinkedTo", found, YDBase::YDString());
    // This method can run twice, for the template and then for the instance. Assigning only when
    // the label was found keeps the template's link if the instance has none. KeyName and
    // CreatorId get the same effect by passing the current value as the default.
    if (found)
        m_linkedTo = linkedTo;
    m_linkedToFlags = gff.ReadFieldBYTE(data, "LinkedToFlags", found, 0);
    const uint8_t autoRemove = gff.ReadFieldBYTE(data, "AutoRemoveKey", found, 0);
    if (found)
        m_autoRemoveKey = autoRemove != 0;
    m_keyName = gff.ReadFieldString(data, "KeyName", found, m_keyName);
    m_cursor = gff.ReadFieldBYTE(data, "Cursor", found, 0);
    const float highlight = gff.ReadFieldFLOAT(data, "HighlightHeight", found, 0.1f);
    // A zero or negative height is ignored, so the value stays at the earlier one, 0.1 at first.
    if (found && highlight > 0.0f)
        m_highlightHeight = highlight;
    CResList geometry;
    // Without a Geometry list the outline from an earlier pass stays; a list with no elements
    // clears it.
    if (gff.GetList(&geometry, data, "Geometry"))
    {
        const uint32_t count = gff.GetListCount(geometry);
        const Math::Vector3f& at = GetPositionValue();
        m_vertices.assign(count, Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        m_indices.resize(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            // Every index names its own vertex, so an element of the wrong type stays a vertex
            // at the origin instead of an index outside the array.
            m_indices[i] = static_cast<int32_t>(i);
            CResStruct element;
            if (!gff.GetListElement(&element, geometry, i) || gff.GetStructType(element) != TriggerGeometryStructType)
                continue;
            const float x = gff.ReadFieldFLOAT(element, "XPoint", found, 0.0f);
            const float y = gff.ReadFieldFLOAT(element, "YPoint", found, 0.0f);
            const float z = gff.ReadFieldFLOAT(element, "ZPoint", found, 0.0f);
            m_vertices[i] = Math::Vector4f(at.x + x, at.y + y, at.z + z, 0.0f);
        }
        m_minX = m_maxX = m_minY = m_maxY = 0.0f;
        m_nearestCached = false;
    }
    return loaded;
}

bool CCTrigger::LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag)
{
    return LoadTriggerLabels(gff, data, flag);
}

// --- save struct -------------------------------------------------------------------------------

namespace
{
// Indexed by trigger kind, so the order must follow the kind constants: 1 is the area transition
// and 2 the trap. The characters sit lowest byte first: in 0x54415254 the bytes 54, 52, 41, 54
// read "TRAT".
constexpr uint32_t TriggerStructTypes[6] = {
    0x52475254u, // "TRGR"
    0x54415254u, // "TRAT"
    0x50545254u, // "TRTP"
    0x52415254u, // "TRAR"
    0x56415254u, // "TRAV"
    0x4D415254u, // "TRAM"
};
}

// The fields shared by all six structs. Each kind adds its own after these, and SaveToGff and
// LoadFromSaveGff of this class rely on the geometry field being here.
void CCTrigger::DeclareTriggerFields(GFF4StructDefinition& definition, GFF4Document& document)
{
    DeclareBaseFields(definition);
    DeclareTemplateField(definition);
    DeclareOrientationField(definition);
    DeclareActiveField(definition);
    DeclareEventScriptField(definition);
    DeclareVarTableField(definition, document);
    DeclareEffectsField(definition, document);
    definition.AddField(KindField, GFF4::Int32);
    definition.AddField(GeometryField, GFF4::ListFlag | GFF4::Vector3);
}

int32_t CCTrigger::DeclareKindStruct(GFF4Document& document, int32_t kind)
{
    // Keeps the table index within 0 to 5: a kind of 7 is declared as the plain trigger.
    if (kind < PlainKind || kind > AudioMusicVolumeKind)
        kind = PlainKind;
    GFF4StructDefinition definition(TriggerStructTypes[kind]);
    DeclareTriggerFields(definition, document);
    switch (kind)
    {
    case TrapKind:
        definition.AddField(TrapDetectableField, GFF4::UInt8);
        definition.AddField(TrapDisarmableField, GFF4::UInt8);
        definition.AddField(TrapDetectionField, GFF4::Int32);
        definition.AddField(TrapDisarmField, GFF4::Int32);
        definition.AddField(TrapWordField, GFF4::Int32);
        break;
    case AreaTransitionKind:
        definition.AddField(LoadScreenField, GFF4::Int32);
        break;
    case AudioReverbKind:
        definition.AddField(ReverbPresetField, GFF4::String);
        break;
    // An audio volume is also a reverb zone, so it repeats the preset field before adding its
    // sounds.
    case AudioVolumeKind:
    {
        definition.AddField(ReverbPresetField, GFF4::String);
        const int32_t sound = CCSoundObject::DeclareGffStruct(document);
        // The field type carries the index of the sound struct in its low bits, so that struct
        // must be declared in the document first. If it could not be, the index is negative and
        // the list field is left out.
        if (sound >= 0)
            definition.AddField(SoundListField, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(sound));
        break;
    }
    case AudioMusicVolumeKind:
        definition.AddField(EnterStateField, GFF4::Int32);
        definition.AddField(ExitStateField, GFF4::Int32);
        definition.AddField(EnterStateDelayField, GFF4::Float);
        definition.AddField(ExitStateDelayField, GFF4::Float);
        break;
    default:
        break;
    }
    // A type declared before answers the index it already has.
    return document.AddStructDefinition(definition);
}

// Walks the kinds by number, so the kind constants must stay consecutive from PlainKind to
// AudioMusicVolumeKind.
void CCTrigger::DeclareSaveStructs(GFF4Document& document)
{
    for (int32_t kind = PlainKind; kind <= AudioMusicVolumeKind; ++kind)
        DeclareKindStruct(document, kind);
}

int32_t CCTrigger::GetSaveStructIndex(GFF4Document& document) const
{
    // GetTriggerKind is virtual, so each kind gets its own struct without overriding this method.
    return DeclareKindStruct(document, GetTriggerKind());
}

void CCTrigger::SaveToGff(GFF4Struct& data)
{
    if (data.IsEmpty())
        return;
    CCObject::SaveToGff(data);
    data.SetInt32Field(KindField, GetTriggerKind());
    const GFF4List list = ScriptDataGff4::ValueList(data, GeometryField, GFF4::Vector3);
    // With no vertices the list is left as it is, without being resized.
    if (list.IsEmpty() || m_vertices.empty())
        return;
    const uint32_t count = static_cast<uint32_t>(m_vertices.size());
    if (!ScriptDataGff4::ResizeValues(list, count))
        return;
    const Math::Vector3f& at = GetPositionValue();
    for (uint32_t i = 0; i < count; ++i)
    {
        // Saved relative to the position, the reverse of what SetRelativeVertices does on load: a
        // vertex at (11, 22, 0) of a trigger at (10, 20, 0) is written as (1, 2, 0). The three
        // floats fill one Vector3 element of the list.
        const float relative[3] = {m_vertices[i].x - at.x, m_vertices[i].y - at.y, m_vertices[i].z - at.z};
        if (uint8_t* slot = ScriptDataGff4::ValueAt(list, i))
            std::memcpy(slot, relative, sizeof(relative));
    }
}

int32_t CCTrigger::LoadFromSaveGff(const GFF4Struct& data)
{
    if (data.IsEmpty())
    {
        // With nothing saved the trigger counts as never having joined an area, so its next
        // AddToArea sends the first-join event.
        m_addedToArea = false;
        return 0;
    }
    // The base part is read first because SetRelativeVertices below adds the object's position to
    // the points.
    const int32_t loaded = CCObject::LoadFromSaveGff(data);
    m_addedToArea = true;
    const GFF4List list = ScriptDataGff4::ValueList(data, GeometryField, GFF4::Vector3);
    // If the save has no geometry, the outline read from the template stays.
    if (!list.IsEmpty())
    {
        const uint32_t count = ScriptDataGff4::ValueCount(list);
        std::vector<Math::Vector3f> points;
        points.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            // An element that cannot be reached stays at zero, which puts its vertex on the
            // trigger's position and keeps the number and order of the others.
            float relative[3] = {0.0f, 0.0f, 0.0f};
            if (const uint8_t* slot = ScriptDataGff4::ValueAt(list, i))
                std::memcpy(relative, slot, sizeof(relative));
            points.emplace_back(relative[0], relative[1], relative[2]);
        }
        SetRelativeVertices(points);
    }
    return loaded;
}
