#pragma once
// Safe pointers to shared assets (materials, textures, meshes, blueprints, animation trees) that the
// update, render and worker threads use at the same time.
//
// An asset derives from SynchSafePointerList<Asset>; it keeps the list of safe pointers that refer to
// it and a count of the counted ones. When the count falls to zero the asset is not deleted there
// and then: it goes to the DeferredReleaseQueue, which deletes it at a safe point of the frame
// unless a counted reference was taken again meanwhile. Weak pointers stay registered without
// counting and read null once the asset is gone.

#include "base/threads/Mutex.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Multithreading
{
class SynchSafePointer;

class SynchSafePointerListBase
{
public:
    // Deleting through the base deletes the whole asset.
    virtual ~SynchSafePointerListBase();

    SynchSafePointerListBase(const SynchSafePointerListBase&) = delete;
    SynchSafePointerListBase& operator=(const SynchSafePointerListBase&) = delete;

    // True when no counted reference is left.
    virtual bool CanDelete();

    // A counted registration that brings the asset back from zero takes it off the queue.
    void Register(SynchSafePointer* pointer, bool weak);
    // A counted unregistration that reaches zero hands the asset to the queue.
    void Unregister(SynchSafePointer* pointer, bool weak);
    uint32_t AddRef();
    // Reaching zero hands the asset to the queue.
    uint32_t Release();

    // Bytes of the pointer list in the asset's footprint (4 per pointer, as the budgets assume).
    uint32_t GetListFootprint();
    uint32_t GetReferenceCount() const { return m_count.load(std::memory_order_acquire); }

protected:
    SynchSafePointerListBase() = default;
    // Clears every pointer still registered, so weak pointers read null afterwards.
    void ClearPointers();

private:
    std::vector<SynchSafePointer*> m_pointers;
    // Changed under m_lock; read without it by the release queue's sweep.
    std::atomic<uint32_t> m_count{0};
    Mutex m_lock{true};
};

// The base of every shared asset class.
template <class Asset>
class SynchSafePointerList : public virtual SynchSafePointerListBase
{
public:
    ~SynchSafePointerList() override { ClearPointers(); }
};

// A counted (or, after DropReference, weak) reference to an asset.
class SynchSafePointer
{
public:
    SynchSafePointer() = default;
    explicit SynchSafePointer(SynchSafePointerListBase* asset);
    SynchSafePointer(const SynchSafePointer& other);
    SynchSafePointer& operator=(const SynchSafePointer& other);
    ~SynchSafePointer();

    SynchSafePointerListBase* Get() const { return m_target.load(std::memory_order_acquire); }
    bool IsWeak() const { return m_weak; }

    // Points at another asset with a counted reference.
    void Assign(SynchSafePointerListBase* asset);
    void Reset();
    // Stops counting but stays registered (the pointer becomes weak).
    void DropReference();
    // Counts again.
    void MakeStrong();

private:
    friend class SynchSafePointerListBase;

    // Read by the pointer's user while the asset's destructor may clear it on another thread.
    std::atomic<SynchSafePointerListBase*> m_target{nullptr};
    bool m_weak = false;
};

// A safe pointer that hands out the asset's own type.
template <class Asset>
class TypedSynchSafePointer : public SynchSafePointer
{
public:
    TypedSynchSafePointer() = default;
    explicit TypedSynchSafePointer(Asset* asset) : SynchSafePointer(asset), m_asset(asset) {}

    // Null once the asset is gone, even for a weak pointer.
    Asset* Get() const { return SynchSafePointer::Get() ? m_asset : nullptr; }
    Asset* operator->() const { return Get(); }
    void Assign(Asset* asset)
    {
        SynchSafePointer::Assign(asset);
        m_asset = asset;
    }
    void Reset()
    {
        SynchSafePointer::Reset();
        m_asset = nullptr;
    }

private:
    Asset* m_asset = nullptr;
};
}
