/*
 * Implements the parts of Object that deal with trigger picking, walks over its node tree and the
 * lifetime of its simulation object. CreateSimulation has the physics side make that object, lets
 * the nodes create their actors, then applies flags and links attached objects; ReleaseSimulation
 * takes this down again. Nodes hold plain pointers to actors that the simulation object owns, so
 * the paths that replace or drop it detach the nodes first. The list of simulated nodes is cached
 * and depends on those actors being in place.
 */
#include "graphics/scene/ObjectSimulationView.h"

#include "base/math/Intersection.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNode.h"

#include <cmath>
#include <cstddef>
#include <span>

namespace GraphicsStructures
{
namespace
{
// A point is picked when it lies this close to the segment; the trigger box is grown by as much.
constexpr float kPickRadius = 0.5f;
}

void TriggerSubObject::GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount)
{
    bytes = static_cast<uint32_t>(sizeof(TriggerSubObject) + sizeof(Math::Vector4f) * (corners.size() + points.size()));
    secondCount = 0;
}

// The test is the actor itself, not the blueprint, so a walk made before the actors exist finds no
// nodes.
bool PhysicsNodeFunctor::operator()(ObjectNode& node)
{
    return node.GetSimulationActor() != nullptr;
}

// ---- Trigger volume

void Object::SetTriggerVolume(const Math::Vector4f* points, const Math::Vector4f* corners, int32_t pointCount,
                              int32_t cornerCount)
{
    auto volume = std::make_unique<TriggerSubObject>();
    // A null pointer or a count of zero or less gives an empty list.
    const size_t m = points && pointCount > 0 ? static_cast<size_t>(pointCount) : 0;
    const size_t n = corners && cornerCount > 0 ? static_cast<size_t>(cornerCount) : 0;
    volume->corners.reserve(n);
    for (size_t i = 0; i < n; ++i)
        volume->corners.emplace_back(corners[i].x, corners[i].y, corners[i].z, 0.0f);
    volume->points.reserve(m);
    for (size_t i = 0; i < m; ++i)
        volume->points.emplace_back(points[i].x, points[i].y, points[i].z, 0.0f);
    // The box covers the points, not the corners. PickTrigger tests it first, so a triangle can be
    // hit only by a segment that also crosses the grown box.
    volume->bounds.FromPoints(std::as_bytes(std::span(volume->points)), sizeof(Math::Vector4f), m);
    // The earlier volume is deleted with the replacement, not leaked.
    m_triggerVolume = std::move(volume);
}

// Tries the box, then the points, then the triangles. A point hit sets index and leaves end and
// hitPoint alone; a triangle hit leaves index at -1 and moves both to the hit. When the box is
// missed, no output is written.
bool Object::PickTrigger(const Math::Vector4f& start, Math::Vector4f& end, int32_t& index, Math::Vector4f& hitPoint,
                         void*& /*hitData*/)
{
    const TriggerSubObject* volume = m_triggerVolume.get();
    if (!volume)
        return false;
    const Math::Vector3f grow(kPickRadius, kPickRadius, kPickRadius);
    const Math::Vector3f a(start.x, start.y, start.z);
    const Math::Vector3f b(end.x, end.y, end.z);
    if (!Math::IntersectSegmentBox(a, b, volume->bounds.GetMin() - grow, volume->bounds.GetMax() + grow, nullptr,
                                   nullptr))
        return false;

    index = -1;
    const Math::Vector3f d = b - a;
    const float length = d.Length();
    const float squared = Math::Dot(d, d);
    // A segment of at most 0.001 in length gets a fixed unit direction, which avoids dividing by a
    // length of zero.
    const Math::Vector3f u = squared <= 1e-6f ? Math::Vector3f(1.0f, 0.0f, 0.0f) : d / length;
    for (size_t i = 0; i < volume->points.size(); ++i)
    {
        const Math::Vector3f p = volume->points[i].XYZ();
        // t is the distance along the segment. From (0, 0, 0) to (10, 0, 0), the point (4, 0.3, 0)
        // has t = 4 and lies 0.3 away, so it is picked; (10.2, 0, 0) is skipped because t exceeds
        // 10. The first match in list order wins, not the nearest.
        const float t = Math::Dot(p - a, u);
        if (t < 0.0f || t > length)
            continue;
        if ((p - (a + u * t)).Length() < kPickRadius)
        {
            index = static_cast<int32_t>(i);
            return true;
        }
    }

    // Only whole triangles: a count that is not a multiple of 3 leaves its last corners out.
    const std::vector<Math::Vector4f>& corners = volume->corners;
    // Seven corners give k = 0 and 1, two triangles; k = 2 would need corner 8.
    for (size_t k = 0; 3 * k + 2 < corners.size(); ++k)
    {
        Math::Vector3f hit;
        const Math::Vector3f segmentEnd(end.x, end.y, end.z);
        if (!Math::IntersectSegmentPolygon(std::span(corners).subspan(3 * k, 3), a, segmentEnd, &hit, nullptr))
            continue;
        end = Math::Vector4f(hit.x, hit.y, hit.z, end.w);
        hitPoint = end;
        return true;
    }
    return false;
}

// ---- Node walks

bool Object::WalkNodes(IObjectNodeFunctor& functor, NodeArray& out)
{
    // The array may already hold nodes, so the result compares sizes and tells whether this walk
    // added one.
    const int32_t before = out.Size();
    if (!m_root)
        return false;
    // Breadth first, parents before their children. The vector grows while it is read, so the loop
    // goes by index; an iterator would not survive a reallocation.
    std::vector<ObjectNode*> queue{m_root};
    for (size_t i = 0; i < queue.size(); ++i)
    {
        ObjectNode* node = queue[i];
        if (functor(*node))
            out.Add(node);
        for (ObjectNode* child : node->GetChildren())
            queue.push_back(child);
    }
    return out.Size() > before;
}

bool Object::CollectSimulatedNodes()
{
    // Later calls answer from the stored list, even an empty one, for as long as the flag stays
    // set.
    if (!m_simulatedNodesCollected)
    {
        m_simulatedNodes.Clear();
        PhysicsNodeFunctor functor;
        WalkNodes(functor, m_simulatedNodes);
        m_simulatedNodesCollected = true;
    }
    return !m_simulatedNodes.IsEmpty();
}

Physics::ISimulatableNode* Object::FindSimulatableNode(const YDBase::YDString& name)
{
    return FindNode(name);
}

int32_t Object::GetSimulatedShapeNames(StringArray& names)
{
    CollectSimulatedNodes();
    for (ObjectNode* node : m_simulatedNodes)
    {
        const ObjectNodeBlueprint* blueprint = node->GetBlueprint();
        const Physics::RigidBodyPrototype* body = blueprint ? blueprint->GetRigidBodyPrototype() : nullptr;
        if (!body)
            continue;
        for (const std::unique_ptr<Physics::ShapePrototype>& shape : body->GetShapes())
            names.Add(shape->name);
    }
    // Counts everything in the array, including names the caller had put there before.
    return names.Size();
}

// ---- Simulation object

void Object::SetSimulationObject(std::unique_ptr<SimulationObject> object)
{
    if (object.get() == m_simulationObject.get())
    {
        // Already ours: the second owner must not delete it.
        static_cast<void>(object.release());
        return;
    }
    if (m_simulationObject)
        ForgetNodeActors();
    // A null object is allowed: it drops the present simulation and ends here.
    m_simulationObject = std::move(object);
    if (!m_simulationObject)
        return;
    m_simulationObject->SetSimulatable(this);
    if (m_root)
        m_root->BindSimulation(m_simulationObject.get());
}

std::unique_ptr<SimulationObject> Object::ReleaseSimulationObject()
{
    if (!m_simulationObject)
        return nullptr;
    // The nodes let go while the simulation object is still a member; the view is then cleared, so
    // the object handed to the caller no longer refers to this one.
    if (m_root)
        m_root->UnbindSimulation();
    std::unique_ptr<SimulationObject> released = std::move(m_simulationObject);
    released->SetSimulatable(nullptr);
    return released;
}

void Object::BindSimulationToNodes()
{
    if (!m_blueprint || !m_simulationObject)
        return;
    m_simulationObject->Activate(1);
    if (m_root)
        m_root->CreatePhysicsActors(*m_simulationObject);
    m_simulationObject->Activate(1);
    // Has to follow CreatePhysicsActors, since the walk selects nodes by their actor.
    CollectSimulatedNodes();
}

bool Object::CreateSimulation(Physics::IPhysicsScene* scene)
{
    if (!scene)
        return false;
    Math::Vector4f position = m_position;
    position.Homogenize();
    const float at[3] = {position.x, position.y, position.z};
    std::unique_ptr<SimulationObject> created = ObjectServices::Get().CreateSimulationObject(*scene, at, *this);
    // Nothing to simulate with: no physics side is installed, or the scene refused the object.
    if (!created)
        return false;
    // Done only once the new object exists: a failed creation leaves the earlier simulation and
    // its actors untouched.
    ForgetNodeActors();
    m_simulationObject = std::move(created);
    // The actors are made where the nodes stand now: the object's present place is already the
    // simulation's, and a move made before must not carry them a second time.
    m_simulatedPosition = m_position;
    m_simulatedOrientation = m_orientation;
    SimulationObject& simulation = *m_simulationObject;
    simulation.Activate(1);
    BindSimulationToNodes();
    simulation.SetUpShapes();
    simulation.SetUpJoints();
    simulation.SetUpState();
    // Pending flags override what the new simulation starts with; otherwise the member takes over
    // the simulation's own flags.
    if (m_simulationFlagsPending)
    {
        simulation.SetFlags(m_simulationFlags);
        m_simulationFlagsPending = false;
    }
    else
        m_simulationFlags = simulation.GetFlags();
    simulation.Activate(2);
    for (ObjectNode* emitter : m_emitterNodes)
        emitter->RegisterPhysicsParticles(scene);
    // Copied: linking may not change the list, but a child's emitters may answer through it.
    const std::vector<Dependency*> attachments = m_parentAttachments;
    for (Dependency* dependency : attachments)
        if (dependency->IsObjectAttachment())
            LinkObject(dependency->GetChildObject());
    return true;
}

void Object::ForgetNodeActors()
{
    // The actors belong to the simulation object: no node may keep one past it.
    if (!m_root)
        return;
    // Visits the whole tree instead of the cached list, which need not hold every node that has an
    // actor now.
    std::vector<ObjectNode*> queue{m_root};
    for (size_t i = 0; i < queue.size(); ++i)
    {
        queue[i]->SetSimulationActor(nullptr);
        for (ObjectNode* child : queue[i]->GetChildren())
            queue.push_back(child);
    }
}

bool Object::ReleaseSimulation(Physics::IPhysicsScene* scene)
{
    // Node pointers are cleared before the reset destroys the actors behind them.
    ForgetNodeActors();
    m_simulationObject.reset();
    // Takes the first entry until none is left, which relies on UnlinkObject removing it from the
    // list.
    while (!m_linkedObjects.IsEmpty())
        UnlinkObject(m_linkedObjects[0]);
    for (ObjectNode* emitter : m_emitterNodes)
        if (emitter->HasPhysicsParticles())
            emitter->UnregisterPhysicsParticles(scene);
    return true;
}

// Removes one item but keeps the simulation object, while all links to other objects go.
void Object::ReleaseSimulationAndLinks(int32_t value)
{
    if (m_simulationObject)
        m_simulationObject->RemoveItem(value);
    while (!m_linkedObjects.IsEmpty())
        UnlinkObject(m_linkedObjects[0]);
}
}
