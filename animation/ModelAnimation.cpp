#include "animation/ModelAnimation.h"

#include "animation/AnimationManager.h"
#include "base/log/Log.h"
#include "resources/gff4/AnimEventTable.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/gff4/GFF4Types.h"
#include "world/objects/IAnimatedModel.h"

#include <algorithm>
#include <cmath>

namespace
{
std::span<const uint8_t> BytesOfResource(const YDResMan::ResourceHandle& handle)
{
    const uint8_t* data = handle.GetData();
    return data ? std::span<const uint8_t>(data, handle.GetSize()) : std::span<const uint8_t>();
}

// Code-unit order, as the tracks are sorted in the file.
bool AnimationNameLess(const YDBase::YDString& a, const char16_t* b)
{
    return std::u16string_view(a.c_str()) < std::u16string_view(b);
}
}

namespace Animation
{
GraphicsStructures::ObjectAnimationTrack* ModelAnimationNode::GetTrackFor(int32_t kind)
{
    // Every key starts with its 2-byte time; the value must fit in the rest.
    switch (kind)
    {
    case 0: return m_view.keySize >= 6 ? &m_float : nullptr;
    case 1: return m_view.keySize >= 14 ? &m_vector : nullptr;
    case 2: return m_view.keySize >= 18 ? &m_colour : nullptr;
    // Sizes the rotation decoders do not know sample as the identity.
    case 3: return &m_rotation;
    default: return nullptr;
    }
}

void ModelAnimationNode::GetMemoryFootprint(uint32_t& bytes, uint32_t& extra)
{
    bytes = static_cast<uint32_t>(sizeof(*this) + 2 * m_name.Length());
    extra = 0;
}

ModelAnimation::ModelAnimation(YDResMan::ResourceHandle animation, YDResMan::ResourceHandle events)
    : m_animationData(std::move(animation)), m_eventData(std::move(events))
{
    m_animationBytes = BytesOfResource(m_animationData);
    m_eventBytes = BytesOfResource(m_eventData);
    if (!m_animationData.GetData())
        QM_LOG(Animation, u"Animation \"%ls\" is missing; it plays as an animation of length 0",
               m_animationData.GetName().c_str());
    else if (!IsAnimationData(m_animationBytes))
        QM_LOG(Error, u"Animation \"%ls\" is no GFF V4.0 document; it plays as an animation of length 0",
               m_animationData.GetName().c_str());
    EnsureRead();
    if (m_lengthRefused)
        QM_LOG(Error, u"Animation \"%ls\" is refused: its length %g s is below %g s; it plays as an animation of length 0",
               m_animationData.GetName().c_str(), static_cast<double>(m_refusedLength), ShortestLength);
    else if (m_readShort)
        QM_LOG(Error, u"Animation \"%ls\" is cut or damaged: what cannot be read is left out",
               m_animationData.GetName().c_str());
    // A handle of no bytes, or bytes that are no event table, is a damaged events file.
    if (!m_eventData.IsEmpty() && m_eventsReadShort)
        QM_LOG(Error, u"Animation events \"%ls\" are cut or damaged: the events outside its bytes are left out",
               m_eventData.GetName().c_str());
}

ModelAnimation::ModelAnimation(std::span<const uint8_t> animation, std::span<const uint8_t> events)
    : m_animationBytes(animation), m_eventBytes(events)
{
    EnsureRead();
}

ModelAnimation::~ModelAnimation()
{
    // The nodes point into the animation's bytes: they go before the bytes can be unloaded.
    m_nodes.clear();
    m_animationData.Release();
    m_eventData.Release();
}

void ModelAnimation::GetMemoryFootprint(uint32_t& bytes, uint32_t& extra)
{
    bytes = GetListFootprint() + 136 + 2 * m_name.Length() + static_cast<uint32_t>(m_animationBytes.size()) +
            static_cast<uint32_t>(m_eventBytes.size()) + 32 * GetNodeCount();
    extra = 0;
}

void ModelAnimation::EnsureRead()
{
    if (m_read)
        return;
    if (ReadAnimation(m_animationBytes))
        ReadEvents(m_eventBytes);
    m_read = 1;
}

float ModelAnimation::GetLength()
{
    EnsureRead();
    return m_length;
}

bool ModelAnimation::ReadAnimation(std::span<const uint8_t> bytes)
{
    if (!IsAnimationData(bytes))
        return true;
    // Definitions that do not hold together would have every read go through garbled slots: the
    // file is refused, as one of no length.
    if (!GFF4StructView::HasSoundDefinitions(bytes.data(), bytes.size()))
    {
        m_readShort = true;
        return false;
    }
    const GFF4StructView root = GFF4StructView::GetRootStruct(bytes.data(), bytes.size());
    m_readShort = GFF4StructView::IsRootCut(bytes.data(), bytes.size()) || root.IsListPastEnd(AnimationFields::Tracks);
    const float length = root.GetFloatByLabel(AnimationFields::Length, 0.0f);
    if (!std::isfinite(length) || length < 0.0f || (length > 0.0f && length < ShortestLength))
    {
        m_refusedLength = length;
        m_lengthRefused = true;
        return false;
    }
    m_length = length;
    m_additive = root.GetUInt8ByLabel(AnimationFields::Additive, 0);
    m_overlay = root.GetUInt8ByLabel(AnimationFields::Overlay, 0);
    m_maskOverride = root.GetUInt8ByLabel(AnimationFields::TranslationMaskOverride, 0);
    m_retained = root.GetInt32ByLabel(AnimationFields::Retained, 0);
    m_name = root.GetStringByLabel(AnimationFields::Name, YDBase::YDString());

    const GFF4ListView tracks = root.GetListByLabel(AnimationFields::Tracks);
    m_readShort = m_readShort || ListClaimsMore(bytes, tracks);
    const uint32_t count = tracks.GetCount();
    m_nodes.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        auto node = std::make_unique<ModelAnimationNode>();
        const GFF4StructView track = tracks.GetElement(i);
        node->m_name = track.GetStringByLabel(AnimationFields::TrackName, YDBase::YDString());
        node->m_keyFormat = track.GetUInt8ByLabel(AnimationFields::KeyFormat, 0);
        node->m_view.length = m_length;
        node->m_view.keySize = KeySizeOfFormat(node->m_keyFormat);
        // A track whose name or keys do not lie inside the bytes keeps no keys.
        const CountedBlock keys = FindCountedBlock(track, AnimationFields::Keys, node->m_view.keySize);
        if (keys.first && !node->m_name.IsEmpty())
        {
            node->m_view.keyCount = keys.count;
            node->m_view.keys = keys.first;
        }
        const GFF4FieldRef keyField = track.IsEmpty() ? GFF4FieldRef() : track.GetStructDef().FindField(AnimationFields::Keys);
        const bool keysOutside = keyField && track.ReadFieldWord(keyField) != GFF4::NoOffset && !keys.first;
        const GFF4FieldRef nameField =
            track.IsEmpty() ? GFF4FieldRef() : track.GetStructDef().FindField(AnimationFields::TrackName);
        m_readShort = m_readShort || track.IsEmpty() || keysOutside || (nameField && track.IsStringCut(nameField));
        m_nodes.push_back(std::move(node));
    }
    m_byName.resize(m_nodes.size());
    for (uint32_t i = 0; i < m_byName.size(); ++i)
        m_byName[i] = i;
    // The file keeps its tracks in name order; a file that does not still binds by name.
    std::stable_sort(m_byName.begin(), m_byName.end(), [this](uint32_t a, uint32_t b) {
        return AnimationNameLess(m_nodes[a]->m_name, m_nodes[b]->m_name.c_str());
    });
    return true;
}

void ModelAnimation::ReadEvents(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
    {
        m_eventsReadShort = true;
        return;
    }
    const AnimEventTable table(bytes, 0);
    const uint32_t count = table.GetEventCount();
    m_eventsReadShort = !table.IsLoaded() || table.GetStoredCount() != count;
    m_events.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        AnimEventRecord record;
        if (!table.GetEvent(i, record))
        {
            m_eventsReadShort = true;
            continue;
        }
        ModelAnimationEvent event;
        // An event fires within its animation: a time outside it (or no number) is held at its edges.
        const double length = std::max(0.0, static_cast<double>(m_length));
        event.time = std::isnan(record.time) ? 0.0 : std::clamp(record.time, 0.0, length);
        event.type = record.type;
        event.mask = record.mask;
        event.text = std::move(record.text);
        m_events.push_back(std::move(event));
    }
}

ModelAnimationNode* ModelAnimation::FindNode(const char16_t* name)
{
    const char16_t* key = name ? name : u"";
    auto found = std::lower_bound(m_byName.begin(), m_byName.end(), key, [this](uint32_t index, const char16_t* n) {
        return AnimationNameLess(m_nodes[index]->m_name, n);
    });
    if (found == m_byName.end() || std::u16string_view(m_nodes[*found]->m_name.c_str()) != std::u16string_view(key))
        return nullptr;
    return m_nodes[*found].get();
}

bool ModelAnimation::BindChannels(const std::vector<GraphicsStructures::ParameterBinding>& channels,
                                  GraphicsStructures::TrackSlot* out)
{
    EnsureRead();
    bool any = false;
    for (size_t i = 0; i < channels.size(); ++i)
    {
        const GraphicsStructures::ParameterBinding& channel = channels[i];
        const bool known = channel.kind >= 0 && channel.kind <= 3;
        ModelAnimationNode* node = FindNode(known ? channel.name : u"");
        out[i].track = node && known ? node->GetTrackFor(channel.kind) : nullptr;
        out[i].state = 0;
        any = any || out[i].track;
    }
    return any;
}

int32_t ModelAnimation::FindEventCursor(double time) const
{
    if (!(time > 0.0))
        return -1;
    int32_t cursor = -1;
    for (size_t i = 0; i < m_events.size() && m_events[i].time < time; ++i)
        cursor = static_cast<int32_t>(i);
    return cursor;
}

void ModelAnimation::PostFired(int32_t type, double time, uint32_t ownerKey, const YDBase::YDString& nodeName,
                               const YDBase::YDString& text, int32_t mask) const
{
    auto event = std::make_unique<AnimationEvent>();
    event->type = type;
    event->time = time;
    event->ownerKey = ownerKey;
    event->nodeName = nodeName;
    event->text = text;
    event->animationName = m_name;
    GetAnimationManager().PostEvent(std::move(event), mask);
}

int32_t ModelAnimation::FireEvents(uint32_t ownerKey, const YDBase::YDString& nodeName, double step, double newTime,
                                   double oldTime, double markerTime, int32_t cursor, bool looping, bool post)
{
    const int32_t count = static_cast<int32_t>(m_events.size());
    const double length = m_length;
    const int32_t direction = newTime >= oldTime ? 1 : -1;
    double span = std::fabs(newTime - oldTime);
    // Whole loops beyond the bound repeat the same events and leave the cursor where it was: a
    // long step (or a short animation) posts each event at most once per loop it allows.
    if (looping && length > 0.0 && std::isfinite(span) && span > length * (MostLoopsPerStep + 1.0))
        span = std::fmod(span, length) + length * MostLoopsPerStep;
    // A cursor from another animation (or a damaged one) starts from the nearest end; one before
    // the first or past the last event is where a step in from that end starts.
    int32_t result = std::clamp(cursor, -1, count);
    int32_t next = result + direction;

    // Without a length a loop covers nothing, so the walk would never get past the span; the
    // bound stops one that passes every event more often than the step can cover.
    const double loops = length > 0.0 ? std::floor(span / length) + 2.0 : 0.0;
    const double bound = static_cast<double>(count) * loops;
    if (step > 0.0 && count > 0 && length > 0.0 && std::isfinite(span) && bound < 9.0e15)
    {
        double accumulated = 0.0;
        double last = oldTime;
        if (looping)
            next = next < 0 ? count - 1 : (next >= count ? 0 : next);
        for (uint64_t walked = 0; walked < static_cast<uint64_t>(bound); ++walked)
        {
            double t = 0.0;
            double d = 0.0;
            if (direction > 0)
            {
                if (next >= count)
                {
                    if (!looping)
                        break;
                    accumulated += length - last;
                    last = 0.0;
                    next = 0;
                }
                t = m_events[static_cast<size_t>(next)].time;
                d = t - last;
            }
            else
            {
                if (next < 0)
                {
                    if (!looping)
                        break;
                    accumulated += last;
                    last = length;
                    next = count - 1;
                }
                t = m_events[static_cast<size_t>(next)].time;
                d = last - t;
            }
            // Reaching the event just fired again takes a whole loop.
            if (d < 0.0 || (d == 0.0 && next == result))
                d += length;
            accumulated += d;
            last = t;
            if (accumulated > span)
                break;
            const ModelAnimationEvent& event = m_events[static_cast<size_t>(next)];
            if (post)
                PostFired(event.type, t, ownerKey, nodeName, event.text, event.mask);
            result = next;
            next += direction;
        }
    }

    if (!looping)
    {
        const YDBase::YDString none;
        if (markerTime >= 0.0)
        {
            const double m = length - markerTime;
            const bool passed = direction > 0 ? oldTime < markerTime && markerTime <= newTime
                                              : newTime <= m && m < oldTime;
            if (passed)
                PostFired(MarkerEventType, markerTime, ownerKey, nodeName, none, 1);
        }
        const bool ended = direction > 0 ? oldTime < length && length <= newTime : newTime <= 0.0 && 0.0 < oldTime;
        if (ended)
            PostFired(EndEventType, length, ownerKey, nodeName, none, 1);
    }
    return result;
}
}
