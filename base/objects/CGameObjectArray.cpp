/*
 * Issues object ids and maps each one to the proxy that leads to its object. Registering picks a
 * range, settles on an id the table does not hold, stamps it on the proxy and stores it; lookups
 * use the table alone. Until a range wraps its counter proposes fresh ids, afterwards the table is
 * probed for free ones. A proxy's starting count of 1 is the registry's own hold, and the release
 * that finds the count at 1 removes the entry and deletes the proxy. Instance gives null before
 * Create and after Destroy.
 */
#include "base/objects/CGameObjectArray.h"

#include "base/log/Log.h"
#include "base/objects/WDObject.h"

namespace
{
CGameObjectArray* g_instance = nullptr;

struct RangeBounds
{
    ObjectId first;
    ObjectId last;
};

constexpr RangeBounds Bounds[CGameObjectArray::RangeCount] = {
    {1u, 0x3FFFFFFFu},
    {0x40000000u, 0x7FFFFFFFu},
    {0x80000000u, 0xFFFFFFFEu},
};
}

struct CGameObjectArray::IdRange
{
    ObjectId first;
    ObjectId last;
    ObjectId lastIssued;
    uint8_t wrapped = 0;

    // `lastIssued` reads `first`, so `first` must stay declared before it. Starting one below
    // makes the first fresh id equal to `first`: 1 in range 0, 0x40000000 in range 1. A first id
    // of 0 is raised to 1, or the subtraction would give 0xFFFFFFFF.
    IdRange(ObjectId firstId, ObjectId lastId)
        : first(firstId ? firstId : 1), last(lastId), lastIssued(first - 1)
    {
    }
};

void CGameObjectArray::Create()
{
    if (!g_instance)
        g_instance = new CGameObjectArray();
}

void CGameObjectArray::Destroy()
{
    if (!g_instance)
        return;
    // The destructor clears once more, which then finds an empty table and null ranges.
    g_instance->Reset(0);
    delete g_instance;
    g_instance = nullptr;
}

CGameObjectArray* CGameObjectArray::Instance()
{
    return g_instance;
}

CGameObjectArray::CGameObjectArray()
{
    CreateRanges();
}

CGameObjectArray::~CGameObjectArray()
{
    Clear();
    DeleteRanges();
}

// Overwrites the pointers without deleting, so any old ranges must go through DeleteRanges first,
// as in Reset.
void CGameObjectArray::CreateRanges()
{
    for (int i = 0; i < RangeCount; ++i)
        m_ranges[i] = new IdRange(Bounds[i].first, Bounds[i].last);
}

void CGameObjectArray::DeleteRanges()
{
    for (IdRange*& range : m_ranges)
    {
        delete range;
        range = nullptr;
    }
}

ObjectId CGameObjectArray::RegisterObject(ObjectId requested, CGameObject* object)
{
    // The id given here is provisional; Register stamps the final one. Attaching an object to a
    // proxy that has none does not count as an object change.
    auto* proxy = new YD::GameObjectProxy(requested);
    proxy->SetGameObject(object);
    const ObjectId id = Register(proxy, requested);
    // The table did not take the proxy, so it is still owned here. The game object stays with the
    // caller.
    if (id == InvalidObjectId)
        delete proxy;
    return id;
}

int CGameObjectArray::ChooseRange(ObjectId requested) const
{
    if (requested >= Bounds[0].first && requested <= Bounds[0].last)
        return 0;
    if (requested >= Bounds[2].first && requested <= Bounds[2].last)
        return 2;
    return 1; // this includes id 0
}

ObjectId CGameObjectArray::Register(YD::WDObject* proxy, ObjectId requested)
{
    if (!proxy)
        return InvalidObjectId;

    int range = 0;
    ObjectId id;
    if (requested == InvalidObjectId)
    {
        id = NextId(0);
    }
    else
    {
        range = ChooseRange(requested);
        // With range 0 at 40, a request for 100 is granted and moves the counter to 100, so the
        // next fresh id is 101.
        id = ClaimId(requested, range) ? requested : NextId(range);
    }

    // A range that has wrapped searches past its own end, so a counter that has not wrapped can
    // reach an id another range handed out; never let a second proxy take over a registered id.
    while (id != InvalidObjectId && m_table.Contains(id))
        id = NextId(range);
    if (id == InvalidObjectId)
    {
        QM_LOG(WorldDatabase, u"No free object id in range %d", range);
        return InvalidObjectId;
    }

    // The proxy's own id must match its table key, because RemoveAndDelete finds the entry through
    // GetId.
    proxy->SetId(id);
    m_table.Insert(id, proxy);
    return id;
}

ObjectId CGameObjectArray::NextId(int rangeIndex)
{
    if (rangeIndex < 0 || rangeIndex >= RangeCount || !m_ranges[rangeIndex])
        return InvalidObjectId;
    IdRange& range = *m_ranges[rangeIndex];

    range.lastIssued += 1;
    // Reaching the last id wraps instead of issuing it: in range 0 a counter at 0x3FFFFFFE steps
    // to 0x3FFFFFFF, the flag is set and the counter drops to 0. The test is >= because ClaimId
    // can have put the counter on the last id itself.
    if (range.lastIssued >= range.last)
    {
        range.wrapped = 1;
        range.lastIssued = range.first - 1;
    }
    if (!range.wrapped)
        return range.lastIssued;

    // Wrapped: search upward for an id nobody holds. The search is not bounded by the range's last
    // id; it skips only the invalid id, continuing just below the range's first id.
    const ObjectId start = range.lastIssued;
    ObjectId candidate = start;
    for (;;)
    {
        if (!m_table.Contains(candidate))
            return candidate;
        candidate += 1;
        if (candidate == InvalidObjectId)
            candidate = range.first - 1;
        // The counter follows the search, so the next call goes on after the id returned here.
        // Coming back to `start` means a full turn found nothing free.
        range.lastIssued = candidate;
        if (candidate == start)
            return InvalidObjectId;
    }
}

bool CGameObjectArray::ClaimId(ObjectId id, int rangeIndex)
{
    if (rangeIndex < 0 || rangeIndex >= RangeCount || !m_ranges[rangeIndex])
        return false;
    IdRange& range = *m_ranges[rangeIndex];

    // Every id this range handed out so far is at most its counter, so a higher one is free.
    if (id > range.lastIssued && !range.wrapped)
    {
        range.lastIssued = id;
        return true;
    }
    // An id at or below the counter may have been skipped or released, so the table decides. With
    // the counter at 40, a request for 12 succeeds if 12 is free, and the counter stays at 40.
    if (m_table.Contains(id))
        return false;
    // Only a wrapped range gets here with an id above its counter.
    if (id > range.lastIssued)
        range.lastIssued = id;
    return true;
}

YD::WDObject* CGameObjectArray::GetProxy(ObjectId id, uint8_t)
{
    if (id == InvalidObjectId)
        return nullptr;
    YD::WDObject* const* found = m_table.Find(id);
    if (!found)
        return nullptr;
    (*found)->AddRef();
    return *found;
}

bool CGameObjectArray::Lookup(ObjectId id, CGameObject*& object) const
{
    object = nullptr;
    if (id == InvalidObjectId)
        return false;
    YD::WDObject* const* found = m_table.Find(id);
    if (!found)
        return false;
    YD::GameObjectProxy* proxy = (*found)->AsGameObjectProxy();
    object = proxy ? proxy->GetGameObject() : nullptr;
    return object != nullptr;
}

void CGameObjectArray::RemoveAndDelete(YD::WDObject* proxy)
{
    // Only the table's own entry goes: a proxy that never made it into the table leaves the id's
    // rightful holder in place.
    YD::WDObject* const* found = m_table.Find(proxy->GetId());
    if (found && *found == proxy)
    {
        m_table.Remove(proxy->GetId());
        NoteObjectChange();
    }
    // The game object survives this, since the proxy does not own it.
    delete proxy;
}

void CGameObjectArray::UnregisterId(ObjectId id)
{
    if (id == InvalidObjectId)
        return;
    YD::WDObject* const* found = m_table.Find(id);
    if (!found)
        return;
    YD::WDObject* proxy = *found;
    // With one outside holder the count goes from 2 to 1 and the id can still be found; that
    // holder's ReleaseProxy then sees 1 and removes it.
    if (proxy->GetRefCount() > 1)
        proxy->Release();
    else
        RemoveAndDelete(proxy);
}

void CGameObjectArray::ReleaseProxy(YD::WDObject*& proxy)
{
    if (!proxy)
        return;
    if (proxy->GetRefCount() > 1)
    {
        proxy->Release();
        return;
    }
    RemoveAndDelete(proxy);
    proxy = nullptr;
}

void CGameObjectArray::ReleaseAndClear(YD::WDObject*& proxy)
{
    if (proxy)
    {
        YD::WDObject* copy = proxy;
        ReleaseProxy(copy);
    }
    proxy = nullptr;
}

bool CGameObjectArray::GetAllIds(YDBase::YDDynArray<ObjectId>& ids) const
{
    for (const auto& entry : m_table)
        ids.Add(entry.key);
    return true;
}

void CGameObjectArray::Clear()
{
    // Deletes whatever the reference counts say, so a pointer got from GetProxy must not be used
    // or released after this.
    for (auto& entry : m_table)
        delete entry.value;
    m_table.Clear();
    NoteObjectChange();
}

void CGameObjectArray::Reset(uint8_t recreateRanges)
{
    Clear();
    // Without ranges NextId and ClaimId both fail, so Register answers InvalidObjectId until
    // ranges exist again.
    DeleteRanges();
    if (recreateRanges)
        CreateRanges();
}

bool CGameObjectArray::GetRangeState(int rangeIndex, ObjectId& lastIssued, bool& wrapped) const
{
    if (rangeIndex < 0 || rangeIndex >= RangeCount || !m_ranges[rangeIndex])
        return false;
    lastIssued = m_ranges[rangeIndex]->lastIssued;
    wrapped = m_ranges[rangeIndex]->wrapped != 0;
    return true;
}

bool CGameObjectArray::SetRangeLastIssued(int rangeIndex, ObjectId lastIssued)
{
    if (rangeIndex < 0 || rangeIndex >= RangeCount || !m_ranges[rangeIndex])
        return false;
    IdRange& range = *m_ranges[rangeIndex];
    if (lastIssued < range.first || lastIssued >= range.last)
        return false;
    // A saved 40 makes 41 the next candidate. The wrapped flag is left alone, and Register steps
    // over ids that are already in the table.
    range.lastIssued = lastIssued;
    return true;
}
