#pragma once
// A headless stand-in for the occlusion library the renderer culls with: cells, cameras, objects
// with sphere and oriented-box models, the engine's services and the commander callbacks of a
// visibility query, in the shapes the renderer calls them. Standard library only.
//
// What it does: objects are visible when their model, moved by the object's matrix, meets the
// camera's frustum (perspective or orthographic), or when their "bounds not used" property is
// set. A query calls the commander on the calling thread in a fixed, deterministic order:
//   0; 32 (the viewer getters answer);
//   with option OPTION_DEPTH_PASS: 160, then 144 for each enabled occluder of the camera's cell
//   inside the frustum, nearest first (ties in creation order), 145, 161;
//   128, 131, 129, 130 for each object a test marked for queries;
//   last 48 for each enabled visible object of the cell, in creation order.
// An object whose query answered "no pixels", or that a test marked occluded, is not reported.
//
// What it leaves out: portals and visibility across cells, real occlusion by the occluders drawn,
// the time and mutex hooks, the meaning of the camera's bit mask, the matrix format and the
// configuration value (taken and ignored).
//
// Memory: every allocation of the library goes through the services' AllocateMemory and
// ReleaseMemory; errors go to ReportError. Cells, cameras, objects and models are reference
// counted: `create` gives one reference, `release` drops it, and the last release lets go of what
// the record holds (an object its cell and its model, a camera its cell), so releasing them in any
// order is safe. A released record's memory is kept for the next 1,024 releases, so that one
// release too many is reported rather than a wrap. `exit` frees every record, alive or not: nothing
// may be touched after it.
//
// Threads: one thread at a time, as the renderer uses it.

#include "platform/umbra/Commander.h"
#include "platform/umbra/UmbraTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Umbra
{
class Cell;

class LibraryDefs
{
public:
    // The engine's side: error output, memory, hardware occlusion queries.
    class Services
    {
    public:
        Services() = default;
        Services(const Services&) = delete;
        Services& operator=(const Services&) = delete;
        virtual ~Services() = default;
        virtual void ReportError(const char* message);
        // Null when nothing could be had.
        virtual void* AllocateMemory(size_t bytes);
        virtual void ReleaseMemory(void* block);
        // Called the first time the library uses a query index, and for each at `exit`.
        virtual bool CreateOcclusionQuery(int32_t index);
        virtual void ReleaseOcclusionQuery(int32_t index);
    };
};

class Library
{
public:
    // False (with the error reported) when it runs already or without services.
    static bool init(int32_t matrixFormat, int32_t configuration, LibraryDefs::Services* services);
    static void exit();
    static bool isInitialised();
};

class ReferenceCount
{
public:
    ReferenceCount(const ReferenceCount&) = delete;
    ReferenceCount& operator=(const ReferenceCount&) = delete;

    // Drops one reference; the last frees the record.
    void release() const;
    void* getUserPointer() const { return m_user; }
    void setUserPointer(void* pointer) { m_user = pointer; }

protected:
    ReferenceCount() = default;
    virtual ~ReferenceCount() = default;

private:
    friend class LibraryState;
    mutable int32_t m_count = 1;
    void* m_user = nullptr;
};

class Model : public ReferenceCount
{
public:
    enum Kind : int32_t
    {
        SPHERE = 0,
        OBB = 1,
    };
    Kind getKind() const { return m_kind; }
    // The model's bounding box in its own space.
    void getBounds(Vector3& minimum, Vector3& maximum) const;

protected:
    explicit Model(Kind kind) : m_kind(kind) {}

private:
    Kind m_kind;
};

class SphereModel final : public Model
{
public:
    static SphereModel* create(const Vector3& centre, float radius);
    const Vector3& getCentre() const { return m_centre; }
    float getRadius() const { return m_radius; }

private:
    friend class LibraryState;
    SphereModel(const Vector3& centre, float radius) : Model(SPHERE), m_centre(centre), m_radius(radius) {}
    Vector3 m_centre;
    float m_radius;
};

class OBBModel final : public Model
{
public:
    static OBBModel* create(const Vector3& minimum, const Vector3& maximum);
    const Vector3& getMinimum() const { return m_minimum; }
    const Vector3& getMaximum() const { return m_maximum; }

private:
    friend class LibraryState;
    OBBModel(const Vector3& minimum, const Vector3& maximum) : Model(OBB), m_minimum(minimum), m_maximum(maximum) {}
    Vector3 m_minimum;
    Vector3 m_maximum;
};

class Cell final : public ReferenceCount
{
public:
    static Cell* create();
    void setCellToWorldMatrix(const Matrix4x4& matrix) { m_cellToWorld = matrix; }
    const Matrix4x4& getCellToWorldMatrix() const { return m_cellToWorld; }

private:
    friend class LibraryState;
    Cell() = default;
    Matrix4x4 m_cellToWorld;
};

class Object final : public ReferenceCount
{
public:
    enum Property : int32_t
    {
        ENABLED = 0,
        UNBOUNDED = 7,
        OCCLUDER = 8,
    };

    // Null for a null model or when the library is not running.
    static Object* create(Model* model);
    void setCell(Cell* cell);
    Cell* getCell() const { return m_cell; }
    Model* getModel() const { return m_model; }
    void setObjectToCellMatrix(const Matrix4x4& matrix) { m_objectToCell = matrix; }
    const Matrix4x4& getObjectToCellMatrix() const { return m_objectToCell; }
    // Properties other than the three above are reported and ignored.
    void set(Property property, bool value);
    bool test(Property property) const;
    uint64_t getSerial() const { return m_serial; }

private:
    friend class LibraryState;
    Object(Model* model, uint64_t serial) : m_model(model), m_serial(serial) {}
    ~Object() override;

    Model* m_model;
    Cell* m_cell = nullptr;
    Matrix4x4 m_objectToCell;
    uint64_t m_serial;
    bool m_enabled = true;
    bool m_unbounded = false;
    bool m_occluder = false;
};

class Camera final : public ReferenceCount
{
public:
    // Option bits of setParameters.
    static constexpr uint32_t OPTION_CONSERVATIVE = 0x1;
    static constexpr uint32_t OPTION_DEPTH_PASS = 0x2;

    static Camera* create();
    void setBitMask(uint32_t mask) { m_bitMask = mask; }
    uint32_t getBitMask() const { return m_bitMask; }
    void setCell(Cell* cell);
    Cell* getCell() const { return m_cell; }
    void setCameraToCellMatrix(const Matrix4x4& matrix) { m_cameraToCell = matrix; }
    const Matrix4x4& getCameraToCellMatrix() const { return m_cameraToCell; }
    void setFrustum(const Frustum& frustum) { m_frustum = frustum; }
    const Frustum& getFrustum() const { return m_frustum; }
    void setParameters(int32_t width, int32_t height, uint32_t options, float first, float second);
    int32_t getWidth() const { return m_width; }
    int32_t getHeight() const { return m_height; }
    uint32_t getOptions() const { return m_options; }

    // Runs one query through the commander (see the header comment). The two numbers are taken and
    // ignored. Nothing without a commander or a cell.
    void resolveVisibility(Commander* commander, int32_t passes, float threshold) const;

private:
    friend class LibraryState;
    Camera() = default;
    ~Camera() override;

    Cell* m_cell = nullptr;
    uint32_t m_bitMask = 0;
    Matrix4x4 m_cameraToCell;
    Frustum m_frustum;
    int32_t m_width = 1;
    int32_t m_height = 1;
    uint32_t m_options = 0;
};

// Whether the model, moved by the object-to-cell matrix, meets the frustum of a camera whose
// cell-to-camera matrix is given. Conservative: a shape outside one side of the volume is culled,
// one that only misses a corner region may still count as meeting it.
bool MeetsFrustum(const Model& model, const Matrix4x4& objectToCell, const Matrix4x4& cellToCamera,
                  const Frustum& frustum);
// The inverse of a general 4x4 matrix; the identity for a singular one.
Matrix4x4 Invert(const Matrix4x4& matrix);

// What tests see and steer; none of it is library memory.
namespace Control
{
// Occluded objects are not reported visible (they still take part as occluders).
void SetOccluded(const Object* object, bool occluded);
// A marked object gets an occlusion query each resolve, with that wait flag.
void MarkForQuery(const Object* object, bool waitForResult);
void UnmarkForQuery(const Object* object);
// Every command code passed to a commander since the last clear, while logging is on (the start).
std::vector<int32_t> CommandLog();
void SetCommandLogging(bool on);
void ClearCommandLog();
// Records alive, and the references of one (-1 when it is not alive; the pointer is only compared).
size_t LiveCount();
int32_t ReferenceCountOf(const void* record);
// Blocks taken through the services and not yet given back.
int64_t AllocationsOutstanding();
// Errors reported since the last clear, and the last message.
int32_t ErrorCount();
std::string LastError();
void ClearErrors();
// Back to a fresh process: the log, the marks and the error count.
void Reset();
}
}
