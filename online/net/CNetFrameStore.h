#pragma once
// CNetFrameStore: the network layer's pool of frames of up to 960 bytes, in pages of 64, each frame
// named by a 16-bit handle (page number in the high byte, frame number in the low byte; 0xFFFF is
// no frame). Queues, windows and the incoming list hold handles, so no frame costs an allocation:
// a page of 64 frames is made only when every existing page is full, and an emptied page other
// than page 0 is returned at once. At most 256 pages (16384 frames) exist.
//
// A frame is free while its reference count is 0. Allocate only finds a free frame; the caller
// stores its bytes and then gives it a reference, so a frame handed out but never referenced
// stays free and is handed out again.
//
// Every operation but Lock and Unlock takes `lockHeld`: false takes the store's lock for the call,
// true takes none because the caller holds it (or no other thread uses the store). The lock is
// recursive: the update thread walking the incoming store may take it again while holding it.

#include "base/threads/Mutex.h"

#include <cstdint>
#include <memory>

class CNetFramePage
{
public:
    static constexpr int32_t FrameCount = 64;
    static constexpr int32_t FrameBytes = 960;
    static constexpr uint8_t None = 255;

    CNetFramePage();

    // The first free frame number, or 255 when the page is full.
    uint8_t FirstFree() const { return m_firstFree < FrameCount ? m_firstFree : None; }
    // The lowest frame number that is referenced, or 255 when none is.
    uint8_t FirstUsed() const;
    // The lowest referenced frame number above `frame`, or 255.
    uint8_t NextUsed(uint8_t frame) const;
    int32_t RefCount(uint8_t frame) const { return m_refs[frame]; }
    int32_t FramesInUse() const { return m_inUse; }
    // Adds `delta` to the frame's count, kept within 0 and 1024; the new count.
    int32_t AddRef(uint8_t frame, int32_t delta);
    uint8_t* GetFrame(uint8_t frame) { return m_storage.get() + static_cast<size_t>(frame) * FrameBytes; }
    void Lookup(uint8_t frame, uint8_t*& data, int32_t& length, int32_t& tag);
    // False for a length beyond the frame.
    bool Store(uint8_t frame, const void* data, int32_t length, int32_t tag);

    // False when the page could not get its storage.
    bool HasStorage() const { return m_storage != nullptr; }

private:
    uint8_t m_firstFree = 0;
    uint8_t m_inUse = 0;
    // Bit n set while frame n is referenced: the walks find the next frame in one step.
    uint64_t m_used = 0;
    int32_t m_tags[FrameCount];
    int32_t m_refs[FrameCount] = {};
    int32_t m_lengths[FrameCount] = {};
    std::unique_ptr<uint8_t[]> m_storage;
};

class CNetFrameStore
{
public:
    static constexpr uint16_t NoFrame = 0xFFFF;
    static constexpr int32_t PageCount = 256;
    static constexpr int32_t MaxRefCount = 1024;

    CNetFrameStore();
    ~CNetFrameStore();
    CNetFrameStore(const CNetFrameStore&) = delete;
    CNetFrameStore& operator=(const CNetFrameStore&) = delete;

    void Lock() { m_lock.Lock(-1); }
    void Unlock() { m_lock.Unlock(); }

    // The lowest referenced handle, or 0xFFFF when no frame is in use.
    uint16_t GetFirstHandle(bool lockHeld);
    // A free frame's handle, or 0xFFFF when all 16384 frames are referenced.
    uint16_t Allocate(bool lockHeld);
    // Copies `length` bytes into the frame with its tag: false for a page that does not exist, a
    // frame number of 64 or more, or a length outside 0 to 960 (nothing is written then).
    bool Store(uint16_t handle, const void* data, int32_t length, int32_t tag, int32_t ignored, bool lockHeld);
    // The frame's bytes, length and tag (false for a handle that names no frame), and the next
    // referenced handle after it (0xFFFF when there is none), which is set in both cases.
    bool Lookup(uint16_t handle, uint8_t** data, int32_t* length, int32_t* tag, uint16_t* next, bool lockHeld);
    // The frame's bytes, or null for a handle that names no frame.
    uint8_t* GetFrame(uint16_t handle, bool lockHeld);
    // The frame's new reference count (0 for a handle that names no frame).
    int32_t AddRef(uint16_t handle, int32_t delta, bool lockHeld);

    int32_t GetFramesInUse() const { return m_framesInUse; }
    int32_t GetPeakFramesInUse() const { return m_peakFrames; }
    int32_t GetPageCount() const { return m_pageCount; }
    int32_t GetPeakPageCount() const { return m_peakPages; }
    bool HasPage(int32_t page) const { return page >= 0 && page < PageCount && m_pages[page] != nullptr; }

private:
    // The page that a handle names, or null (with `frame` set either way).
    CNetFramePage* PageOf(uint16_t handle, uint8_t& frame) const;
    // The first existing page with a free frame, or -1.
    int32_t FirstPageWithFreeFrame() const;
    // Makes a page in the first empty slot: its number, or -1.
    int32_t CreatePage();
    // The lowest referenced handle from page `from` on, or 0xFFFF.
    uint16_t FirstUsedFrom(int32_t from) const;

    uint16_t m_lowestUsed = NoFrame;
    int32_t m_currentPage = -1;
    int32_t m_framesInUse = 0;
    int32_t m_peakFrames = 0;
    int32_t m_pageCount = 0;
    int32_t m_peakPages = 0;
    std::unique_ptr<CNetFramePage> m_pages[PageCount];
    Multithreading::Mutex m_lock{true};
};
