/*
 * Ties objects and nodes together: a child object that follows a parent's node, a node that
 * follows another node, crust nodes paired with those of an owner, and emitters that spawn on a
 * parent's collision shapes. The parent lists its ties in m_parentAttachments. The other end is
 * the child's m_childAttachments for an object attachment, and the following node itself for a
 * node tie. A tie therefore has to leave both ends before it is deleted, which decides the order
 * of steps in the removal code. Attaching an object also links its emitters to the parent, and
 * detaching unlinks them.
 */
#include "graphics/scene/ObjectDependencies.h"

#include "base/app/services/IGraphicsStructures.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNode.h"
#include "world/PhysicsActor.h"

#include <algorithm>
#include <unordered_set>

namespace GraphicsStructures
{
namespace
{
const YDBase::YDString& ObjectNodeName()
{
    static const YDBase::YDString name(u"GOB");
    return name;
}

Object* AsObject(Graphics::IAnimatable* view)
{
    // Gives null for a null view and for a view that is not an Object, so callers need one test
    // for both.
    return dynamic_cast<Object*>(view);
}

Object* AsObject(Graphics::IBaseObject* view)
{
    return dynamic_cast<Object*>(view);
}

// The node of that name in the registered object of that name; null when either is missing.
ObjectNode* FindNamedNode(const YDBase::YDString& objectName, const YDBase::YDString& nodeName,
                          Graphics::IAnimatable*& parent)
{
    Graphics::IBaseObject* found = GetGraphicsStructuresManager().FindObject(objectName);
    // The parent is filled in as soon as the object is found, even if the node is not, so callers
    // must test the returned node.
    parent = found ? found->GetAnimatable() : nullptr;
    return parent ? parent->FindNode(nodeName) : nullptr;
}

bool IsEmitterKind(uint32_t kind)
{
    return kind == ObjectNode::kKindSpriteEmitter || kind == ObjectNode::kKindPhysicsSpriteEmitter ||
           kind == ObjectNode::kKindMeshEmitter || kind == ObjectNode::kKindEmitter;
}

// The emitters in the subtree of a node, breadth first.
std::vector<ObjectNode*> GatherEmitters(ObjectNode* start)
{
    std::vector<ObjectNode*> emitters;
    std::vector<ObjectNode*> queue{start};
    // Walks by index because push_back may move the vector's storage and invalidate iterators. For
    // A with children B and C, and D below B, the order is A, B, C, D. The start node must not be
    // null.
    for (size_t i = 0; i < queue.size(); ++i)
    {
        ObjectNode* node = queue[i];
        if (IsEmitterKind(node->GetKind()))
            emitters.push_back(node);
        for (ObjectNode* child : node->GetChildren())
            queue.push_back(child);
    }
    return emitters;
}

// Lets every emitter spawn on the actor through its rules of kind 4.
bool AddActorToEmitters(const std::vector<ObjectNode*>& emitters, Physics::IPhysicsActor* actor)
{
    bool linked = false;
    if (!actor)
        return false;
    // The |= does not short-circuit, so the remaining emitters and rules still get the actor after
    // a first success.
    for (ObjectNode* emitter : emitters)
        if (const std::vector<EmitterAttachmentRule>* rules = emitter->GetAttachmentRules())
            for (const EmitterAttachmentRule& rule : *rules)
                if (rule.kind == 4)
                    linked |= emitter->AddAttachmentShapes(actor, rule.spawnOnSurface != 0,
                                                           rule.useNormalForVelocity != 0);
    return linked;
}

bool IsIdentity(const Math::Quaternion& q)
{
    // An exact test is enough, since it only saves work: a rotation that is almost the identity
    // goes through the full calculation.
    return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f;
}

// Takes the dependency out of the list and deletes it after it left its parent.
void RemoveAndDelete(std::vector<Dependency*>& list, std::vector<Dependency*>::iterator it)
{
    // The pointer is read first because erase invalidates the iterator. The decal goes while the
    // parent is still known, and Detach then clears the parent, so that the destructor has nothing
    // left to remove.
    Dependency* dependency = *it;
    list.erase(it);
    dependency->RemoveDecal();
    dependency->Detach();
    delete dependency;
}
}

// ---- Dependency

Dependency::~Dependency()
{
    if (m_parent)
    {
        Graphics::IAnimatable* parent = m_parent;
        // Cleared before the call, so that whatever the parent's removal calls back on this
        // dependency finds no parent any more.
        m_parent = nullptr;
        parent->RemoveDependency(this);
    }
}

Object* Dependency::GetParentObject() const
{
    return AsObject(m_parent);
}

void Dependency::SetParent(Graphics::IAnimatable* parent)
{
    m_parent = parent;
    if (!parent)
        return;
    // The node is looked up by the stored name. If the parent has no such node, m_parentNode stays
    // as it was, which is null after ReleaseChildren.
    if (ObjectNode* node = parent->FindNode(m_parentNodeName))
        m_parentNode = node;
}

void Dependency::Init(Graphics::IAnimatable* parent, ObjectNode* parentNode, const YDBase::YDString& parentNodeName)
{
    // The old parent is told while m_parent still names it, because removing an object
    // attachment's decal goes through that pointer.
    if (m_parent && m_parent != parent)
        m_parent->RemoveDependency(this);
    // Taken again by a parent that already holds it: the parent's removal drops every copy.
    if (parent)
        parent->AddDependency(this);
    m_parent = parent;
    m_parentNode = parentNode;
    m_parentNodeName = parentNodeName;
}

void Dependency::Clear()
{
    // Forgets the parent without telling it. The entry in the parent's list is left to the caller,
    // as in ReleaseParentAttachments, which empties the list itself.
    m_parent = nullptr;
    m_parentNode = nullptr;
    m_parentNodeName.clear();
}

void Dependency::Detach()
{
    if (m_parent)
        m_parent->RemoveDependency(this);
    Clear();
}

// ---- Object attachments

void ObjectAttachDependency::GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount)
{
    // Sets the figures instead of adding to them, unlike ObjectBlueprint::GetMemoryFootprint, so a
    // caller that wants a sum has to add them up.
    bytes = sizeof(ObjectAttachDependency);
    secondCount = 0;
}

void ObjectAttachDependency::ReleaseChild()
{
    if (!m_child)
        return;
    // The parent is going: the child's crust must not keep it as its owner.
    if (ObjectCrustMap* crust = m_child->GetCrustMap(); crust && crust->GetOwner() == GetParentObject())
        crust->SetOwner(nullptr);
    // Only the child's list lets go here. ReleaseParentAttachments deletes the dependency once all
    // of them are released.
    m_child->RemoveChildAttachment(this);
}

void ObjectAttachDependency::SetParent(Graphics::IAnimatable* parent)
{
    // The child's crust follows the new parent as its owner. A null parent, or one that is not an
    // Object, leaves the crust without an owner.
    if (m_child)
        if (ObjectCrustMap* crust = m_child->GetCrustMap())
            crust->SetOwner(AsObject(parent));
    Dependency::SetParent(parent);
}

bool ObjectAttachDependency::Update()
{
    // The child is placed once until ClearResolved is called; further calls answer true without
    // moving it.
    if (m_resolved)
        return true;
    // Set before the work, so that a call that comes back to this attachment meanwhile ends at the
    // test above. An attachment without node or child counts as resolved too.
    m_resolved = true;
    if (!m_parentNode || !m_child)
        return false;
    const bool moved = m_parentNode->UpdateObjectTransforms();
    Math::Vector4f position;
    Math::Quaternion orientation;
    m_parentNode->GetWorldPosition(position);
    m_parentNode->GetWorldRotation(orientation);
    if (m_offsetPosition != Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f))
    {
        // The offset is given in the node's own frame and turns with it. For a node at (10, 0, 0)
        // that is turned by 180 degrees about z, an offset of (2, 0, 0) becomes (-2, 0, 0) and
        // puts the child at (8, 0, 0).
        Math::Vector4f offset = m_offsetPosition;
        if (!IsIdentity(orientation))
            offset = Math::QuaternionRotate4(orientation, offset);
        offset.Homogenize();
        Math::Vector4f base = position;
        base.Homogenize();
        position = Math::Vector4f(base.x + offset.x, base.y + offset.y, base.z + offset.z, position.w);
    }
    // The node's orientation is the first factor. Quaternion products do not commute, so swapping
    // the two would turn the child differently.
    if (!IsIdentity(m_offsetOrientation))
        orientation = Math::QuaternionMultiply(orientation, m_offsetOrientation);
    m_child->SetPosition(position);
    m_child->SetOrientation(orientation);
    return moved;
}

void ObjectAttachDependency::ApplyDecal()
{
    if (Object* parent = AsObject(m_parent); parent && m_child)
        parent->ApplyDecalFrom(m_child);
}

void ObjectAttachDependency::RemoveDecal()
{
    // DetachAsChild gets here twice for one attachment, once directly and once through the
    // parent's RemoveDependency, so RemoveDecalOf must cope with a repeat.
    if (Object* parent = AsObject(m_parent))
        parent->RemoveDecalOf(m_child);
}

// ---- Node attachments

void NodeAttachDependency::GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount)
{
    bytes = sizeof(NodeAttachDependency);
    secondCount = 0;
}

void NodeAttachDependency::ReleaseChild()
{
    // A node that has meanwhile taken another tie keeps it. The node only forgets this one,
    // because ReleaseParentAttachments deletes the tie itself.
    if (m_childNode && m_childNode->GetHeldDependency() == this)
        m_childNode->ForgetDependency();
}

bool NodeAttachDependency::Update()
{
    if (!m_parentNode || !m_childNode)
        return false;
    // The parent side is brought up to date first; otherwise the child node would copy a transform
    // from before the parent's latest move. There is no resolved flag here, so each call copies
    // again.
    m_parentNode->UpdateObjectTransforms();
    m_childNode->CopyTransformFrom(m_parentNode);
    return true;
}

// ---- Crust map

ObjectCrustMap::~ObjectCrustMap()
{
    // Disconnect asks the nodes in the entries for their ties, so those nodes must still exist
    // when an owned map is destroyed.
    if (m_owner)
        Disconnect(*m_owner);
}

void ObjectCrustMap::Insert(int32_t hookId, ObjectNode* node)
{
    if (!node)
        return;
    for (Entry& entry : m_entries)
        if (entry.first == hookId)
        {
            // The order of insertion matters: Connect and FindMatch pair the nodes of two maps by
            // their position under the same hook.
            entry.second.push_back(node);
            return;
        }
    m_entries.push_back({hookId, {node}});
}

int32_t ObjectCrustMap::Count(int32_t hookId) const
{
    const std::vector<ObjectNode*>* nodes = Find(hookId);
    return nodes ? static_cast<int32_t>(nodes->size()) : 0;
}

const std::vector<ObjectNode*>* ObjectCrustMap::Find(int32_t hookId) const
{
    for (const Entry& entry : m_entries)
        if (entry.first == hookId)
            return &entry.second;
    return nullptr;
}

void ObjectCrustMap::SetOwner(Object* owner)
{
    if (owner == m_owner)
        return;
    // The old owner forgets the map before the new one lists it, so the map is hosted by one
    // object at a time. An owner uses that list to disconnect its maps in ReleaseHostedCrustMaps.
    if (m_owner)
        m_owner->RemoveHostedCrustMap(this);
    m_owner = owner;
    if (m_owner)
        m_owner->AddHostedCrustMap(this);
}

bool ObjectCrustMap::Matches(const ObjectCrustMap* other) const
{
    if (!other)
        return true;
    // Only hooks present in both maps are compared. Two nodes here against three there is a
    // mismatch, while a hook the other map lacks is no obstacle.
    for (const Entry& entry : m_entries)
        if (const std::vector<ObjectNode*>* theirs = other->Find(entry.first))
            if (theirs->size() != entry.second.size())
                return false;
    return true;
}

bool ObjectCrustMap::Connect(Object& parent)
{
    // Tied to its own nodes, a crust node would follow itself.
    if (&parent == m_holder)
        return false;
    const ObjectCrustMap* other = parent.GetCrustRegistry();
    // Tested before the owner changes, so a refused connection leaves the owner and the existing
    // ties as they were.
    if (!Matches(other))
        return false;
    // The parent becomes the owner even if it has no crust registry; there are then no nodes to
    // tie, and the call still succeeds.
    SetOwner(&parent);
    if (!other)
        return true;
    for (const Entry& entry : m_entries)
    {
        const std::vector<ObjectNode*>* theirs = other->Find(entry.first);
        if (!theirs)
            continue;
        for (size_t i = 0; i < entry.second.size(); ++i)
        {
            // The index is within range because Matches has required equal counts under a shared
            // hook.
            ObjectNode* parentNode = (*theirs)[i];
            auto* tie = new NodeAttachDependency(entry.second[i]);
            // Init enters the tie in the parent's list and HoldDependency gives it to the child
            // node. Both are needed: Disconnect finds the tie through the node,
            // ReleaseParentAttachments through the list.
            tie->Init(&parent, parentNode, parentNode->GetName());
            entry.second[i]->HoldDependency(tie);
        }
    }
    return true;
}

void ObjectCrustMap::Disconnect(Object& parent)
{
    if (!m_owner)
        return;
    if (m_owner == &parent)
        for (const Entry& entry : m_entries)
            for (ObjectNode* node : entry.second)
                if (Dependency* tie = node->GetHeldDependency())
                {
                    // Also a tie whose parent was let go for a while (ReleaseChildren) is still
                    // in the parent's list.
                    parent.RemoveDependency(tie);
                    // Dropped only after the parent's list has let go of it, so that the list is
                    // not left with a pointer to a dropped tie.
                    node->DropDependency();
                }
    SetOwner(nullptr);
}

ObjectNode* ObjectCrustMap::FindMatch(const ObjectNode* node) const
{
    const ObjectCrustMap* other = m_owner ? m_owner->GetCrustRegistry() : nullptr;
    if (!other || !node)
        return nullptr;
    for (const Entry& entry : m_entries)
    {
        auto it = std::find(entry.second.begin(), entry.second.end(), node);
        if (it == entry.second.end())
            continue;
        const std::vector<ObjectNode*>* theirs = other->Find(entry.first);
        // The position is the pairing: the second node under hook 3 here matches the owner's
        // second node under hook 3. A shorter list on the owner's side gives null.
        const size_t index = static_cast<size_t>(it - entry.second.begin());
        return theirs && index < theirs->size() ? (*theirs)[index] : nullptr;
    }
    return nullptr;
}

// ---- The object's side

void Object::AddDependency(Dependency* dependency)
{
    // Duplicates are let in, since Init may add the same dependency again. RemoveDependency drops
    // all copies, and ReleaseParentAttachments sorts them out before deleting.
    if (dependency)
        m_parentAttachments.push_back(dependency);
}

void Object::RemoveDependency(Dependency* dependency)
{
    auto it = std::find(m_parentAttachments.begin(), m_parentAttachments.end(), dependency);
    // An unknown dependency is ignored, so a repeated removal does nothing. The dependency is only
    // unlisted here, not deleted.
    if (it == m_parentAttachments.end())
        return;
    dependency->RemoveDecal();
    m_parentAttachments.erase(std::remove(it, m_parentAttachments.end(), dependency), m_parentAttachments.end());
}

void Object::RemoveChildAttachment(Dependency* dependency)
{
    auto it = std::find(m_childAttachments.begin(), m_childAttachments.end(), dependency);
    if (it == m_childAttachments.end())
        return;
    dependency->RemoveDecal();
    // One erase is enough: AttachTo enters an attachment in this list once, when it creates it.
    m_childAttachments.erase(it);
}

void Object::DetachAsChild()
{
    // The list is worked on as a copy: each parent's unlinking and removal call back into this one.
    const std::vector<Dependency*> attachments = m_childAttachments;
    for (Dependency* dependency : attachments)
    {
        dependency->RemoveDecal();
        // The parent must be asked for before Detach, which clears it.
        if (Object* parent = dependency->GetParentObject())
            parent->UnlinkObject(this);
        dependency->Detach();
    }
    m_childAttachments.clear();
    // Deleted in a pass of their own, when no list names them any more. Detach has cleared their
    // parents, so the destructors do not call back into one.
    for (Dependency* dependency : attachments)
        delete dependency;
}

void Object::ReleaseParentAttachments()
{
    // A dependency attached twice is listed twice, and is released and deleted once.
    std::vector<Dependency*> attachments;
    for (Dependency* dependency : m_parentAttachments)
        if (std::find(attachments.begin(), attachments.end(), dependency) == attachments.end())
            attachments.push_back(dependency);
    for (Dependency* dependency : attachments)
    {
        dependency->RemoveDecal();
        // Releasing the child compares against the parent, so Clear has to come after it. Clear in
        // turn keeps the destructor from calling RemoveDependency on this object.
        dependency->ReleaseChild();
        dependency->Clear();
    }
    m_parentAttachments.clear();
    for (Dependency* dependency : attachments)
        delete dependency;
}

bool Object::IsAncestorOf(const Object* object) const
{
    // Walks upwards from the given object through its attachments to their parents. If A carries B
    // and B carries C, asking A about C visits C, B and A and answers true. An object counts as
    // its own ancestor, so AttachTo also refuses attaching an object to itself. The set ends the
    // walk on loops and visits shared parents once.
    std::unordered_set<const Object*> seen;
    std::vector<const Object*> pending{object};
    while (!pending.empty())
    {
        const Object* current = pending.back();
        pending.pop_back();
        if (!current || !seen.insert(current).second)
            continue;
        if (current == this)
            return true;
        for (Dependency* dependency : current->m_childAttachments)
            pending.push_back(dependency->GetParentObject());
    }
    return false;
}

bool Object::AttachTo(Graphics::IAnimatable* parent, ObjectNode* parentNode, const YDBase::YDString& nodeName,
                      const Math::Vector4f* offsetPosition, const Math::Quaternion* offsetOrientation)
{
    if (!parent || !parentNode || nodeName.empty())
        return false;
    // A parent that already hangs below this object would close a loop that the update pass, the
    // simulation value and the decal walks would follow forever.
    if (Object* parentObject = AsObject(parent); parentObject && IsAncestorOf(parentObject))
        return false;

    Dependency* kept = nullptr;
    for (auto it = m_childAttachments.begin(); it != m_childAttachments.end(); ++it)
    {
        Dependency* dependency = *it;
        // An object keeps one attachment per parent: the same node reuses it, another node
        // replaces it.
        if (!dependency->IsAttachment() || dependency->GetParent() != parent)
            continue;
        if (dependency->IsAttachedTo(parentNode))
        {
            kept = dependency;
            kept->ClearResolved();
        }
        else
            RemoveAndDelete(m_childAttachments, it);
        // The loop must end here, because RemoveAndDelete has invalidated the iterator.
        break;
    }
    Dependency* attachment = kept;
    if (!attachment)
    {
        auto* created = new ObjectAttachDependency(this);
        created->Init(parent, parentNode, nodeName);
        m_childAttachments.push_back(created);
        // The decal needs the parent that Init has just set.
        created->ApplyDecal();
        attachment = created;
    }
    if (attachment->IsObjectAttachment())
    {
        auto* objectAttachment = static_cast<ObjectAttachDependency*>(attachment);
        // A null offset leaves the earlier value of a kept attachment in place; it does not reset
        // it.
        if (offsetPosition)
            objectAttachment->SetOffsetPosition(*offsetPosition);
        if (offsetOrientation)
            objectAttachment->SetOffsetOrientation(*offsetOrientation);
    }
    m_updateNeeded = true;
    UpdateTransform(nullptr);
    RaiseUpdateFlags();
    // A kept attachment still hangs on the same node, so only a new one refreshes the emitters.
    if (!kept)
        for (ObjectNode* emitter : m_emitterNodes)
            emitter->RefreshEmitterTransforms(true);
    if (auto* parentBase = dynamic_cast<Graphics::IBaseObject*>(parent))
        parentBase->LinkObject(this);
    return true;
}

bool Object::AttachToNamedObject(const YDBase::YDString& objectName, const YDBase::YDString& nodeName)
{
    Graphics::IAnimatable* parent = nullptr;
    ObjectNode* node = FindNamedNode(objectName, nodeName, parent);
    if (!node)
        return false;
    return AttachTo(parent, node, nodeName, nullptr, nullptr);
}

bool Object::AttachToObject(Graphics::IBaseObject* childView)
{
    Object* child = AsObject(childView);
    if (!child)
        return false;
    if (m_crustMap && child->m_crustMap)
    {
        child->SetAttachmentChanged(true);
        // Connected before AttachTo, which ends by linking the child's emitters: LinkCrust finds
        // nothing unless the crust already has its owner.
        child->m_crustMap->Connect(*this);
    }
    // The answer does not depend on the object having a node of that name: an object without one
    // is still taken as attached by its crust.
    child->AttachTo(this, FindNode(ObjectNodeName()), ObjectNodeName(), nullptr, nullptr);
    return true;
}

bool Object::DetachFromNode(ObjectNode* parentNode)
{
    if (!parentNode)
        return false;
    // The emitters are unlinked first, and this happens even if no attachment to the node is found
    // below.
    if (Object* owner = parentNode->GetOwner())
        owner->UnlinkObject(this);
    for (auto it = m_childAttachments.begin(); it != m_childAttachments.end(); ++it)
        if ((*it)->IsAttachedTo(parentNode))
        {
            RemoveAndDelete(m_childAttachments, it);
            return true;
        }
    return false;
}

bool Object::DetachFromNamedObject(const YDBase::YDString& objectName, const YDBase::YDString& nodeName)
{
    Graphics::IAnimatable* parent = nullptr;
    ObjectNode* node = FindNamedNode(objectName, nodeName, parent);
    return node && DetachFromNode(node);
}

void Object::DetachFromObject(Graphics::IBaseObject* childView)
{
    Object* child = AsObject(childView);
    if (!child)
        return;
    // Without a node of that name this does nothing, and the crust is still disconnected below.
    child->DetachFromNode(FindNode(ObjectNodeName()));
    if (m_crustMap)
    {
        child->SetAttachmentChanged(false);
        if (child->m_crustMap)
            child->m_crustMap->Disconnect(*this);
    }
}

void Object::ReleaseChildren()
{
    for (Dependency* dependency : m_parentAttachments)
    {
        dependency->RemoveDecal();
        // Copied, because Clear empties the stored name.
        const YDBase::YDString name = dependency->GetParentNodeName();
        // Clear has to come before Init: with a parent still set, Init would call RemoveDependency
        // and change the list this loop is walking.
        dependency->Clear();
        // The name stays so that ReattachChildren finds the node again.
        dependency->Init(nullptr, nullptr, name);
    }
}

void Object::ReattachChildren()
{
    // SetParent does not join the list: the attachments are in it already.
    for (Dependency* dependency : m_parentAttachments)
    {
        dependency->SetParent(this);
        // Comes after SetParent, because applying the decal needs the parent.
        dependency->ApplyDecal();
    }
}

bool Object::AttachEmitterTarget(const YDBase::YDString& nodeName, Graphics::IAnimatable* parent,
                                 ObjectNode* parentNode)
{
    ObjectNode* emitter = FindNode(nodeName);
    if (!emitter)
        return false;
    const uint32_t kind = emitter->GetKind();
    ObjectNode* target = emitter->GetTargetNode();
    if ((kind != ObjectNode::kKindSpriteEmitter && kind != ObjectNode::kKindMeshEmitter) || !target)
        return false;
    // Tested before the old tie is dropped, so that a refused call leaves the target as it was.
    if (parent && !parentNode)
        return false;
    target->DropDependency();
    // A null parent only releases the target, and that counts as success.
    if (!parent)
        return true;
    auto* tie = new NodeAttachDependency(target);
    tie->Init(parent, parentNode, parentNode->GetName());
    target->HoldDependency(tie);
    return true;
}

bool Object::AttachEmitterTargetToNamedObject(const YDBase::YDString& nodeName, const YDBase::YDString& objectName,
                                              const YDBase::YDString& parentNodeName)
{
    Graphics::IAnimatable* parent = nullptr;
    ObjectNode* node = FindNamedNode(objectName, parentNodeName, parent);
    if (!node)
        return false;
    return AttachEmitterTarget(nodeName, parent, node);
}

// ---- Linking a child's emitters to this object's collision shapes

int32_t Object::LinkObject(Graphics::IBaseObject* childView)
{
    Object* child = AsObject(childView);
    // The result 2 covers a child with nothing to link, one already linked, and a finished pass,
    // whether or not it linked anything. The result 1 means that the child has emitters but this
    // object has no simulation object, and 0 that the simulation object is of kind 1.
    if (!child || child->m_emitterNodes.IsEmpty())
        return 2;
    if (!m_simulationObject)
        return child->m_hasEmitters ? 1 : 2;
    if (m_simulationObject->GetKind() == 1)
        return 0;
    if (!child->m_hasEmitters || m_linkedObjects.Contains(child))
        return 2;
    bool linked = LinkCrust(*child);
    // Comes before the loop, because the rules of kinds 1 to 3 walk m_simulatedNodes.
    CollectSimulatedNodes();
    for (ObjectNode* emitter : child->m_emitterNodes)
    {
        const std::vector<EmitterAttachmentRule>* rules = emitter->GetAttachmentRules();
        if (!rules || !emitter->SpawnsOnAttachments() || emitter->SpawnsFromAttachments())
            continue;
        for (const EmitterAttachmentRule& rule : *rules)
        {
            const bool surface = rule.spawnOnSurface != 0;
            const bool normal = rule.useNormalForVelocity != 0;
            switch (rule.kind)
            {
            case 4:
                // Unlike the other kinds, this one works on all emitters of the child at once, not
                // just the current one.
                linked |= LinkThroughParentAttachment(*child);
                break;
            case 1:
            case 2:
                // Kind 1 takes the actor of each simulated node that has one; kind 2 takes only
                // those whose node bears the rule's name.
                for (ObjectNode* node : m_simulatedNodes)
                    if (node->GetSimulationActor() && (rule.kind == 1 || node->GetName() == rule.name))
                        linked |= emitter->AddAttachmentShapes(node->GetSimulationActor(), surface, normal);
                break;
            case 3:
                for (ObjectNode* node : m_simulatedNodes)
                {
                    Physics::IPhysicsActor* actor = node->GetSimulationActor();
                    if (!actor)
                        continue;
                    // Here the rule's name is compared with the names of the shapes, not of the
                    // node. A shape without a name is passed over.
                    for (uint32_t i = 0; i < actor->GetShapeCount(); ++i)
                        if (const YDBase::YDString* shape = actor->GetShapeName(i); shape && *shape == rule.name)
                            linked |= emitter->AddAttachmentShapes(actor, surface, normal);
                }
                break;
            default:
                break;
            }
        }
    }
    // Only a child that really got shapes is recorded, so a pass without result can be tried again
    // later, and UnlinkObject has nothing to undo for it.
    if (linked)
        m_linkedObjects.Add(child);
    return 2;
}

bool Object::LinkCrust(Object& child)
{
    ObjectCrustMap* crust = child.m_crustMap.get();
    if (!crust || !crust->GetOwner())
        return false;
    bool linked = false;
    for (const ObjectCrustMap::Entry& entry : crust->GetEntries())
        for (ObjectNode* node : entry.second)
        {
            // The crust owner's node at the same place provides the actor, and the emitters below
            // the child's crust node spawn on it. A match that carries no actor links nothing.
            ObjectNode* match = crust->FindMatch(node);
            if (match)
                linked |= AddActorToEmitters(GatherEmitters(node), match->GetCarriedActor());
        }
    return linked;
}

bool Object::LinkThroughParentAttachment(Object& child)
{
    if (child.m_crustMap || child.m_childAttachments.empty())
        return false;
    // Goes up two levels: from the child to the parent it hangs on, then to the node which that
    // parent hangs on. For sparks attached to a sword held by a hand node, the sparks spawn on the
    // actor carried by the hand.
    Object* parent = child.m_childAttachments.front()->GetParentObject();
    if (!parent)
        return false;
    for (Dependency* dependency : parent->m_childAttachments)
    {
        if (!dependency->IsObjectAttachment() || !dependency->GetParentNode())
            continue;
        std::vector<ObjectNode*> emitters(child.m_emitterNodes.begin(), child.m_emitterNodes.end());
        // The first usable attachment decides the answer; later ones are not tried, even if this
        // one links nothing.
        return AddActorToEmitters(emitters, dependency->GetParentNode()->GetCarriedActor());
    }
    return false;
}

void Object::UnlinkObject(Graphics::IBaseObject* childView)
{
    Object* child = AsObject(childView);
    // A child that was never recorded as linked is left alone, which makes repeated unlinking
    // harmless.
    if (!child || !m_linkedObjects.Contains(child))
        return;
    m_linkedObjects.Remove(child);
    for (ObjectNode* emitter : child->m_emitterNodes)
        emitter->ClearAttachmentShapes();
}

// ---- Crust nodes

void Object::AddCrustNode(int32_t hookId, ObjectNode* node)
{
    if (!node)
        return;
    // The map is made with the first crust node, so elsewhere a null m_crustMap stands for an
    // object without crust nodes.
    if (!m_crustMap)
        m_crustMap = std::make_unique<ObjectCrustMap>(this);
    m_crustMap->Insert(hookId, node);
    m_hasCrust = true;
}

void Object::AddHostedCrustMap(ObjectCrustMap* map)
{
    // Each map is listed once, however often it is added.
    if (map && std::find(m_hostedCrustMaps.begin(), m_hostedCrustMaps.end(), map) == m_hostedCrustMaps.end())
        m_hostedCrustMaps.push_back(map);
}

void Object::RemoveHostedCrustMap(ObjectCrustMap* map)
{
    m_hostedCrustMaps.erase(std::remove(m_hostedCrustMaps.begin(), m_hostedCrustMaps.end(), map),
                            m_hostedCrustMaps.end());
}

void Object::ReleaseHostedCrustMaps()
{
    // Each map leaves the list as it disconnects.
    while (!m_hostedCrustMaps.empty())
    {
        ObjectCrustMap* map = m_hostedCrustMaps.back();
        map->Disconnect(*this);
        // Disconnect returns early for a map without an owner and leaves it listed. Removing it
        // here as well makes sure that the loop ends.
        RemoveHostedCrustMap(map);
    }
}

ObjectNode* Object::GetFirstCrustNode(int32_t hookId)
{
    const std::vector<ObjectNode*>* nodes = m_crustMap ? m_crustMap->Find(hookId) : nullptr;
    // The first node is the one inserted first under the hook.
    return nodes && !nodes->empty() ? nodes->front() : nullptr;
}

ObjectNode* Object::FindCrustNode(int32_t hookId, const YDBase::YDString& name)
{
    const std::vector<ObjectNode*>* nodes = m_crustMap ? m_crustMap->Find(hookId) : nullptr;
    if (!nodes)
        return nullptr;
    for (ObjectNode* node : *nodes)
        if (node->GetName() == name)
            return node;
    return nullptr;
}
}
