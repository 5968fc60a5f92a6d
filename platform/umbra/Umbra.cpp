/*
 * Keeps reference-counted scene records and, on a camera's request, tells a commander which
 * objects of the camera's cell to draw. One LibraryState, reached through g_state, exists between
 * init and exit; it knows the live records by address and takes its memory through the engine's
 * services. Records are made by the create functions and go through Release when their count
 * reaches zero. resolveVisibility hands over to Resolver::Run, which sends the view, an optional
 * depth pass, the occlusion queries and then the visible instances. The Control functions steer
 * and observe this through ControlRecords, which is separate from the library's lifetime.
 */
#include "platform/umbra/Umbra.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <new>
#include <unordered_map>
#include <utility>

namespace Umbra
{
// ---- The test control's own records (plain process memory, not the library's)
namespace
{
// Both maps are keyed by object address. In queryMarks the presence of a key asks for a query and
// the value is its wait flag; in occluded the value itself decides.
struct ControlRecords
{
    std::vector<int32_t> log;
    bool logging = true;
    std::map<const void*, bool> queryMarks;
    std::map<const void*, bool> occluded;
    int32_t errors = 0;
    std::string lastError;
};

// A function static, so it is built on first use and outlives exit: errors and the command log can
// still be read once the library has stopped.
ControlRecords& Records()
{
    static ControlRecords records;
    return records;
}
}

// ---- The library's state: everything in it lives in memory taken through the services.
class LibraryState;
namespace
{
LibraryState* g_state = nullptr;
}

class LibraryState
{
public:
    // Lets the standard containers use the services' memory. It holds no state, since Take and
    // Give find the library through g_state, so instances compare equal and containers may free
    // each other's blocks.
    template <class T>
    struct Allocator
    {
        using value_type = T;
        Allocator() = default;
        template <class U>
        Allocator(const Allocator<U>&)
        {
        }
        T* allocate(size_t count)
        {
            void* block = Take(count * sizeof(T));
            // Containers can't handle a null block, so a failed Take becomes an exception. Code
            // that grows a container therefore catches bad_alloc and turns it into a report.
            if (!block)
                throw std::bad_alloc();
            return static_cast<T*>(block);
        }
        void deallocate(T* block, size_t) { Give(block); }
        template <class U>
        bool operator==(const Allocator<U>&) const
        {
            return true;
        }
    };

    explicit LibraryState(LibraryDefs::Services* services) : services(services) {}

    // Counts a block in outstanding when the services deliver one; a refused request leaves the
    // count alone. Each block taken here must go back through Give to keep the count balanced.
    static void* Take(size_t bytes)
    {
        if (!g_state)
            return nullptr;
        void* block = g_state->services->AllocateMemory(bytes);
        if (block)
            ++g_state->outstanding;
        return block;
    }
    static void Give(void* block)
    {
        if (!block || !g_state)
            return;
        g_state->services->ReleaseMemory(block);
        --g_state->outstanding;
    }
    // Records the error even when the library isn't running; the engine's services hear of it only
    // while there is a state to reach them through.
    static void Report(const char* message)
    {
        ControlRecords& records = Records();
        ++records.errors;
        records.lastError = message;
        if (g_state)
            g_state->services->ReportError(message);
    }

    // A new record in library memory, registered as alive with one reference.
    template <class T, class... Args>
    static T* Make(Args&&... args)
    {
        if (!g_state)
            return nullptr;
        void* block = Take(sizeof(T));
        if (!block)
        {
            Report("Out of memory");
            return nullptr;
        }
        T* record = new (block) T(std::forward<Args>(args)...);
        // Registering needs memory of its own. If that fails, the finished record is destroyed and
        // its block given back, so the caller sees null and nothing stays behind.
        try
        {
            g_state->alive.emplace(static_cast<const ReferenceCount*>(record), record);
        }
        catch (const std::bad_alloc&)
        {
            record->~T();
            Give(block);
            Report("Out of memory");
            return nullptr;
        }
        return record;
    }

    static void AddReference(const ReferenceCount* record)
    {
        if (record)
            ++record->m_count;
    }

    // Drops one reference of a record known by address only: a record that is not alive is
    // reported without being touched.
    static void Release(const ReferenceCount* record)
    {
        if (!g_state || !record)
            return;
        // The lookup uses the address alone, so a stale pointer is not dereferenced. The map's
        // value also supplies the non-const record that Retire needs.
        auto found = g_state->alive.find(record);
        if (found == g_state->alive.end())
        {
            Report(IsQuarantined(record) ? "Released more often than referenced" : "Release of an unknown record");
            return;
        }
        // With a count of 2 the first release leaves 1 and returns; the second reaches 0 and
        // retires the record.
        if (--record->m_count > 0)
            return;
        Retire(found->second);
    }

    // The last reference went: what the record holds is let go at once, its memory only after a
    // while, so that one release too many still finds a record to report about.
    static void Retire(ReferenceCount* record)
    {
        // Leaves the live map first, so a further release of this address is reported rather than
        // counted below zero.
        g_state->alive.erase(record);
        // A test's marks belong to the record, not to whatever comes next at its address.
        Records().queryMarks.erase(record);
        Records().occluded.erase(record);
        if (auto* object = dynamic_cast<Object*>(record))
        {
            auto& objects = g_state->objects;
            objects.erase(std::remove(objects.begin(), objects.end(), object), objects.end());
        }
        // Can come back into Retire: the last object using a model retires the model too, which
        // then takes its quarantine place before the object does.
        ReleaseReferences(record);
        auto& quarantine = g_state->quarantine;
        // The first 1024 retired records are appended. After that the list works as a ring: record
        // 1025 swaps with slot 0, the old occupant of slot 0 is freed below, and quarantineNext
        // moves to 1. While a record waits here its block is still taken, so a new record can't
        // appear at its address.
        if (quarantine.size() < kQuarantine)
        {
            try
            {
                quarantine.push_back(record);
                // If the append throws instead, control falls through to Free and the record
                // simply skips the quarantine.
                return;
            }
            catch (const std::bad_alloc&)
            {
            }
        }
        else
        {
            std::swap(quarantine[g_state->quarantineNext], record);
            g_state->quarantineNext = (g_state->quarantineNext + 1) % kQuarantine;
        }
        Free(record);
    }

    // A linear search over at most 1024 entries, done just to choose the wording of an error.
    static bool IsQuarantined(const ReferenceCount* record)
    {
        const auto& quarantine = g_state->quarantine;
        return std::find(quarantine.begin(), quarantine.end(), record) != quarantine.end();
    }

    // Runs the destructor in place and then returns the block. The base pointer serves as the
    // block address, which relies on ReferenceCount lying at the start of each record.
    static void Free(ReferenceCount* record)
    {
        record->~ReferenceCount();
        Give(record);
    }

    // Drops the references a record holds (and forgets them).
    static void ReleaseReferences(ReferenceCount* record)
    {
        // The pointers are moved out and nulled before any release, so the record no longer refers
        // to something that may be retired by the loop below. Two slots are enough: an object
        // holds a cell and a model, a camera just a cell.
        const ReferenceCount* held[2] = {nullptr, nullptr};
        if (auto* object = dynamic_cast<Object*>(record))
        {
            held[0] = object->m_cell;
            held[1] = object->m_model;
            object->m_cell = nullptr;
            object->m_model = nullptr;
        }
        if (auto* camera = dynamic_cast<Camera*>(record))
        {
            held[0] = camera->m_cell;
            camera->m_cell = nullptr;
        }
        for (const ReferenceCount* reference : held)
            if (reference)
                Release(reference);
    }

    // At exit: everything goes without following references.
    static void FreeEverything()
    {
        // A separate first pass, because the map has no useful order: a model may be freed before
        // the object that points to it.
        for (auto& [key, record] : g_state->alive)
        {
            if (auto* object = dynamic_cast<Object*>(record))
            {
                object->m_cell = nullptr;
                object->m_model = nullptr;
            }
            if (auto* camera = dynamic_cast<Camera*>(record))
                camera->m_cell = nullptr;
        }
        while (!g_state->alive.empty())
        {
            ReferenceCount* record = g_state->alive.begin()->second;
            // Erased before Free, so the map does not hold the address of a freed record.
            g_state->alive.erase(g_state->alive.begin());
            Free(record);
        }
        for (ReferenceCount* record : g_state->quarantine)
            Free(record);
        g_state->quarantine.clear();
        g_state->objects.clear();
    }

    // Returns -1 for an address that isn't alive or when the library isn't running. Just the
    // address is looked up, so a retired record may be asked about as well.
    static int32_t CountOf(const void* record)
    {
        if (!g_state)
            return -1;
        auto found = g_state->alive.find(static_cast<const ReferenceCount*>(record));
        return found == g_state->alive.end() ? -1 : found->second->m_count;
    }

    // Used until the end of exit, so the engine must keep its services object alive that long.
    LibraryDefs::Services* services;
    // Blocks taken and not yet given back, including the state's own block, container storage and
    // quarantined records.
    int64_t outstanding = 0;
    uint64_t nextSerial = 1;
    std::unordered_map<const ReferenceCount*, ReferenceCount*, std::hash<const ReferenceCount*>,
                       std::equal_to<const ReferenceCount*>,
                       Allocator<std::pair<const ReferenceCount* const, ReferenceCount*>>>
        alive;
    // In creation order.
    std::vector<Object*, Allocator<Object*>> objects;
    // Hardware query indices handed to the services.
    std::vector<int32_t, Allocator<int32_t>> queries;
    // Records whose last reference went, oldest replaced first.
    static constexpr size_t kQuarantine = 1024;
    std::vector<ReferenceCount*, Allocator<ReferenceCount*>> quarantine;
    // The slot to be replaced next once the quarantine is full; it stays 0 until then.
    size_t quarantineNext = 0;
};

// A class rather than a free function because Commander and Viewer name it as a friend, which lets
// it set what their getters return.
class Resolver
{
public:
    static void Run(const Camera& camera, Commander& commander);

private:
    // Logs before calling, so if a command starts another resolve, the log still shows the outer
    // command first.
    static void Send(Commander& commander, Commander::Command code)
    {
        if (Records().logging)
            Records().log.push_back(code);
        commander.command(code);
    }
};

// ---- Services' defaults

void LibraryDefs::Services::ReportError(const char*) {}

void* LibraryDefs::Services::AllocateMemory(size_t bytes)
{
    // malloc may answer a request for zero bytes with null, which callers would read as out of
    // memory; asking for one byte avoids that.
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void LibraryDefs::Services::ReleaseMemory(void* block)
{
    std::free(block);
}

bool LibraryDefs::Services::CreateOcclusionQuery(int32_t)
{
    return true;
}

void LibraryDefs::Services::ReleaseOcclusionQuery(int32_t) {}

// ---- Library

bool Library::init(int32_t, int32_t, LibraryDefs::Services* services)
{
    if (!services)
        return false;
    if (g_state)
    {
        // Goes straight to the services passed in, which may differ from the running ones, so this
        // error does not show up in ErrorCount.
        services->ReportError("The occlusion library is already running");
        return false;
    }
    void* block = services->AllocateMemory(sizeof(LibraryState));
    if (!block)
    {
        services->ReportError("Out of memory");
        return false;
    }
    g_state = new (block) LibraryState(services);
    // The state's own block came directly from the services, before Take could count it, so it is
    // entered by hand.
    g_state->outstanding = 1;
    return true;
}

void Library::exit()
{
    if (!g_state)
        return;
    // Whatever the engine did not release goes now.
    LibraryState::FreeEverything();
    for (int32_t index : g_state->queries)
        g_state->services->ReleaseOcclusionQuery(index);
    // Copied out because the state that holds the pointer is destroyed before its block is
    // released.
    LibraryDefs::Services* services = g_state->services;
    LibraryState* state = g_state;
    // g_state must still be set here: the containers return their storage through Give, which does
    // nothing without it. Clearing it first would leak that storage.
    state->~LibraryState();
    g_state = nullptr;
    services->ReleaseMemory(state);
}

bool Library::isInitialised()
{
    return g_state != nullptr;
}

// ---- Records

void ReferenceCount::release() const
{
    LibraryState::Release(this);
}

// Gives an axis-aligned box in the model's own space. A sphere at (1, 0, 0) with radius 2 yields
// (-1, -2, -2) to (3, 2, 2). A kind other than SPHERE is read as a box model.
void Model::getBounds(Vector3& minimum, Vector3& maximum) const
{
    if (m_kind == SPHERE)
    {
        const auto& sphere = static_cast<const SphereModel&>(*this);
        const Vector3& c = sphere.getCentre();
        const float r = sphere.getRadius();
        minimum = {c.x - r, c.y - r, c.z - r};
        maximum = {c.x + r, c.y + r, c.z + r};
        return;
    }
    const auto& box = static_cast<const OBBModel&>(*this);
    minimum = box.getMinimum();
    maximum = box.getMaximum();
}

SphereModel* SphereModel::create(const Vector3& centre, float radius)
{
    // The radius loses its sign so that the bounds stay ordered and the frustum test can compare
    // against -radius.
    return LibraryState::Make<SphereModel>(centre, std::fabs(radius));
}

OBBModel* OBBModel::create(const Vector3& minimum, const Vector3& maximum)
{
    // Sorts each axis on its own, so any two opposite corners will do: (3, 0, 5) and (1, 2, 4)
    // become low (1, 0, 4) and high (3, 2, 5).
    const Vector3 low{std::min(minimum.x, maximum.x), std::min(minimum.y, maximum.y), std::min(minimum.z, maximum.z)};
    const Vector3 high{std::max(minimum.x, maximum.x), std::max(minimum.y, maximum.y), std::max(minimum.z, maximum.z)};
    return LibraryState::Make<OBBModel>(low, high);
}

Cell* Cell::create()
{
    return LibraryState::Make<Cell>();
}

Object* Object::create(Model* model)
{
    if (!g_state)
        return nullptr;
    // CountOf gives -1 for a null, retired or foreign pointer, so the model is checked without
    // reading its memory.
    if (!model || LibraryState::CountOf(model) < 0)
    {
        LibraryState::Report("An object needs a live model");
        return nullptr;
    }
    Object* object = LibraryState::Make<Object>(model, g_state->nextSerial);
    if (!object)
        return nullptr;
    try
    {
        g_state->objects.push_back(object);
    }
    catch (const std::bad_alloc&)
    {
        // Undoes the creation by hand: the object has not yet taken its reference on the model, so
        // going through Release would drop one that was never added.
        object->m_model = nullptr;
        g_state->alive.erase(object);
        LibraryState::Free(object);
        LibraryState::Report("Out of memory");
        return nullptr;
    }
    // The serial and the model's reference change only after success, so a failed creation uses up
    // neither.
    ++g_state->nextSerial;
    LibraryState::AddReference(model);
    return object;
}

Object::~Object() = default;

void Object::setCell(Cell* cell)
{
    if (cell == m_cell)
        return;
    // The new cell is referenced before the old one is let go. A null cell is allowed and leaves
    // the object in no cell, since AddReference ignores null.
    LibraryState::AddReference(cell);
    if (m_cell)
        m_cell->release();
    m_cell = cell;
}

void Object::set(Property property, bool value)
{
    switch (property)
    {
    case ENABLED:
        m_enabled = value;
        break;
    case UNBOUNDED:
        m_unbounded = value;
        break;
    case OCCLUDER:
        m_occluder = value;
        break;
    default:
        LibraryState::Report("Unknown object property");
        break;
    }
}

bool Object::test(Property property) const
{
    switch (property)
    {
    case ENABLED:
        return m_enabled;
    case UNBOUNDED:
        return m_unbounded;
    case OCCLUDER:
        return m_occluder;
    default:
        LibraryState::Report("Unknown object property");
        return false;
    }
}

Camera* Camera::create()
{
    return LibraryState::Make<Camera>();
}

Camera::~Camera() = default;

void Camera::setCell(Cell* cell)
{
    // Setting the same cell again must not touch the counts.
    if (cell == m_cell)
        return;
    LibraryState::AddReference(cell);
    if (m_cell)
        m_cell->release();
    m_cell = cell;
}

void Camera::setParameters(int32_t width, int32_t height, uint32_t options, float, float)
{
    // Sizes below one pixel are raised to one, so 0 by -5 is stored as 1 by 1. The two float
    // arguments are ignored.
    m_width = std::max(width, 1);
    m_height = std::max(height, 1);
    m_options = options;
}

void Camera::resolveVisibility(Commander* commander, int32_t, float) const
{
    if (!g_state)
        return;
    if (!commander || !m_cell)
    {
        LibraryState::Report(commander ? "The camera has no cell" : "No commander");
        return;
    }
    // Run builds its lists in library memory, so a refused allocation arrives here as an exception
    // and ends the resolve with a report instead of reaching the engine.
    try
    {
        Resolver::Run(*this, *commander);
    }
    catch (const std::bad_alloc&)
    {
        LibraryState::Report("Out of memory");
    }
}

// ---- Geometry

namespace
{
// Treats the point as a row vector: translation sits in row 3 and the result is divided by w. A w
// of zero is replaced by 1 to avoid dividing by zero.
Vector3 TransformPoint(const Matrix4x4& m, const Vector3& p)
{
    Vector3 out;
    const float x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    const float y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    const float z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
    float w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    if (w == 0.0f)
        w = 1.0f;
    out.x = x / w;
    out.y = y / w;
    out.z = z / w;
    return out;
}

// With row vectors the product applies a first and b second, so the order of the arguments
// matters.
Matrix4x4 Multiply(const Matrix4x4& a, const Matrix4x4& b)
{
    Matrix4x4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[r][k] * b.m[k][c];
            out.m[r][c] = sum;
        }
    return out;
}

// Planes a x + b y + c z + d >= 0 inside, normals of unit length.
struct Plane
{
    float a, b, c, d;
    float Distance(const Vector3& p) const { return a * p.x + b * p.y + c * p.z + d; }
};

Plane Normalised(float a, float b, float c, float d)
{
    const float length = std::sqrt(a * a + b * b + c * c);
    // A plane without a direction gets distance 1 everywhere, so a degenerate frustum side rejects
    // nothing.
    if (length == 0.0f)
        return Plane{0.0f, 0.0f, 0.0f, 1.0f};
    return Plane{a / length, b / length, c / length, d / length};
}

// The planes are in camera space with +z into the screen, in the order near, far, left, right,
// bottom, top.
void FrustumPlanes(const Frustum& f, Plane (&planes)[6])
{
    planes[0] = Normalised(0.0f, 0.0f, 1.0f, -f.zNear);
    planes[1] = Normalised(0.0f, 0.0f, -1.0f, f.zFar);
    if (f.type == Frustum::ORTHOGRAPHIC)
    {
        planes[2] = Normalised(1.0f, 0.0f, 0.0f, -f.left);
        planes[3] = Normalised(-1.0f, 0.0f, 0.0f, f.right);
        planes[4] = Normalised(0.0f, 1.0f, 0.0f, -f.bottom);
        planes[5] = Normalised(0.0f, -1.0f, 0.0f, f.top);
        return;
    }
    // Perspective sides pass through the eye, hence d = 0. With zNear 1 and left -1 the left plane
    // is (1, 0, 1) scaled to unit length: the point (0, 0, 5) lies about 3.5 inside, (-10, 0, 5)
    // about 3.5 outside.
    const float n = f.zNear;
    planes[2] = Normalised(n, 0.0f, -f.left, 0.0f);
    planes[3] = Normalised(-n, 0.0f, f.right, 0.0f);
    planes[4] = Normalised(0.0f, n, -f.bottom, 0.0f);
    planes[5] = Normalised(0.0f, -n, f.top, 0.0f);
}

// The bits of the index choose the high side of x, y and z: corner 5 (binary 101) has high x, low
// y and high z. The query's triangle list depends on this numbering.
void BoxCorners(const Vector3& low, const Vector3& high, Vector3 (&corners)[8])
{
    for (int i = 0; i < 8; ++i)
        corners[i] = Vector3{(i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z};
}

// The model's centre in cell space.
Vector3 CellCentre(const Object& object)
{
    Vector3 low, high;
    object.getModel()->getBounds(low, high);
    return TransformPoint(object.getObjectToCellMatrix(),
                          Vector3{(low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f});
}
}

Matrix4x4 Invert(const Matrix4x4& matrix)
{
    // Gauss-Jordan elimination with partial pivoting, in double for a stable answer.
    double a[4][8];
    // The left half starts as the matrix and the right half as the identity; the row steps that
    // turn the left into the identity turn the right into the inverse.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c)
            a[r][c] = c < 4 ? matrix.m[r][c] : (c - 4 == r ? 1.0 : 0.0);
    for (int column = 0; column < 4; ++column)
    {
        int pivot = column;
        for (int r = column + 1; r < 4; ++r)
            if (std::fabs(a[r][column]) > std::fabs(a[pivot][column]))
                pivot = r;
        // No usable pivot means the matrix can't be inverted; the caller gets a default Matrix4x4
        // and no error.
        if (std::fabs(a[pivot][column]) < 1e-12)
            return Matrix4x4();
        if (pivot != column)
            for (int c = 0; c < 8; ++c)
                std::swap(a[pivot][c], a[column][c]);
        const double scale = 1.0 / a[column][column];
        for (int c = 0; c < 8; ++c)
            a[column][c] *= scale;
        for (int r = 0; r < 4; ++r)
        {
            if (r == column || a[r][column] == 0.0)
                continue;
            // Copied first, because the loop overwrites a[r][column] on its way.
            const double factor = a[r][column];
            for (int c = 0; c < 8; ++c)
                a[r][c] -= factor * a[column][c];
        }
    }
    Matrix4x4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = static_cast<float>(a[r][c + 4]);
    return out;
}

// Errs towards visible: a shape is rejected only when it lies wholly outside one single plane. A
// large box near a frustum corner can thus pass without really meeting it.
bool MeetsFrustum(const Model& model, const Matrix4x4& objectToCell, const Matrix4x4& cellToCamera,
                  const Frustum& frustum)
{
    Plane planes[6];
    FrustumPlanes(frustum, planes);
    const Matrix4x4 toCamera = Multiply(objectToCell, cellToCamera);
    if (model.getKind() == Model::SPHERE)
    {
        const auto& sphere = static_cast<const SphereModel&>(model);
        const Vector3 centre = TransformPoint(toCamera, sphere.getCentre());
        // A scaled sphere is bounded by the sphere of its longest axis.
        float longest = 0.0f;
        for (int r = 0; r < 3; ++r)
            longest = std::max(longest, std::sqrt(toCamera.m[r][0] * toCamera.m[r][0] +
                                                  toCamera.m[r][1] * toCamera.m[r][1] +
                                                  toCamera.m[r][2] * toCamera.m[r][2]));
        // With radius 2 and a longest axis of 1.5 the limit is 3: a centre 2.5 outside a plane is
        // kept, one 3.5 outside is rejected.
        const float radius = sphere.getRadius() * longest;
        for (const Plane& plane : planes)
            if (plane.Distance(centre) < -radius)
                return false;
        return true;
    }
    Vector3 low, high;
    model.getBounds(low, high);
    Vector3 corners[8];
    BoxCorners(low, high, corners);
    for (Vector3& corner : corners)
        corner = TransformPoint(toCamera, corner);
    for (const Plane& plane : planes)
    {
        bool allOutside = true;
        for (const Vector3& corner : corners)
            if (plane.Distance(corner) >= 0.0f)
            {
                allOutside = false;
                break;
            }
        if (allOutside)
            return false;
    }
    return true;
}

// ---- The commander's getters

void* Commander::Instance::getUserPointer() const
{
    return m_object ? m_object->getUserPointer() : nullptr;
}

void Commander::Viewer::getProjectionMatrix(Matrix4x4& out, int32_t handedness) const
{
    const Frustum& f = m_frustum;
    out = Matrix4x4();
    // A frustum without width, height or depth would divide by zero, so the default matrix is
    // returned.
    const float width = f.right - f.left;
    const float height = f.top - f.bottom;
    const float depth = f.zFar - f.zNear;
    if (width == 0.0f || height == 0.0f || depth == 0.0f)
        return;
    if (f.type == Frustum::ORTHOGRAPHIC)
    {
        out.m[0][0] = 2.0f / width;
        out.m[1][1] = 2.0f / height;
        out.m[2][2] = 1.0f / depth;
        out.m[3][0] = -(f.left + f.right) / width;
        out.m[3][1] = -(f.top + f.bottom) / height;
        out.m[3][2] = -f.zNear / depth;
        out.m[3][3] = 1.0f;
    }
    else
    {
        // The 1 in m[2][3] copies z into w, which gives the perspective divide. With near 1 and
        // far 3, m[2][2] is 1.5 and m[3][2] is -1.5: z = 1 gives 0 / 1 = 0 and z = 3 gives 3 / 3 =
        // 1.
        out.m[0][0] = 2.0f * f.zNear / width;
        out.m[1][1] = 2.0f * f.zNear / height;
        out.m[2][0] = -(f.left + f.right) / width;
        out.m[2][1] = -(f.top + f.bottom) / height;
        out.m[2][2] = f.zFar / depth;
        out.m[2][3] = 1.0f;
        out.m[3][2] = -f.zNear * f.zFar / depth;
        out.m[3][3] = 0.0f;
    }
    // Row 2 is what the incoming z is multiplied by, so negating it has the effect of negating z
    // first.
    if (handedness == 2)
        for (int c = 0; c < 4; ++c)
            out.m[2][c] = -out.m[2][c];
}

bool Commander::getLine3D(Vector3& from, Vector3& to, Vector4& colour) const
{
    // Without a current line the three outputs are left as they were.
    if (!m_line)
        return false;
    from = m_line->from;
    to = m_line->to;
    colour = m_line->colour;
    return true;
}

// ---- The query

void Resolver::Run(const Camera& camera, Commander& commander)
{
    Commander::Viewer viewer;
    viewer.m_cameraToCell = camera.getCameraToCellMatrix();
    // The camera stores just one direction; the frustum test needs the other, so it is inverted
    // once for the whole resolve.
    viewer.m_cellToCamera = Invert(viewer.m_cameraToCell);
    viewer.m_frustum = camera.getFrustum();
    const Cell* cell = camera.getCell();
    ControlRecords& records = Records();

    // The objects of the camera's cell, copied first: a commander may release records.
    std::vector<Object*, LibraryState::Allocator<Object*>> inCell;
    for (Object* object : g_state->objects)
        if (object->getCell() == cell)
            inCell.push_back(object);
    // An unbounded object skips the frustum test and so passes wherever the camera looks.
    auto passes = [&](const Object& object)
    {
        return object.test(Object::UNBOUNDED) ||
               MeetsFrustum(*object.getModel(), object.getObjectToCellMatrix(), viewer.m_cellToCamera, viewer.m_frustum);
    };
    // Commands run engine code that may release objects, so the copied pointers are checked
    // against the live map before later use.
    auto alive = [](const Object* object) { return LibraryState::CountOf(object) > 0; };

    commander.m_viewer = &viewer;
    Send(commander, Commander::QUERY_BEGIN);
    Send(commander, Commander::VIEW_PARAMETERS_CHANGED);

    if (camera.getOptions() & Camera::OPTION_DEPTH_PASS)
    {
        Send(commander, Commander::DEPTH_PASS_BEGIN);
        // The translation row of camera-to-cell is the camera's position in cell space, the same
        // space CellCentre answers in.
        const Vector3 eye{viewer.m_cameraToCell.m[3][0], viewer.m_cameraToCell.m[3][1], viewer.m_cameraToCell.m[3][2]};
        std::vector<std::pair<float, Object*>, LibraryState::Allocator<std::pair<float, Object*>>> occluders;
        for (Object* object : inCell)
            if (object->test(Object::ENABLED) && object->test(Object::OCCLUDER) && passes(*object))
            {
                const Vector3 c = CellCentre(*object);
                const float dx = c.x - eye.x, dy = c.y - eye.y, dz = c.z - eye.z;
                occluders.emplace_back(dx * dx + dy * dy + dz * dz, object);
            }
        // Draws occluders nearest first. Squared distances sort the same as real ones and save the
        // root; the stable sort keeps creation order among equals.
        std::stable_sort(occluders.begin(), occluders.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [distance, object] : occluders)
        {
            if (!alive(object))
                continue;
            const Commander::Instance instance(object);
            commander.m_instance = &instance;
            Send(commander, Commander::INSTANCE_DRAW_DEPTH);
            // The instance is a local of this loop pass, so the pointer is cleared before it goes
            // out of scope.
            commander.m_instance = nullptr;
        }
        Send(commander, Commander::FLUSH_DEPTH);
        Send(commander, Commander::DEPTH_PASS_END);
    }

    // Occlusion queries for the marked objects; an answer of no pixels hides the object.
    std::vector<const Object*, LibraryState::Allocator<const Object*>> hiddenByQuery;
    int32_t index = 0;
    for (Object* object : inCell)
    {
        auto mark = records.queryMarks.find(object);
        if (mark == records.queryMarks.end() || !alive(object))
            continue;
        // Query indices are shared by all resolves. Three marked objects use 0, 1 and 2; a later
        // resolve reuses them and asks the services only for an index not seen before. exit hands
        // them back.
        if (std::find(g_state->queries.begin(), g_state->queries.end(), index) == g_state->queries.end())
        {
            g_state->services->CreateOcclusionQuery(index);
            g_state->queries.push_back(index);
        }
        Commander::OcclusionQuery query(index, mark->second);
        Vector3 low, high;
        object->getModel()->getBounds(low, high);
        Vector3 corners[8];
        BoxCorners(low, high, corners);
        std::vector<float> vertices;
        for (const Vector3& corner : corners)
        {
            // The test shape is in cell space, so the commander needs just the viewer's
            // cell-to-camera matrix to draw it.
            const Vector3 p = TransformPoint(object->getObjectToCellMatrix(), corner);
            vertices.insert(vertices.end(), {p.x, p.y, p.z});
        }
        // Two triangles for each face of the box (corner bits: 1 x, 2 y, 4 z).
        query.setShape(std::move(vertices), {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                             2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5});
        const Commander::Instance instance(object);
        commander.m_instance = &instance;
        commander.m_query = &query;
        Send(commander, Commander::OCCLUSION_QUERY_BEGIN);
        Send(commander, Commander::OCCLUSION_QUERY_DRAW_TEST_DEPTH);
        Send(commander, Commander::OCCLUSION_QUERY_END);
        Send(commander, Commander::OCCLUSION_QUERY_GET_RESULT);
        commander.m_query = nullptr;
        commander.m_instance = nullptr;
        // Hiding needs a set, successful answer of zero pixels. A missing or failed answer keeps
        // the object visible.
        if (query.hasResult() && query.getResultSuccess() && query.getResultPixels() == 0)
            hiddenByQuery.push_back(object);
        ++index;
    }

    for (Object* object : inCell)
    {
        // The live check must come first: a retired object has lost its model pointer, which the
        // frustum test would dereference.
        if (!alive(object) || !object->test(Object::ENABLED) || !passes(*object))
            continue;
        auto occluded = records.occluded.find(object);
        if (occluded != records.occluded.end() && occluded->second)
            continue;
        if (std::find(hiddenByQuery.begin(), hiddenByQuery.end(), object) != hiddenByQuery.end())
            continue;
        const Commander::Instance instance(object);
        commander.m_instance = &instance;
        Send(commander, Commander::INSTANCE_VISIBLE);
        commander.m_instance = nullptr;
    }
    commander.m_viewer = nullptr;
}

// ---- Test control

namespace Control
{
// Storing false has the same effect in Run as having no entry. The entry goes when the object is
// retired.
void SetOccluded(const Object* object, bool occluded)
{
    Records().occluded[object] = occluded;
}

// Marking an object again just replaces its wait flag.
void MarkForQuery(const Object* object, bool waitForResult)
{
    Records().queryMarks[object] = waitForResult;
}

void UnmarkForQuery(const Object* object)
{
    Records().queryMarks.erase(object);
}

// Returns a copy, so later commands don't change what the caller holds.
std::vector<int32_t> CommandLog()
{
    return Records().log;
}

void SetCommandLogging(bool on)
{
    Records().logging = on;
}

void ClearCommandLog()
{
    Records().log.clear();
}

// Quarantined records are not counted, though their memory still shows in AllocationsOutstanding.
size_t LiveCount()
{
    return g_state ? g_state->alive.size() : 0;
}

int32_t ReferenceCountOf(const void* record)
{
    return LibraryState::CountOf(record);
}

int64_t AllocationsOutstanding()
{
    return g_state ? g_state->outstanding : 0;
}

int32_t ErrorCount()
{
    return Records().errors;
}

std::string LastError()
{
    return Records().lastError;
}

void ClearErrors()
{
    Records().errors = 0;
    Records().lastError.clear();
}

// Turns logging back on and drops marks, log and errors; the library's records and memory are left
// untouched.
void Reset()
{
    Records() = ControlRecords();
}
}
}
