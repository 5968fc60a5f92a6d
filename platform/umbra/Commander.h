#pragma once
// The occlusion library's commander: the engine derives from Umbra::Commander and overrides
// `command`; while a camera resolves visibility the library calls it on the calling thread, and
// inside a call the protected getters describe what the code is about (the visible instance, the
// viewer, the occlusion query, the debug line or text). Outside a call they give nothing.
//
// An occlusion query is a test shape whose drawn pixels the graphics card counts: vertices as
// three floats each, triangles as three 32-bit vertex indices each, with the index of the
// hardware query it runs in, whether the library waits for its answer, and the answer the
// commander sets.

#include "platform/umbra/UmbraTypes.h"

#include <cstdint>
#include <vector>

namespace Umbra
{
class Object;
class Resolver;

class Commander
{
public:
    enum Command : int32_t
    {
        QUERY_BEGIN = 0,
        VIEW_PARAMETERS_CHANGED = 32,
        INSTANCE_VISIBLE = 48,
        TEXT_MESSAGE = 96,
        DRAW_LINE_3D = 98,
        OCCLUSION_QUERY_BEGIN = 128,
        OCCLUSION_QUERY_END = 129,
        OCCLUSION_QUERY_GET_RESULT = 130,
        OCCLUSION_QUERY_DRAW_TEST_DEPTH = 131,
        INSTANCE_DRAW_DEPTH = 144,
        FLUSH_DEPTH = 145,
        DEPTH_PASS_BEGIN = 160,
        DEPTH_PASS_END = 161,
    };

    class OcclusionQuery
    {
    public:
        OcclusionQuery() = default;
        OcclusionQuery(int32_t index, bool waitForResult) : m_index(index), m_wait(waitForResult) {}

        // Takes the shape when every index names one of its vertices and both lists hold whole
        // entries; false, with the shape left empty, otherwise.
        bool setShape(std::vector<float> vertices, std::vector<uint32_t> triangles);

        int32_t getVertexCount() const { return static_cast<int32_t>(m_vertices.size() / 3); }
        const float* getVertices() const { return m_vertices.data(); }
        int32_t getTriangleCount() const { return static_cast<int32_t>(m_triangles.size() / 3); }
        const uint32_t* getTriangles() const { return m_triangles.data(); }

        int32_t getIndex() const { return m_index; }
        bool getWaitForResult() const { return m_wait; }

        // The answer: whether the card answered, and how many pixels passed.
        void setResult(bool success, int32_t visiblePixels)
        {
            m_answered = true;
            m_success = success;
            m_pixels = visiblePixels;
        }
        bool hasResult() const { return m_answered; }
        bool getResultSuccess() const { return m_success; }
        int32_t getResultPixels() const { return m_pixels; }

    private:
        std::vector<float> m_vertices;
        std::vector<uint32_t> m_triangles;
        int32_t m_index = 0;
        bool m_wait = false;
        bool m_answered = false;
        bool m_success = false;
        int32_t m_pixels = 0;
    };

    // The object a command is about.
    class Instance
    {
    public:
        explicit Instance(const Object* object) : m_object(object) {}
        const Object* getObject() const { return m_object; }
        // The pointer the engine set on the object.
        void* getUserPointer() const;

    private:
        const Object* m_object;
    };

    // The camera that resolves, as the library sees it.
    class Viewer
    {
    public:
        // Handedness 1 keeps the library's left-handed depth (+z into the screen); 2 gives the
        // right-handed form (z negated). Depth runs from 0 at the near to 1 at the far plane.
        void getProjectionMatrix(Matrix4x4& out, int32_t handedness) const;
        void getCellToCameraMatrix(Matrix4x4& out) const { out = m_cellToCamera; }
        void getCameraToCellMatrix(Matrix4x4& out) const { out = m_cameraToCell; }
        const Frustum& getFrustum() const { return m_frustum; }

    private:
        friend class Resolver;
        Matrix4x4 m_cellToCamera;
        Matrix4x4 m_cameraToCell;
        Frustum m_frustum;
    };

    Commander() = default;
    Commander(const Commander&) = delete;
    Commander& operator=(const Commander&) = delete;
    virtual ~Commander() = default;

    virtual void command(Command code) = 0;

protected:
    const Instance* getInstance() const { return m_instance; }
    const Viewer* getViewer() const { return m_viewer; }
    OcclusionQuery* getOcclusionQuery() const { return m_query; }
    // False outside a line command.
    bool getLine3D(Vector3& from, Vector3& to, Vector4& colour) const;
    const char* getTextMessage() const { return m_text; }

private:
    friend class Resolver;
    const Instance* m_instance = nullptr;
    const Viewer* m_viewer = nullptr;
    OcclusionQuery* m_query = nullptr;
    const Line3D* m_line = nullptr;
    const char* m_text = nullptr;
};
}
