/*
 * Keeps a process-wide registry of Direct3D 9 objects, counts their references, stores and
 * converts their texels, and gives a controlling caller ways to inspect and steer it all. Register
 * hands an object's ownership to World under a numeric id; ReleaseObject marks its record dead at
 * the last reference, and the shell stays in the registry for a while so that late calls on it can
 * be reported. World's state is guarded by one non-recursive mutex, while a device's own state
 * sits behind that device's recursive mutex. Where both are needed, the device's mutex is taken
 * first and World's lock inside it. Control's methods return copies, so callers never hold
 * pointers into the registry.
 */
#include "platform/d3d9/Objects.h"

#include "platform/win32/MessageQueue.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace D3D9StandIn
{
World::World() : profile(Control::DefaultProfile())
{
}

// The function-local static is built on first use, and C++ makes that first construction
// thread-safe.
World& World::Get()
{
    static World world;
    return world;
}

// Takes ownership of the object and overwrites whatever id and alive flag the record came with.
// The counter is raised before use, so the first id after ResetAll is 1, which leaves 0 free to
// mean no object, as in Control::IdOf and the journal.
uint32_t World::Register(std::unique_ptr<ObjectBase> object, ObjectRecord record)
{
    std::lock_guard<std::mutex> guard(lock);
    record.id = ++lastId;
    record.alive = true;
    // The id has to be written before the next statement, which moves the object away and leaves
    // this pointer null.
    object->id = record.id;
    entries.emplace(record.id, Entry{std::move(object), record});
    return record.id;
}

namespace
{
// Takes the shells that fall out of the kept released ones; the caller deletes them once the
// registry's lock is let go.
std::vector<std::unique_ptr<ObjectBase>> RegistryRetireLocked(World& world, uint32_t id)
{
    std::vector<std::unique_ptr<ObjectBase>> evicted;
    // The caller must already hold World's lock: RecordOf gives a pointer into the registry, and
    // the lists below are changed without locking here.
    const ObjectRecord* record = world.RecordOf(id);
    // The objects a caller leaked still point at their device, and devices at the Direct3D object.
    if (!record || record->kind == ObjectKind::Device || record->kind == ObjectKind::Direct3D)
        return evicted;
    // The newest release goes to the back and eviction takes from the front, so the longest
    // released shell goes first. Until then a stale pointer to the object still reaches a valid
    // shell, and its id still finds a dead record.
    world.released.push_back(id);
    while (world.released.size() > World::kReleasedKept)
    {
        const auto found = world.entries.find(world.released.front());
        world.released.pop_front();
        // An id may have no entry any more, for example when it was queued twice and its first
        // turn erased it. Such an id just gives up its place.
        if (found == world.entries.end())
            continue;
        // The shell is moved out before its entry is erased; erasing first would run its
        // destructor here, under the lock.
        evicted.push_back(std::move(found->second.object));
        world.entries.erase(found);
    }
    return evicted;
}
}

// Marks an object dead without looking at its reference count. A second call finds alive already
// false and returns, so the id isn't queued again.
void World::Kill(uint32_t id)
{
    // Declared before the guard on purpose: locals are destroyed in reverse order, so the mutex is
    // unlocked before the evicted shells are deleted. With the two swapped, a destructor that
    // takes the World lock would deadlock.
    std::vector<std::unique_ptr<ObjectBase>> evicted;
    std::lock_guard<std::mutex> guard(lock);
    ObjectRecord* record = RecordOf(id);
    if (!record || !record->alive)
        return;
    record->alive = false;
    evicted = RegistryRetireLocked(*this, id);
}

// Only queues the id and leaves the alive flag alone; ReleaseObject has cleared the flag itself
// before it gets here.
void World::Retire(uint32_t id)
{
    std::vector<std::unique_ptr<ObjectBase>> evicted;
    std::lock_guard<std::mutex> guard(lock);
    evicted = RegistryRetireLocked(*this, id);
}

uint32_t World::PitchAlignment()
{
    std::lock_guard<std::mutex> guard(lock);
    return pitchAlignment;
}

// Takes the World lock, so it must not be called with that lock held. Code that holds it, such as
// AddRefObject, pushes to errors and notifies directly.
void World::ReportError(std::string message)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        errors.push_back(std::move(message));
    }
    // Notified after the lock is let go, so a thread in WaitForErrors doesn't wake just to block
    // on the mutex again.
    errorsChanged.notify_all();
}

// Uses up one planned failure for the point, or returns nullopt when none is left. After FailNext
// with count 2 and no result, the next two calls return realResult and the third returns nullopt.
// The point indexes the array directly, so it must be below FaultPoint::Count.
std::optional<HRESULT> World::TakeFault(FaultPoint point, HRESULT realResult)
{
    std::lock_guard<std::mutex> guard(lock);
    Fault& fault = faults[static_cast<size_t>(point)];
    if (fault.count == 0)
        return std::nullopt;
    --fault.count;
    return fault.result ? *fault.result : realResult;
}

// The views point at string literals and so stay valid for the whole run. A value outside the
// enumerators falls through to "object".
std::string_view KindName(ObjectKind kind)
{
    switch (kind)
    {
    case ObjectKind::Direct3D: return "Direct3D";
    case ObjectKind::Device: return "device";
    case ObjectKind::SwapChain: return "swap chain";
    case ObjectKind::Texture: return "texture";
    case ObjectKind::CubeTexture: return "cube texture";
    case ObjectKind::VolumeTexture: return "volume texture";
    case ObjectKind::Surface: return "surface";
    case ObjectKind::VertexBuffer: return "vertex buffer";
    case ObjectKind::IndexBuffer: return "index buffer";
    case ObjectKind::VertexDeclaration: return "vertex declaration";
    case ObjectKind::VertexShader: return "vertex shader";
    case ObjectKind::PixelShader: return "pixel shader";
    case ObjectKind::Query: return "query";
    case ObjectKind::Effect: return "effect";
    }
    return "object";
}

// Cross-casts from a COM interface to the shared base by run-time type. Null, or an object of some
// other implementation, gives null, so callers have to check the result. The pointer itself must
// still refer to an existing object.
ObjectBase* BaseOf(const IUnknown* object)
{
    return object ? dynamic_cast<ObjectBase*>(const_cast<IUnknown*>(object)) : nullptr;
}

// Gives text such as "#12" for the object with id 12. An object that isn't derived from ObjectBase
// reads "null", just like a null pointer.
std::string ObjectArg(const IUnknown* object)
{
    const ObjectBase* base = BaseOf(object);
    return base ? "#" + std::to_string(base->id) : std::string("null");
}

ULONG AddRefObject(ObjectBase& object)
{
    // An object with a container has no count of its own here: the reference goes to the
    // container, and the returned number is the container's count.
    ObjectBase& owner = object.container ? *object.container : object;
    World& world = World::Get();
    std::lock_guard<std::mutex> guard(world.lock);
    ObjectRecord* record = world.RecordOf(owner.id);
    // The record may be dead but still kept, or already evicted. In the second case its kind is
    // lost, and the message names it a surface.
    if (!record || !record->alive)
    {
        // A count raised on an object that has gone would hide the caller's fault: report it and
        // leave the object dead.
        world.errors.push_back("AddRef of " + std::string(KindName(record ? record->kind : ObjectKind::Surface)) +
                               " #" + std::to_string(owner.id) + ", which has been released");
        world.errorsChanged.notify_all();
        return 0;
    }
    return ++record->refCount;
}

// Drops one reference from the object or its container. The count changes under the World lock,
// but the final clean-up runs after that lock is let go, because Retire takes it again.
ULONG ReleaseObject(ObjectBase& object)
{
    ObjectBase& owner = object.container ? *object.container : object;
    DeviceImpl* device = owner.device;
    // Holds the device's mutex until the function returns, clean-up included. This also works when
    // the device itself is being released, because RegistryRetireLocked never queues devices and
    // the mutex is still there to unlock.
    DeviceCall call(device && !device->gone ? device : nullptr);
    World& world = World::Get();
    bool final = false;
    ULONG count = 0;
    {
        std::lock_guard<std::mutex> guard(world.lock);
        ObjectRecord* record = world.RecordOf(owner.id);
        // The test for a zero count matters for implicit objects, which stay alive at zero;
        // without it the unsigned count would wrap round to its largest value.
        if (!record || !record->alive || record->refCount == 0)
        {
            world.errors.push_back("Release of " + std::string(KindName(record ? record->kind : ObjectKind::Surface)) +
                                   " #" + std::to_string(owner.id) + " would drop its count below zero");
            world.errorsChanged.notify_all();
            return 0;
        }
        count = --record->refCount;
        // An implicit object survives a count of zero and can be referenced again: 1 drops to 0,
        // and a later AddRefObject returns 1. For any other object 0 is final, and a later
        // AddRefObject is reported and returns 0.
        if (count == 0 && !record->implicit)
        {
            // Cleared under the same lock as the count, so just one caller can see final become
            // true.
            record->alive = false;
            final = true;
        }
    }
    if (final)
    {
        // Unbinding comes before OnFinalRelease, while the object is still whole. It is skipped
        // when there is no device, when the device is gone, and when the object being released is
        // the device itself.
        if (device && !device->gone && device != &owner)
            device->Unbind(&owner);
        owner.OnFinalRelease();
        world.Retire(owner.id);
    }
    return count;
}

// Enters the device for the length of a scope. A null device makes both constructor and destructor
// do nothing.
DeviceCall::DeviceCall(DeviceImpl* device) : device_(device)
{
    if (!device_)
        return;
    // The mutex is recursive, so nested calls on one thread pass try_lock and aren't reported. A
    // failure means another thread is inside; that is an error only without
    // D3DCREATE_MULTITHREADED, and the call then waits its turn either way. Threads whose calls
    // don't overlap go unnoticed.
    if (!device_->mutex.try_lock())
    {
        if (!(device_->creation.BehaviorFlags & D3DCREATE_MULTITHREADED))
            World::Get().ReportError("device #" + std::to_string(device_->id) +
                                     ": two threads inside the device, which was created without "
                                     "D3DCREATE_MULTITHREADED");
        device_->mutex.lock();
    }
}

DeviceCall::~DeviceCall()
{
    if (device_)
        device_->mutex.unlock();
}

DeviceImpl* DeviceOf(IDirect3DDevice9* device)
{
    return dynamic_cast<DeviceImpl*>(BaseOf(device));
}

// ---- Formats and texels ---------------------------------------------------------------------------

FormatInfo DescribeFormat(D3DFORMAT format)
{
    // Here bytes is the size of one texel, or of one 4 x 4 block when block is set; code that
    // computes offsets must check block first. An unlisted format returns a fresh FormatInfo
    // instead of this one, so the known flag set here isn't passed on.
    FormatInfo info;
    info.known = true;
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_G16R16:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_X8L8V8U8:
    case D3DFMT_Q8W8V8U8:
    case D3DFMT_V16U16:
    case D3DFMT_A2W10V10U10:
    case D3DFMT_R32F:
    case D3DFMT_G16R16F:
    case D3DFMT_INDEX32:
    case D3DFMT_MULTI2_ARGB8:
        info.bytes = 4;
        break;
    case D3DFMT_R8G8B8:
        info.bytes = 3;
        break;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8P8:
    case D3DFMT_A8L8:
    case D3DFMT_V8U8:
    case D3DFMT_L6V5U5:
    case D3DFMT_L16:
    case D3DFMT_R16F:
    case D3DFMT_INDEX16:
    case D3DFMT_CxV8U8:
    // The packed video formats store two pixels in four bytes, which makes two bytes a pixel.
    case D3DFMT_UYVY:
    case D3DFMT_YUY2:
    case D3DFMT_R8G8_B8G8:
    case D3DFMT_G8R8_G8B8:
        info.bytes = 2;
        break;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_P8:
    case D3DFMT_L8:
    case D3DFMT_A4L4:
        info.bytes = 1;
        break;
    case D3DFMT_A16B16G16R16:
    case D3DFMT_Q16W16V16U16:
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_G32R32F:
        info.bytes = 8;
        break;
    case D3DFMT_A32B32G32R32F:
        info.bytes = 16;
        break;
    case D3DFMT_DXT1:
        info.block = true;
        info.bytes = 8;
        break;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        info.block = true;
        info.bytes = 16;
        break;
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D16:
        info.bytes = 2;
        info.depth = true;
        break;
    case D3DFMT_D15S1:
        info.bytes = 2;
        info.depth = info.stencil = true;
        break;
    case D3DFMT_D32:
    case D3DFMT_D24X8:
    case D3DFMT_D32F_LOCKABLE:
        info.bytes = 4;
        info.depth = true;
        break;
    case D3DFMT_D24S8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D24FS8:
        info.bytes = 4;
        info.depth = info.stencil = true;
        break;
    default:
        // The break inside this branch leaves the whole switch, so the format reaches the common
        // return with known set.
        if (format == D3DFMT_ATI2)
        {
            info.block = true;
            info.bytes = 16;
            break;
        }
        return FormatInfo{};
    }
    return info;
}

// The memory starts zeroed. A size of zero allocates nothing, and m_size is set only once the
// allocation has succeeded.
TexelBytes::TexelBytes(size_t size)
{
    if (size == 0)
        return;
    m_data = static_cast<uint8_t*>(std::calloc(size, 1));
    if (!m_data)
        throw std::bad_alloc();
    m_size = size;
}

TexelBytes::TexelBytes(const TexelBytes& other)
{
    // An empty source is left out because malloc(0) may return null, which the check below would
    // take for a lack of memory.
    if (other.m_size == 0)
        return;
    m_data = static_cast<uint8_t*>(std::malloc(other.m_size));
    if (!m_data)
        throw std::bad_alloc();
    std::memcpy(m_data, other.m_data, other.m_size);
    m_size = other.m_size;
}

// The source is left with a null pointer and size zero, so its destructor frees nothing and the
// buffer has one owner.
TexelBytes::TexelBytes(TexelBytes&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

TexelBytes& TexelBytes::operator=(const TexelBytes& other)
{
    // The copy is built in full before the move assignment frees the old buffer. If the allocation
    // throws, this object keeps its contents.
    if (this != &other)
        *this = TexelBytes(other);
    return *this;
}

TexelBytes& TexelBytes::operator=(TexelBytes&& other) noexcept
{
    // Without this test a self-move would free the buffer and then store the freed pointer again.
    if (this != &other)
    {
        std::free(m_data);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

TexelBytes::~TexelBytes()
{
    std::free(m_data);
}

// Sets up storage for one level and replaces what was there. For D3DFMT_DXT1 at 10 x 6 and
// alignment 64, a row is (10 + 3) / 4 = 3 blocks or 24 bytes, there are (6 + 3) / 4 = 2 rows, and
// the pitch rounds up to 64, so a depth of 1 takes 128 bytes.
void Texels::Allocate(D3DFORMAT fmt, uint32_t w, uint32_t h, uint32_t d, uint32_t alignment)
{
    const FormatInfo info = DescribeFormat(fmt);
    format = fmt;
    width = w;
    height = h;
    depth = d;
    rowBytes = info.block ? std::max(1u, (w + 3) / 4) * info.bytes : w * info.bytes;
    // For block formats this counts rows of blocks, not of pixels, so loops over raw memory must
    // run to rows and not to height.
    rows = info.block ? std::max(1u, (h + 3) / 4) : h;
    // An alignment of 0 or 1 means tightly packed rows, and the test also keeps zero out of the
    // division.
    pitch = alignment > 1 ? (rowBytes + alignment - 1) / alignment * alignment : rowBytes;
    // The product is worked out in size_t so that it isn't cut to 32 bits where size_t is wider.
    bytes = TexelBytes(size_t(pitch) * rows * d);
    locked = false;
}

namespace
{
// Converts to a 16-bit float by moving the exponent bias from 127 to 15 and cutting the mantissa
// from 23 bits to 10, without rounding. For 1.0 the exponent field is 127, which becomes 15, and
// the result is 0x3C00.
uint16_t D3D9HalfOf(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF) - 127 + 15;
    const uint32_t mantissa = bits & 0x7FFFFFu;
    // Values too small for a normal half become zero with their sign kept; no denormals are made.
    if (exponent <= 0)
        return static_cast<uint16_t>(sign);
    // Values too large become infinity. NaN lands here as well, since its exponent field of 255
    // becomes 143, and so it turns into infinity too.
    if (exponent >= 31)
        return static_cast<uint16_t>(sign | 0x7C00u);
    return static_cast<uint16_t>(sign | (static_cast<uint32_t>(exponent) << 10) | (mantissa >> 13));
}

void D3D9Store(uint8_t* at, const void* value, size_t size)
{
    std::memcpy(at, value, size);
}
}

// Stores one D3DCOLOR in the level's own format. Unknown, block and depth formats and pixels
// outside the level are skipped silently, so a caller gets no sign that nothing was written.
void WriteColour(Texels& texels, uint32_t x, uint32_t y, D3DCOLOR colour)
{
    const FormatInfo info = DescribeFormat(texels.format);
    if (!info.known || info.block || info.depth || x >= texels.width || y >= texels.height)
        return;
    uint8_t* at = texels.Row(y) + size_t(x) * info.bytes;
    const uint32_t a = colour >> 24, r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    switch (texels.format)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        D3D9Store(at, &colour, 4);
        break;
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8: {
        const uint32_t v = (a << 24) | (b << 16) | (g << 8) | r;
        D3D9Store(at, &v, 4);
        break;
    }
    case D3DFMT_A2R10G10B10: {
        // Alpha keeps its top two bits, while the other channels are scaled so that 255 gives
        // exactly 1023. A red of 128 becomes 128 * 1023 / 255 = 513, rounded down.
        const uint32_t v = ((a >> 6) << 30) | ((r * 1023 / 255) << 20) | ((g * 1023 / 255) << 10) | (b * 1023 / 255);
        D3D9Store(at, &v, 4);
        break;
    }
    case D3DFMT_R8G8B8:
        // In memory this format runs blue, green, red.
        at[0] = static_cast<uint8_t>(b);
        at[1] = static_cast<uint8_t>(g);
        at[2] = static_cast<uint8_t>(r);
        break;
    case D3DFMT_R5G6B5: {
        // Low bits are dropped, not rounded. Colour 0xFFFF8000 has red 255, giving 31, and green
        // 128, giving 32, so the stored value is 0xFC00.
        const uint16_t v = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        D3D9Store(at, &v, 2);
        break;
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        // The single alpha bit is set from an alpha of 128 upwards. The X1 format stores it too,
        // in its unused bit.
        const uint16_t v = static_cast<uint16_t>(((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        D3D9Store(at, &v, 2);
        break;
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
        const uint16_t v = static_cast<uint16_t>(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
        D3D9Store(at, &v, 2);
        break;
    }
    case D3DFMT_L8:
        // Luminance is taken from red alone; green and blue are ignored.
        at[0] = static_cast<uint8_t>(r);
        break;
    case D3DFMT_A8:
        at[0] = static_cast<uint8_t>(a);
        break;
    case D3DFMT_A8L8:
        at[0] = static_cast<uint8_t>(r);
        at[1] = static_cast<uint8_t>(a);
        break;
    case D3DFMT_R32F: {
        const float v = static_cast<float>(r) / 255.0f;
        D3D9Store(at, &v, 4);
        break;
    }
    case D3DFMT_A32B32G32R32F: {
        // The four floats lie in memory as red, green, blue, alpha, unlike the order inside a
        // D3DCOLOR.
        const float v[4] = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
        D3D9Store(at, v, 16);
        break;
    }
    case D3DFMT_R16F: {
        const uint16_t v = D3D9HalfOf(r / 255.0f);
        D3D9Store(at, &v, 2);
        break;
    }
    case D3DFMT_A16B16G16R16F: {
        const uint16_t v[4] = {D3D9HalfOf(r / 255.0f), D3D9HalfOf(g / 255.0f), D3D9HalfOf(b / 255.0f),
                               D3D9HalfOf(a / 255.0f)};
        D3D9Store(at, v, 8);
        break;
    }
    default:
        // Formats without a colour meaning (bump maps, video formats) are cleared to zero.
        std::memset(at, 0, info.bytes);
        break;
    }
}

// Writes depth, stencil or both for one pixel, as the two flags ask. In formats that pack the two
// together the old value is read first, so the part not asked for keeps its bits.
void WriteDepth(Texels& texels, uint32_t x, uint32_t y, bool depth, float z, bool stencil, DWORD stencilValue)
{
    const FormatInfo info = DescribeFormat(texels.format);
    if (!info.depth || x >= texels.width || y >= texels.height)
        return;
    uint8_t* at = texels.Row(y) + size_t(x) * info.bytes;
    // Keeping z within 0 to 1 is what stops the scaled integers below from overflowing their
    // fields.
    z = std::clamp(z, 0.0f, 1.0f);
    switch (texels.format)
    {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
        if (depth)
        {
            // Rounds to nearest with halves away from zero, so 0.5 gives 32767.5 and is stored as
            // 32768.
            const uint16_t v = static_cast<uint16_t>(std::lround(z * 65535.0f));
            D3D9Store(at, &v, 2);
        }
        break;
    case D3DFMT_D15S1: {
        uint16_t v = 0;
        std::memcpy(&v, at, 2);
        // Depth fills the upper 15 bits and stencil is bit 0. A z of 1 gives 32767 shifted by one,
        // or 0xFFFE, and a stencil of 1 then makes it 0xFFFF.
        if (depth)
            v = static_cast<uint16_t>((v & 1u) | (std::lround(z * 32767.0f) << 1));
        if (stencil)
            v = static_cast<uint16_t>((v & ~1u) | (stencilValue & 1u));
        D3D9Store(at, &v, 2);
        break;
    }
    case D3DFMT_D32: {
        if (depth)
        {
            // Needs double: as a float the factor would round up to 4294967296, and a z of 1 would
            // no longer fit in 32 bits. llround is used because long has just 32 bits on Windows.
            const uint32_t v = static_cast<uint32_t>(std::llround(double(z) * 4294967295.0));
            D3D9Store(at, &v, 4);
        }
        break;
    }
    case D3DFMT_D32F_LOCKABLE:
        if (depth)
            D3D9Store(at, &z, 4);
        break;
    default: {
        // The 24-bit depth formats keep depth in the high 24 bits and stencil in the low byte.
        uint32_t v = 0;
        std::memcpy(&v, at, 4);
        if (depth)
            v = (v & 0xFFu) | (static_cast<uint32_t>(std::lround(z * 16777215.0f)) << 8);
        // D3DFMT_D24X8 comes through here as well, but without a stencil, so its low byte stays as
        // it was.
        if (stencil && info.stencil)
        {
            // D3DFMT_D24X4S4 has four stencil bits. A value of 0x1F stores 0xF there, and the four
            // unused bits above it are kept.
            const uint32_t mask = texels.format == D3DFMT_D24X4S4 ? 0x0Fu : 0xFFu;
            v = (v & ~mask) | (stencilValue & mask);
        }
        D3D9Store(at, &v, 4);
        break;
    }
    }
}

// Gives the caller a pointer straight into the level's storage, so writes through it land at once
// and UnlockTexels has nothing to copy back. One lock at a time is allowed for a level, even if
// the rectangles don't overlap.
HRESULT LockTexels(Texels& texels, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags, bool lockable)
{
    (void)flags;
    if (!locked || !lockable || texels.locked)
        return D3DERR_INVALIDCALL;
    const FormatInfo info = DescribeFormat(texels.format);
    RECT r = rect ? *rect : RECT{0, 0, static_cast<LONG>(texels.width), static_cast<LONG>(texels.height)};
    // The signs and the order of the corners are tested first, so the casts to unsigned can't turn
    // a negative edge into a large one. Empty rectangles are refused.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
        static_cast<uint32_t>(r.right) > texels.width || static_cast<uint32_t>(r.bottom) > texels.height)
        return D3DERR_INVALIDCALL;
    if (info.block)
    {
        // Block formats lock whole blocks: the corners lie on the 4 x 4 grid, or the far ones on
        // the level's edge.
        const bool rightOk = r.right % 4 == 0 || static_cast<uint32_t>(r.right) == texels.width;
        // With a width of 10, a right edge of 8 or 10 is accepted and 9 is refused; the bottom
        // edge follows the same rule against the height.
        const bool bottomOk = r.bottom % 4 == 0 || static_cast<uint32_t>(r.bottom) == texels.height;
        if (r.left % 4 != 0 || r.top % 4 != 0 || !rightOk || !bottomOk)
            return D3DERR_INVALIDCALL;
        // Pixel positions become block positions. In D3DFMT_DXT1 a corner at left 8, top 4 is
        // block row 1 plus 2 blocks of 8 bytes.
        locked->pBits = texels.Row(static_cast<uint32_t>(r.top) / 4) + size_t(r.left / 4) * info.bytes;
    }
    else
    {
        locked->pBits = texels.Row(static_cast<uint32_t>(r.top)) + size_t(r.left) * info.bytes;
    }
    // This is the step between stored rows, padding included; for block formats that means from
    // one row of blocks to the next.
    locked->Pitch = static_cast<INT>(texels.pitch);
    texels.locked = true;
    return D3D_OK;
}

HRESULT UnlockTexels(Texels& texels)
{
    if (!texels.locked)
        return D3DERR_INVALIDCALL;
    texels.locked = false;
    return D3D_OK;
}

// ---- The control ------------------------------------------------------------------------------------

namespace
{
// The control reads a device's objects under the device's lock, without counting itself as a
// second thread inside the device.
std::unique_lock<std::recursive_mutex> D3D9ControlLock(const ObjectBase& object)
{
    // With no device, or one that is gone, the returned lock is empty and guards nothing. Callers
    // must keep the result in a named variable, or the mutex is let go at once.
    DeviceImpl* device = object.device && !object.device->gone ? object.device : nullptr;
    return device ? std::unique_lock<std::recursive_mutex>(device->mutex) : std::unique_lock<std::recursive_mutex>();
}
}

// Puts the registry back to its starting state and destroys every registered object, whatever its
// reference count. Pointers from before the call are dangling afterwards, and ids start again at
// 1, so old ids may name new objects.
void Control::ResetAll()
{
    World& world = World::Get();
    std::map<uint32_t, World::Entry> entries;
    {
        std::lock_guard<std::mutex> guard(world.lock);
        // The entries are swapped out under the lock and destroyed after it. Destructors that take
        // the World lock then don't deadlock, and they find a registry that is already empty.
        entries.swap(world.entries);
        world.lastId = 0;
        world.released.clear();
        world.errors.clear();
        world.journal.clear();
        world.journalSequence = 0;
        world.journalEnabled = true;
        world.callHook = nullptr;
        // Has to follow the changes to journalEnabled and callHook, just as it does in
        // SetJournalEnabled and SetCallHook.
        world.UpdateCallsWatched();
        world.faults = {};
        world.pitchAlignment = 0;
        world.meshFault = MeshFault::None;
        world.queryScripts.clear();
        world.profile = DefaultProfile();
        world.drawing = false;
    }
    entries.clear();
}

void Control::SetProfile(const MachineProfile& profile)
{
    World& world = World::Get();
    std::lock_guard<std::mutex> guard(world.lock);
    world.profile = profile;
}

// A snapshot in ascending id order, which the map provides. Released objects are in it too, with
// alive false, until they are evicted.
std::vector<ObjectRecord> Control::Objects()
{
    World& world = World::Get();
    std::lock_guard<std::mutex> guard(world.lock);
    std::vector<ObjectRecord> records;
    records.reserve(world.entries.size());
    for (const auto& [id, entry] : world.entries)
        records.push_back(entry.record);
    return records;
}

size_t Control::RecordCount()
{
    World& world = World::Get();
    std::lock_guard<std::mutex> guard(world.lock);
    return world.entries.size();
}

// Returns a copy, because the pointer from RecordOf is good only while the lock is held. A
// released object still has a record here until its shell is evicted; after that the result is
// nullopt.
std::optional<ObjectRecord> Control::Record(uint32_t id)
{
    World& world = World::Get();
    std::lock_guard<std::mutex> guard(world.lock);
    const ObjectRecord* record = world.RecordOf(id);
    return record ? std::optional<ObjectRecord>(*record) : std::nullopt;
}

uint32_t Control::IdOf(const IUnknown* object)
{
    const ObjectBase* base = BaseOf(object);
    return base ? base->id : 0;
}

std::vector<ObjectRecord> Control::LiveObjects(ObjectKind kind)
{
    std::vector<ObjectRecord> live;
    // Objects takes the World lock itself, so this method must not hold it. The filter then runs
    // on the copy.
    for (const ObjectRecord& record : Objects())
        if (record.alive && !record.implicit && record.kind == kind)
            live.push_back(record);
    return live;
}

std::vector<ObjectRecord> Control::LiveObjects(ObjectKind kind, D3DPOOL pool)
{
    std::vector<ObjectRecord> live = LiveObjects(kind);
    std::erase_if(live, [pool](const ObjectRecord& record) { return record.pool != pool; });
    return live;
}

// Lists objects that outlived their device: still alive while the device's record is dead or
// missing. If device #2 has been released and texture #5 with deviceId 2 hasn't, #5 is listed.
// Implicit objects, devices and objects with no device id are left out.
std::vector<ObjectRecord> Control::Leaks()
{
    World& world = World::Get();
    std::lock_guard<std::mutex> guard(world.lock);
    std::vector<ObjectRecord> leaks;
    for (const auto& [id, entry] : world.entries)
    {
        const ObjectRecord& record = entry.record;
        if (!record.alive || record.implicit || !record.deviceId || record.kind == ObjectKind::Device)
            continue;
        const ObjectRecord* device = world.RecordOf(record.deviceId);
        if (!device || !device->alive)
            leaks.push_back(record);
    }
    return leaks;
}

std::vector<std::string> Control::Errors()
{
    World& world = World::Get();
    std::lock_guard<std::mutex> guard(world.lock);
    return world.errors;
}

void Control::ClearErrors()
{
    World& world = World::Get();
    std::lock_guard<std::mutex> guard(world.lock);
    world.errors.clear();
}

// Blocks with no time limit until the list holds at least count errors. It counts all errors held,
// not new ones, so ones already there may satisfy it at once, and ClearErrors starts the tally
// again.
void Control::WaitForErrors(size_t count)
{
    World& world = World::Get();
    std::unique_lock<std::mutex> guard(world.lock);
    world.errorsChanged.wait(guard, [&] { return world.errors.size() >= count; });
}

void Control::SetJournalEnabled(bool enabled)
{
    World& world = World::Get();
    std::lock_guard<std::mutex> guard(world.lock);
    world.journalEnabled = enabled;
    world.UpdateCallsWatched();
}

std::vector<JournalEntry> Control::Journal()
{
    World& world = World::Get();
    std::lock_guard<std::mutex> guard(world.lock);
    return world.journal;
}

std::vector<JournalEntry> Control::Journal(std::string_view name)
{
    std::vector<JournalEntry> entries = Journal();
    // Names must match in full. The entries keep their sequence numbers, so gaps show where other
    // calls came between.
    std::erase_if(entries, [name](const JournalEntry& entry) { return entry.name != name; });
    return entries;
}

void Control::ClearJournal()
{
    World& world = World::Get();
    std::lock_guard<std::mutex> guard(world.lock);
    // The sequence counter isn't touched, so entries made later go on from the old numbers;
    // ResetAll is what restarts it.
    world.journal.clear();
}

// The hook runs on the thread that makes the call, after its journal entry has been written. An
// empty function takes the hook away.
void Control::SetCallHook(std::function<void(std::string_view)> hook)
{
    World& world = World::Get();
    std::lock_guard<std::mutex> guard(world.lock);
    world.callHook = std::move(hook);
    world.UpdateCallsWatched();
}

bool DeviceImpl::journalOn() const
{
    World& world = World::Get();
    // A cheap test that avoids the mutex when nothing watches the calls. It may also be set for
    // the hook alone, so the journal's own flag still has to be read under the lock.
    if (!world.callsWatched.load(std::memory_order_relaxed))
        return false;
    std::lock_guard<std::mutex> guard(world.lock);
    return world.journalEnabled;
}

// One journal entry for the device (0: the Direct3D object), then the call hook.
static void NoteJournalCall(uint32_t deviceId, const char* name, std::string arguments)
{
    World& world = World::Get();
    if (!world.callsWatched.load(std::memory_order_relaxed))
        return;
    std::function<void(std::string_view)> hook;
    {
        std::lock_guard<std::mutex> guard(world.lock);
        // The number is drawn and the entry added under one lock, so the journal's order and its
        // sequence numbers agree across threads. With the journal off, the hook below still runs.
        if (world.journalEnabled)
            world.journal.push_back(
                JournalEntry{++world.journalSequence, Win32::GetCurrentThreadId(), deviceId, name, std::move(arguments)});
        // The hook is copied here and run after the lock is let go, so it can call Control methods
        // without deadlock. It also means that a hook just replaced on another thread may still
        // run once more.
        hook = world.callHook;
    }
    if (hook)
        hook(name);
}

void NoteDirect3DCall(const char* name, std::string arguments)
{
    NoteJournalCall(0, name, std::move(arguments));
}

void DeviceImpl::NoteCall(const char* name, std::string arguments)
{
    NoteJournalCall(id, name, std::move(arguments));
}

// Replaces whatever was planned for this point and doesn't add to it; a count of 0 cancels the
// plan. Without a result, TakeFault hands back the real result it was given.
void Control::FailNext(FaultPoint point, uint32_t count, std::optional<HRESULT> result)
{
    if (point >= FaultPoint::Count)
        return;
    World& world = World::Get();
    std::lock_guard<std::mutex> guard(world.lock);
    world.faults[static_cast<size_t>(point)] = World::Fault{count, result};
}

void Control::SetPitchAlignment(uint32_t bytes)
{
    World& world = World::Get();
    std::lock_guard<std::mutex> guard(world.lock);
    world.pitchAlignment = bytes;
}

void Control::ScriptQuery(uint32_t pendingPolls, std::optional<DWORD> count)
{
    World& world = World::Get();
    std::lock_guard<std::mutex> guard(world.lock);
    world.queryScripts.push_back(World::QueryScript{pendingPolls, count});
}

// Returns the level's bytes without the padding between rows: 6 rows of 40 bytes at a pitch of 64
// come back as 240 bytes, not 384. Anything that isn't one of this program's surfaces gives an
// empty vector.
std::vector<uint8_t> Control::SurfaceBytes(IDirect3DSurface9* surface)
{
    auto* impl = dynamic_cast<SurfaceImpl*>(BaseOf(surface));
    if (!impl)
        return {};
    const auto guard = D3D9ControlLock(*impl);
    // Runs before the copy loop and under the same lock, so the bytes below are those the device's
    // read has left in texels.
    if (impl->device && !impl->device->gone)
        impl->device->ReadTexels(*impl);
    std::vector<uint8_t> bytes;
    for (uint32_t row = 0; row < impl->texels.rows; ++row)
    {
        const uint8_t* at = impl->texels.Row(row);
        bytes.insert(bytes.end(), at, at + impl->texels.rowBytes);
    }
    return bytes;
}

// Calls pattern once for each pixel, row by row from the top, with the device's mutex held
// throughout. It returns false for a foreign chain, an empty pattern or an index past the last
// back buffer.
bool Control::FillBackBuffer(IDirect3DSwapChain9* swapChain, uint32_t index,
                             const std::function<D3DCOLOR(uint32_t, uint32_t)>& pattern)
{
    auto* chain = dynamic_cast<SwapChainImpl*>(BaseOf(swapChain));
    if (!chain || !pattern)
        return false;
    const auto guard = D3D9ControlLock(*chain);
    if (index >= chain->backBuffers.size())
        return false;
    SurfaceImpl& back = *chain->backBuffers[index];
    Texels& texels = back.texels;
    for (uint32_t y = 0; y < texels.height; ++y)
        for (uint32_t x = 0; x < texels.width; ++x)
            WriteColour(texels, x, y, pattern(x, y));
    if (chain->device && !chain->device->gone)
    {
        // The whole level has just been gone over, so the flag is cleared before WroteTexels is
        // told of the full rectangle.
        back.gpuNewer = false;
        chain->device->WroteTexels(back, RECT{0, 0, static_cast<LONG>(texels.width), static_cast<LONG>(texels.height)});
    }
    return true;
}

uint32_t Control::PresentCount(IDirect3DSwapChain9* swapChain)
{
    auto* chain = dynamic_cast<SwapChainImpl*>(BaseOf(swapChain));
    if (!chain)
        return 0;
    const auto guard = D3D9ControlLock(*chain);
    return chain->presents;
}

void Control::SetDrawing(bool on)
{
    World& world = World::Get();
    std::lock_guard<std::mutex> guard(world.lock);
    world.drawing = on;
}

bool Control::DrawingAvailable()
{
    return ProbeDrawing().available;
}

std::string Control::DrawingRenderer()
{
    return ProbeDrawing().available ? ProbeDrawing().renderer : std::string();
}

bool Control::Draws(IDirect3DDevice9* device)
{
    DeviceImpl* impl = DeviceOf(device);
    if (!impl)
        return false;
    // Locks the mutex directly and not through DeviceCall, so a look from a controlling thread
    // isn't reported as a second thread inside the device.
    std::lock_guard<std::recursive_mutex> guard(impl->mutex);
    return impl->renderer != nullptr;
}

void Control::FinishDrawing(IDirect3DDevice9* device)
{
    DeviceImpl* impl = DeviceOf(device);
    if (!impl)
        return;
    std::lock_guard<std::recursive_mutex> guard(impl->mutex);
    if (impl->renderer)
        impl->renderer->Finish();
}

uint64_t Control::DrawCount(IDirect3DDevice9* device)
{
    DeviceImpl* impl = DeviceOf(device);
    if (!impl)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(impl->mutex);
    return impl->draws;
}

namespace
{
// Runs a change of a device's loss script under its lock; nothing for what is no device.
void D3D9SteerDevice(IDirect3DDevice9* device, const std::function<void(DeviceImpl&)>& change)
{
    // The change runs with the device's mutex held, so a device call that holds it sees either all
    // of the change or none.
    if (DeviceImpl* impl = DeviceOf(device))
    {
        std::lock_guard<std::recursive_mutex> guard(impl->mutex);
        change(*impl);
    }
}
}

void Control::LoseDevice(IDirect3DDevice9* device)
{
    D3D9SteerDevice(device, [](DeviceImpl& d) {
        d.cooperative = DeviceImpl::Cooperative::Lost;
        // The poll count starts from zero with each loss, so polls made during an earlier one
        // don't carry over.
        d.lostPolls = 0;
    });
}

void Control::LoseAtPresent(IDirect3DDevice9* device, uint32_t nth)
{
    D3D9SteerDevice(device, [nth](DeviceImpl& d) { d.loseAtPresent = nth; });
}

void Control::NotResetAfterPolls(IDirect3DDevice9* device, uint32_t polls)
{
    D3D9SteerDevice(device, [polls](DeviceImpl& d) { d.notResetAfterPolls = polls; });
}

void Control::MakeNotReset(IDirect3DDevice9* device)
{
    D3D9SteerDevice(device, [](DeviceImpl& d) { d.cooperative = DeviceImpl::Cooperative::NotReset; });
}

void Control::FailCooperativeLevel(IDirect3DDevice9* device, uint32_t count)
{
    D3D9SteerDevice(device, [count](DeviceImpl& d) { d.failCooperative = count; });
}

void Control::FailReset(IDirect3DDevice9* device, uint32_t count, HRESULT result)
{
    // Count and result are set in one step under the lock, so a new count is never paired with an
    // old result.
    D3D9SteerDevice(device, [count, result](DeviceImpl& d) {
        d.failReset = count;
        d.failResetResult = result;
    });
}
}
