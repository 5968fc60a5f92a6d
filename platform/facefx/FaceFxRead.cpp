// The readers of the face files (FaceFxFile.h). Every count is checked against the bytes left
// before anything is reserved for it, so a damaged file costs no more memory than its own size.

#include "platform/facefx/FaceFx.h"
#include "platform/facefx/FaceFxFile.h"

#include "platform/win32/Trace.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace OC3Ent::Face
{
namespace
{
// One per thread, rewritten at the end of each load, so loads on different threads do not mix
// their reasons.
thread_local std::string t_faceLoadError;

// Smallest stored sizes, for the check of a count against the bytes left.
constexpr FxSize FaceTextMin = 2;
// Node index 4, position 12, rotation 16, scale 12: 44 bytes. These sizes must follow the reads
// below; a minimum set too high would refuse good files.
constexpr FxSize FaceContributionSize = 4 + 12 + 16 + 12;
// Empty name 2, position 12, rotation 16, scale 12, second rotation 16, contribution count 4: 62
// bytes.
constexpr FxSize FaceBoneMin = FaceTextMin + 12 + 16 + 12 + 16 + 4;
// Kind, value and morph index after the name; the two morph texts are left out because only one
// kind stores them.
constexpr FxSize FaceNodeMin = FaceTextMin + 12;
constexpr FxSize FaceKeySize = 8;
constexpr FxSize FaceCurveMin = FaceTextMin + 4;
constexpr FxSize FaceAnimMin = FaceTextMin + 12;
constexpr FxSize FaceGroupMin = FaceTextMin + 4;

// A cursor over the bytes whose first failure sticks: later field reads return 0 or empty text and
// do not move, so callers can read several fields and test Failed once. m_at never passes m_size,
// which keeps Left from wrapping around.
class FaceReader
{
public:
    // Null data counts as no bytes, so the first read fails instead of touching the pointer.
    FaceReader(const FxByte* data, FxSize size) : m_data(data), m_size(data ? size : 0) {}

    bool Failed() const { return !m_error.empty(); }
    const std::string& Error() const { return m_error; }
    FxSize Left() const { return m_size - m_at; }
    FxSize At() const { return m_at; }

    // Keeps the first reason, as later ones are mostly its consequences. The offset is where the
    // cursor stands: a wrong version is reported at byte 8, past the 4 bytes of magic and the 4
    // just read.
    void Fail(const std::string& reason)
    {
        if (m_error.empty())
            m_error = reason + " (at byte " + std::to_string(m_at) + ")";
    }

    bool Magic(const char (&magic)[4])
    {
        if (Left() < 4 || std::memcmp(m_data + m_at, magic, 4) != 0)
        {
            Fail(std::string("not a face file of kind \"") + std::string(magic, 4) + "\"");
            return false;
        }
        m_at += 4;
        return true;
    }

    uint32_t U32()
    {
        if (!Need(4))
            return 0;
        const FxByte* p = m_data + m_at;
        m_at += 4;
        // Built byte by byte, so neither the host's byte order nor the alignment matters: 01 02 00
        // 00 gives 513. The casts come before the shifts to keep the top byte out of a signed
        // int's sign bit.
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
    }

    int32_t I32() { return static_cast<int32_t>(U32()); }

    // Copies the bit pattern, so 0x3F800000 becomes 1.0. NaN and infinity pass through;
    // ReadFaceGroup tests the times itself.
    float F32()
    {
        const uint32_t bits = U32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    FxVec3 Vec3()
    {
        FxVec3 v;
        v.x = F32();
        v.y = F32();
        v.z = F32();
        return v;
    }

    FxQuat Quat()
    {
        FxQuat q;
        q.w = F32();
        q.x = F32();
        q.y = F32();
        q.z = F32();
        return q;
    }

    FxString Text(const char* what)
    {
        if (!Need(2))
            return {};
        // Low byte first: 05 01 is 261 bytes, and the most a text can hold is 65535. The length is
        // compared with what is left after these two bytes.
        const FxSize length = static_cast<FxSize>(m_data[m_at]) | static_cast<FxSize>(m_data[m_at + 1]) << 8;
        m_at += 2;
        if (length > Left())
        {
            Fail(std::string("the ") + what + " of " + std::to_string(length) + " bytes runs past the end");
            return {};
        }
        // Names are looked up as C strings: one with a zero byte inside could never be found.
        if (std::memchr(m_data + m_at, 0, length))
        {
            Fail(std::string("the ") + what + " holds a zero byte");
            return {};
        }
        FxString text(reinterpret_cast<const char*>(m_data + m_at), length);
        m_at += length;
        return text;
    }

    // A count of elements at least `each` bytes long; 0 and a failure when they cannot fit.
    uint32_t Count(FxSize each, const char* what)
    {
        const uint32_t count = U32();
        if (Failed())
            return 0;
        // Divides instead of multiplying, so a huge count cannot overflow the test. With 100 bytes
        // left and 14 per element, 7 pass and 8 fail. The callers' reserve calls rely on this
        // bound.
        if (count > Left() / each)
        {
            Fail(std::string("the ") + std::to_string(count) + " " + what + " run past the end");
            return 0;
        }
        return count;
    }

private:
    // Testing for an earlier failure first is what makes failures stick for the number and text
    // reads.
    bool Need(FxSize bytes)
    {
        if (Failed())
            return false;
        if (Left() < bytes)
        {
            Fail("the file is cut short");
            return false;
        }
        return true;
    }

    const FxByte* m_data;
    FxSize m_size;
    FxSize m_at = 0;
    std::string m_error;
};

bool ReadFaceVersion(FaceReader& in)
{
    const uint32_t version = in.U32();
    if (!in.Failed() && version != File::Version)
        in.Fail("version " + std::to_string(version) + " is not " + std::to_string(File::Version));
    return !in.Failed();
}

// May leave `group` partly filled when it returns false; the loaders then drop it along with the
// rest.
bool ReadFaceGroup(FaceReader& in, FxAnimGroup& group)
{
    group.name = in.Text("group name");
    const uint32_t animCount = in.Count(FaceAnimMin, "animations");
    // After a failure Count gives 0, so the reserve and the loop do nothing. The same pattern
    // carries all the nested lists here.
    group.anims.reserve(animCount);
    for (uint32_t a = 0; a < animCount && !in.Failed(); ++a)
    {
        FxAnim& anim = group.anims.emplace_back();
        anim.name = in.Text("animation name");
        anim.startTime = in.F32();
        anim.endTime = in.F32();
        // Catches infinities as well as NaN, since Tick compares the local time with the end time
        // and stops there.
        if (!in.Failed() && (!std::isfinite(anim.startTime) || !std::isfinite(anim.endTime)))
            in.Fail("animation \"" + std::string(anim.name.c_str()) + "\" has a time that is not a number");
        const uint32_t curveCount = in.Count(FaceCurveMin, "curves");
        anim.curves.reserve(curveCount);
        for (uint32_t c = 0; c < curveCount && !in.Failed(); ++c)
        {
            FxAnimCurve& curve = anim.curves.emplace_back();
            curve.nodeName = in.Text("curve's node name");
            const uint32_t keyCount = in.Count(FaceKeySize, "keys");
            curve.keys.reserve(keyCount);
            for (uint32_t k = 0; k < keyCount && !in.Failed(); ++k)
            {
                FxAnimKey key;
                key.time = in.F32();
                key.value = in.F32();
                // Equal times are allowed: 0, 1, 1, 2 is a step at 1, while 0, 2, 1 is refused.
                // Finiteness needs its own test because every ordered comparison with NaN is
                // false. Evaluate's binary search depends on this order.
                if (!in.Failed() && (!std::isfinite(key.time) || (!curve.keys.empty() && key.time < curve.keys.back().time)))
                    in.Fail("the keys of curve \"" + std::string(curve.nodeName.c_str()) + "\" are out of time order");
                curve.keys.push_back(key);
            }
        }
    }
    return !in.Failed();
}

// Settles the outcome for both loaders. Bytes left over are a failure too, and the error text is
// stored either way, so a good load clears the previous reason. Progress is reported once, as 1.0,
// and only on success; at that moment the caller's object has not been changed yet.
bool FinishFaceRead(FaceReader& in, FxProgressCallback progress)
{
    if (!in.Failed() && in.Left() != 0)
        in.Fail(std::to_string(in.Left()) + " bytes follow the end");
    t_faceLoadError = in.Error();
    if (!in.Failed() && progress)
        progress(1.0f);
    return !in.Failed();
}

// " (1 bone)", " (3 bones)".
std::string FaceCountText(size_t count, const char* what)
{
    // The closing bracket is part of the choice between singular and plural, so 0 gives "s)" as
    // well.
    return " (" + std::to_string(count) + " " + what + (count == 1 ? ")" : "s)");
}

// Reading may need more memory than the host's policy gives; that is a failed load, never an
// exception out of the kit.
template <class Read>
bool ReadFaceGuarded(FaceReader& in, Read read)
{
    // FxAllocator throws when the policy refuses a block. The reason is kept in a std::string,
    // which does not draw on the policy, so it can be stored even when the host gives nothing
    // more. Other exceptions are not caught.
    try
    {
        read();
    }
    catch (const std::bad_alloc&)
    {
        in.Fail("out of memory");
    }
    return !in.Failed();
}
}

const std::string& FxGetLastLoadError()
{
    return t_faceLoadError;
}

bool FxLoadActorFromArchive(FxActor& actor, const FxMemoryArchive& archive, FxProgressCallback progress, FxReal)
{
    FaceReader in(archive.Data(), archive.Size());
    // Everything is read into a local actor, so a failure at any point leaves the caller's actor
    // alone and frees the partial one on return.
    FxActor loaded;
    // The result is not needed here: the failure stays in the reader, and FinishFaceRead tests it.
    ReadFaceGuarded(in, [&] {
        if (!in.Magic(File::ActorMagic) || !ReadFaceVersion(in))
            return;
        loaded.m_name = in.Text("actor name");
        if (!in.Failed() && loaded.m_name.empty())
            in.Fail("the actor has no name");
        const uint32_t boneCount = in.Count(FaceBoneMin, "bones");
        loaded.m_bones.reserve(boneCount);
        for (uint32_t b = 0; b < boneCount && !in.Failed(); ++b)
        {
            FxReferenceBone& bone = loaded.m_bones.emplace_back();
            bone.name = in.Text("bone name");
            bone.position = in.Vec3();
            bone.rotation = in.Quat();
            bone.scale = in.Vec3();
            bone.secondRotation = in.Quat();
            const uint32_t contributionCount = in.Count(FaceContributionSize, "pose contributions");
            bone.contributions.reserve(contributionCount);
            for (uint32_t c = 0; c < contributionCount && !in.Failed(); ++c)
            {
                FxBonePoseContribution& contribution = bone.contributions.emplace_back();
                contribution.nodeIndex = in.U32();
                contribution.position = in.Vec3();
                contribution.rotation = in.Quat();
                contribution.scale = in.Vec3();
            }
        }
        const uint32_t nodeCount = in.Count(FaceNodeMin, "face-graph nodes");
        loaded.m_nodes.reserve(nodeCount);
        for (uint32_t n = 0; n < nodeCount && !in.Failed(); ++n)
        {
            FxFaceGraphNode& node = loaded.m_nodes.emplace_back();
            node.name = in.Text("node name");
            node.kind = in.I32();
            node.value = in.F32();
            // The file stores one number for both; BeginFrame and BeginRestFrame return the node
            // to it.
            node.restValue = node.value;
            node.morphIndex = in.I32();
            // Only this kind has the two texts in the file. Reading them for another kind would
            // take the next node's bytes and throw off everything after.
            if (node.kind == MorphTargetNodeKind)
            {
                node.morphPart = in.Text("morph part name");
                node.morphParameter = in.Text("morph parameter name");
            }
        }
        // Only now is the node list known: a contribution must name one of its nodes.
        for (const FxReferenceBone& bone : loaded.m_bones)
            for (const FxBonePoseContribution& contribution : bone.contributions)
                if (!in.Failed() && contribution.nodeIndex >= loaded.m_nodes.size())
                    in.Fail("bone \"" + std::string(bone.name.c_str()) + "\" names node " +
                            std::to_string(contribution.nodeIndex) + " of " + std::to_string(loaded.m_nodes.size()));
        const uint32_t groupCount = in.Count(FaceGroupMin, "animation groups");
        loaded.m_groups.reserve(groupCount);
        for (uint32_t g = 0; g < groupCount && !in.Failed(); ++g)
        {
            // allocate_shared puts the group and its reference count in one block from the kit's
            // allocation, so the host's policy sees it.
            auto group = std::allocate_shared<FxAnimGroup>(FxAllocator<FxAnimGroup>());
            if (ReadFaceGroup(in, *group))
                loaded.m_groups.push_back(std::move(group));
        }
    });
    if (!FinishFaceRead(in, progress))
        return false;
    // Reached only after a complete read. FxAllocator instances compare equal, so the moves take
    // over the buffers without allocating and cannot stop halfway. Mounted sets stay as they were,
    // but the actor's own groups are replaced, and an instance playing from an old one ends at its
    // next tick.
    actor.m_name = std::move(loaded.m_name);
    actor.m_bones = std::move(loaded.m_bones);
    actor.m_nodes = std::move(loaded.m_nodes);
    actor.m_groups = std::move(loaded.m_groups);
    Win32::TraceEvent("facial animation kit",
                      "actor loaded " + std::string(actor.m_name.c_str()) + FaceCountText(actor.m_bones.size(), "bone"));
    return true;
}

bool FxLoadAnimSetFromArchive(FxAnimSet& set, const FxMemoryArchive& archive, FxProgressCallback progress, FxReal)
{
    FaceReader in(archive.Data(), archive.Size());
    FxString name;
    // Not const while it is being filled; it becomes a reference to a const group when moved into
    // the set.
    std::shared_ptr<FxAnimGroup> group;
    ReadFaceGuarded(in, [&] {
        if (!in.Magic(File::SetMagic) || !ReadFaceVersion(in))
            return;
        name = in.Text("set name");
        if (!in.Failed() && name.empty())
            in.Fail("the set has no name");
        group = std::allocate_shared<FxAnimGroup>(FxAllocator<FxAnimGroup>());
        // A false result needs no handling, since the reader remembers the failure.
        ReadFaceGroup(in, *group);
    });
    if (!FinishFaceRead(in, progress))
        return false;
    set.m_name = std::move(name);
    // Replaces only this set's reference. Actors that mounted the earlier group keep theirs and go
    // on using it until it is unmounted.
    set.m_group = std::move(group);
    Win32::TraceEvent("facial animation kit",
                      "set loaded " + std::string(set.m_name.c_str()) + FaceCountText(set.m_group->anims.size(), "animation"));
    return true;
}
}
