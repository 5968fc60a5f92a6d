#pragma once
// PathAgent: one creature's presence on the path grid of its area. It carries the shape the grid
// plans for (radius, height, detail level), its owner, the last plan request and the path that
// answered it. The planner itself comes with the areas' navigation meshes; until then a request
// is kept as asked and the path stays as the planner (or a test) leaves it.
//
// A busy agent is one whose plan is in flight; queries that move the owner's neighbours pause it
// so that the plan does not run against a layout that is about to change, and request it again
// afterwards.
//
// Update thread only.

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"

#include <cstdint>
#include <vector>

class PathAgent
{
public:
    struct PlanRequest
    {
        Math::Vector3f from{0.0f, 0.0f, 0.0f};
        ObjectId area = InvalidObjectId;
        bool flag = false;
        bool running = false;
    };

    // Forgets the path and any request; the shape and owner stay.
    void Reset();

    void SetRadius(float radius, ObjectId area)
    {
        m_radius = radius;
        m_area = area;
    }
    float GetRadius() const { return m_radius; }
    ObjectId GetAreaId() const { return m_area; }
    void SetHeight(float height) { m_height = height; }
    float GetHeight() const { return m_height; }
    void SetDetailLevel(int32_t level) { m_detailLevel = level; }
    int32_t GetDetailLevel() const { return m_detailLevel; }
    void SetOwnerId(ObjectId owner) { m_owner = owner; }
    ObjectId GetOwnerId() const { return m_owner; }
    // The object the agent heads for: it never counts as standing in the way.
    void SetIgnoredId(ObjectId id) { m_ignored = id; }
    ObjectId GetIgnoredId() const { return m_ignored; }

    // Asks for a plan from the point; the agent is busy until the plan is taken.
    void RequestPlan(const Math::Vector3f& from, ObjectId area, bool flag, bool running);
    bool HasRequest() const { return m_hasRequest; }
    const PlanRequest& GetRequest() const { return m_request; }
    int32_t GetRequestCount() const { return m_requests; }

    bool IsBusy() const { return m_hasRequest && !m_paused; }
    void Pause() { m_paused = true; }
    bool IsPaused() const { return m_paused; }

    // The planned path: its points and the point it leads to.
    void SetPath(const std::vector<Math::Vector3f>& points);
    const std::vector<Math::Vector3f>& GetPath() const { return m_path; }
    int32_t GetPointCount() const { return static_cast<int32_t>(m_path.size()); }
    // The path's last point; the request's start without a path.
    Math::Vector3f GetGoal() const;

private:
    float m_radius = 0.0f;
    float m_height = 0.0f;
    int32_t m_detailLevel = 0;
    ObjectId m_area = InvalidObjectId;
    ObjectId m_owner = InvalidObjectId;
    ObjectId m_ignored = InvalidObjectId;
    bool m_hasRequest = false;
    bool m_paused = false;
    int32_t m_requests = 0;
    PlanRequest m_request;
    std::vector<Math::Vector3f> m_path;
};
