/*
 * Hands out fixed-size frames from pages made on demand and keeps a reference count for each
 * frame. A handle joins the page number and the frame number, and PageOf turns it back into a page
 * for the other calls. Allocate only names a free frame; the first AddRef puts it in use, and the
 * AddRef that brings the count to 0 frees it. AddRef therefore also maintains the lowest used
 * handle, the current page and the life of the pages.
 */
#include "online/net/CNetFrameStore.h"

#include "base/threads/ScopedLock.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
// Takes the store's lock for one call unless the caller holds it.
class FrameStoreGuard
{
public:
    // With held true the guard does nothing, and the caller answers for keeping other threads out.
    FrameStoreGuard(Multithreading::Mutex& lock, bool held) : m_lock(held ? nullptr : &lock)
    {
        if (m_lock)
            m_lock->Lock(-1);
    }
    ~FrameStoreGuard()
    {
        if (m_lock)
            m_lock->Unlock();
    }
    FrameStoreGuard(const FrameStoreGuard&) = delete;
    FrameStoreGuard& operator=(const FrameStoreGuard&) = delete;

private:
    Multithreading::Mutex* m_lock;
};

// Page 2, frame 5 gives 0x0205. Handles thus sort by page, then by frame, which the search for the
// lowest used one relies on.
uint16_t FrameHandle(int32_t page, uint8_t frame)
{
    return static_cast<uint16_t>((page << 8) | frame);
}
}

// --- CNetFramePage ---

CNetFramePage::CNetFramePage()
    : m_storage(new (std::nothrow) uint8_t[static_cast<size_t>(FrameCount) * FrameBytes])
{
    std::fill(std::begin(m_tags), std::end(m_tags), -3);
}

uint8_t CNetFramePage::FirstUsed() const
{
    // The builtin is undefined for 0, hence the test. Bits 2 and 3 set give frame 2.
    return m_used ? static_cast<uint8_t>(__builtin_ctzll(m_used)) : None;
}

uint8_t CNetFramePage::NextUsed(uint8_t frame) const
{
    // The last frame has none above it, and returning here keeps the shift below within the word's
    // width.
    if (frame >= FrameCount - 1)
        return None;
    const uint64_t above = m_used & (~uint64_t{0} << (frame + 1));
    return above ? static_cast<uint8_t>(__builtin_ctzll(above)) : None;
}

int32_t CNetFramePage::AddRef(uint8_t frame, int32_t delta)
{
    const int32_t old = m_refs[frame];
    const int64_t wanted = static_cast<int64_t>(old) + delta;
    // The clamp makes a release at count 0 change nothing: old and new are both 0, so neither
    // branch below runs. The 64-bit sum cannot overflow.
    const int32_t count = static_cast<int32_t>(std::clamp<int64_t>(wanted, 0, CNetFrameStore::MaxRefCount));
    m_refs[frame] = count;
    if (old != 0 && count == 0)
    {
        --m_inUse;
        m_used &= ~(uint64_t{1} << frame);
        if (frame < m_firstFree)
            m_firstFree = frame;
    }
    else if (old == 0 && count != 0)
    {
        ++m_inUse;
        m_used |= uint64_t{1} << frame;
        // m_firstFree stays the lowest free frame. With 0 to 3 in use it is 4; releasing 1 lowers
        // it to 1, and taking 1 again searches the mask and finds 4.
        if (frame == m_firstFree)
        {
            const uint64_t freeFrames = ~m_used;
            m_firstFree = freeFrames ? static_cast<uint8_t>(__builtin_ctzll(freeFrames)) : FrameCount;
        }
    }
    return count;
}

void CNetFramePage::Lookup(uint8_t frame, uint8_t*& data, int32_t& length, int32_t& tag)
{
    data = GetFrame(frame);
    length = m_lengths[frame];
    tag = m_tags[frame];
}

bool CNetFramePage::Store(uint8_t frame, const void* data, int32_t length, int32_t tag)
{
    // An empty frame is allowed and needs no data pointer.
    if (length < 0 || length > FrameBytes || (length > 0 && !data))
        return false;
    if (length > 0)
        std::memcpy(GetFrame(frame), data, static_cast<size_t>(length));
    m_lengths[frame] = length;
    m_tags[frame] = tag;
    return true;
}

// --- CNetFrameStore ---

CNetFrameStore::CNetFrameStore()
{
    CreatePage();
}

CNetFrameStore::~CNetFrameStore() = default;

CNetFramePage* CNetFrameStore::PageOf(uint16_t handle, uint8_t& frame) const
{
    frame = static_cast<uint8_t>(handle & 0xFF);
    if (frame >= CNetFramePage::FrameCount)
        return nullptr;
    return m_pages[handle >> 8].get();
}

int32_t CNetFrameStore::FirstPageWithFreeFrame() const
{
    for (int32_t page = 0; page < PageCount; ++page)
    {
        if (m_pages[page] && m_pages[page]->FirstFree() != CNetFramePage::None)
            return page;
    }
    return -1;
}

int32_t CNetFrameStore::CreatePage()
{
    for (int32_t page = 0; page < PageCount; ++page)
    {
        if (m_pages[page])
            continue;
        std::unique_ptr<CNetFramePage> made(new (std::nothrow) CNetFramePage());
        // A page that cannot be made leaves its slot empty; allocation then fails or uses another.
        if (!made || !made->HasStorage())
            return -1;
        m_pages[page] = std::move(made);
        ++m_pageCount;
        m_peakPages = std::max(m_peakPages, m_pageCount);
        return page;
    }
    return -1;
}

uint16_t CNetFrameStore::FirstUsedFrom(int32_t from) const
{
    for (int32_t page = from; page < PageCount; ++page)
    {
        if (!m_pages[page])
            continue;
        const uint8_t frame = m_pages[page]->FirstUsed();
        if (frame != CNetFramePage::None)
            return FrameHandle(page, frame);
    }
    return NoFrame;
}

// m_lowestUsed means something only while a frame is in use. Passing the result to Lookup and
// following next visits the used frames in ascending order.
uint16_t CNetFrameStore::GetFirstHandle(bool lockHeld)
{
    FrameStoreGuard guard(m_lock, lockHeld);
    return m_framesInUse > 0 ? m_lowestUsed : NoFrame;
}

// Without an AddRef in between, two calls can return the same handle. The current page is tried
// first, then the lowest page with room, and a new page comes last.
uint16_t CNetFrameStore::Allocate(bool lockHeld)
{
    FrameStoreGuard guard(m_lock, lockHeld);
    if (m_currentPage >= 0 && m_pages[m_currentPage])
    {
        const uint8_t frame = m_pages[m_currentPage]->FirstFree();
        if (frame != CNetFramePage::None)
            return FrameHandle(m_currentPage, frame);
    }
    const int32_t withFree = FirstPageWithFreeFrame();
    if (withFree >= 0)
    {
        m_currentPage = withFree;
        return FrameHandle(withFree, m_pages[withFree]->FirstFree());
    }
    const int32_t created = CreatePage();
    if (created < 0)
        return NoFrame;
    m_currentPage = created;
    return FrameHandle(created, 0);
}

bool CNetFrameStore::Store(uint16_t handle, const void* data, int32_t length, int32_t tag, int32_t /*ignored*/, bool lockHeld)
{
    FrameStoreGuard guard(m_lock, lockHeld);
    uint8_t frame = 0;
    CNetFramePage* page = PageOf(handle, frame);
    return page && page->Store(frame, data, length, tag);
}

bool CNetFrameStore::Lookup(uint16_t handle, uint8_t** data, int32_t* length, int32_t* tag, uint16_t* next, bool lockHeld)
{
    FrameStoreGuard guard(m_lock, lockHeld);
    uint8_t frame = 0;
    CNetFramePage* page = PageOf(handle, frame);
    if (next)
    {
        // A walk that also releases frames must fetch next before the release, which may delete
        // the page. If the page is already gone, the search goes on from the following one.
        const uint8_t inPage = page ? page->NextUsed(frame) : CNetFramePage::None;
        *next = inPage != CNetFramePage::None ? FrameHandle(handle >> 8, inPage) : FirstUsedFrom((handle >> 8) + 1);
    }
    if (!page)
        return false;
    uint8_t* bytes = nullptr;
    int32_t size = 0;
    int32_t frameTag = 0;
    page->Lookup(frame, bytes, size, frameTag);
    if (data)
        *data = bytes;
    if (length)
        *length = size;
    if (tag)
        *tag = frameTag;
    return true;
}

// The pointer outlives the lock taken here, so the caller needs a reference that keeps the frame's
// page alive.
uint8_t* CNetFrameStore::GetFrame(uint16_t handle, bool lockHeld)
{
    FrameStoreGuard guard(m_lock, lockHeld);
    uint8_t frame = 0;
    CNetFramePage* page = PageOf(handle, frame);
    return page ? page->GetFrame(frame) : nullptr;
}

int32_t CNetFrameStore::AddRef(uint16_t handle, int32_t delta, bool lockHeld)
{
    FrameStoreGuard guard(m_lock, lockHeld);
    uint8_t frame = 0;
    CNetFramePage* page = PageOf(handle, frame);
    if (!page)
        return 0;
    const int32_t pageNumber = handle >> 8;
    const int32_t old = page->RefCount(frame);
    const int32_t count = page->AddRef(frame, delta);
    if (old != 0 && count == 0)
    {
        --m_framesInUse;
        const bool pageEmptied = page->FramesInUse() == 0;
        // Nothing below the lowest frame is in use, so the next lowest follows it.
        if (handle == m_lowestUsed)
        {
            const uint8_t inPage = page->NextUsed(frame);
            m_lowestUsed = inPage != CNetFramePage::None ? FrameHandle(pageNumber, inPage) : FirstUsedFrom(pageNumber + 1);
        }
        // Deleting an emptied page ends all pointers into it. Page 0 stays, and the lowest used
        // handle was worked out above while the page still existed.
        if (pageEmptied && pageNumber != 0)
        {
            m_pages[pageNumber].reset();
            --m_pageCount;
            if (m_currentPage == pageNumber)
                m_currentPage = FirstPageWithFreeFrame();
        }
    }
    else if (old == 0 && count != 0)
    {
        ++m_framesInUse;
        m_peakFrames = std::max(m_peakFrames, m_framesInUse);
        // For the first frame in use the old m_lowestUsed is stale, so it is replaced without a
        // comparison.
        if (m_framesInUse == 1 || handle < m_lowestUsed)
            m_lowestUsed = handle;
        if (page->FirstFree() == CNetFramePage::None && pageNumber == m_currentPage)
        {
            m_currentPage = FirstPageWithFreeFrame();
            // The next page is ready before it is needed, so that the next Allocate finds it.
            if (m_currentPage < 0)
                m_currentPage = CreatePage();
        }
    }
    return count;
}
