#pragma once
// YDResMan::Resource: the entry that a source keeps for each name it holds, and that every holder
// of a resource points at through a ResourceHandle.
//
// An entry moves through four load states: 0 Not Loaded, 1 Loading, 2 Loaded, 3 Error On Load.
// Loads run elsewhere (the file thread, or an archive's load) and are observed by polling: the
// state is refreshed whenever someone asks for it, and the poll never blocks behind a read in
// progress. The type handler of the name's extension runs once, on the thread that first asks
// for the data.
//
// The owning source's lock guards every field but the state (read without a lock by pollers) and
// the data pointer while a read is in flight, which the reading task writes under the status
// record's lock; the entry looks at its data only after it has seen the record's success.
//
// The reference count is taken and dropped without the source's lock on the paths that every
// lookup runs: the manager adds a reference to an entry found in its index without locking the
// source, and a holder that is not the last lets go without it. The count shares one atomic word
// with two flags that keep this safe against the operations that need an unreferenced entry
// (Unload, Replace), which decide on the count under the source's lock:
// - holds-load: the entry has something that Unload would undo (a read, data, pending sizes). The
//   last holder of an entry without it can let go without the lock, since unloading would change
//   nothing; everything that sets it holds the lock, and Unload clears it.
// - changing: Unload or Replace has claimed the unreferenced entry and is changing its state and
//   sizes. A lookup whose reference met the flag takes the source's lock before it looks at the
//   state; one that did not meet it sees the state as the last such change left it.

#include "base/text/YDString.h"

#include <atomic>
#include <cstdint>

namespace Multithreading
{
class Task;
class TaskStatus;
}

namespace YDResMan
{
class ResourceSource;

class Resource
{
public:
    enum State : int32_t
    {
        StateNotLoaded = 0,
        StateLoading = 1,
        StateLoaded = 2,
        StateErrorOnLoad = 3,
    };

    static constexpr uint32_t kUnset = 0xFFFFFFFFu;

    Resource() = default;
    // Cancels a read still waiting, waits for one in progress, frees owned data and hands
    // external data back to its type handler.
    ~Resource();

    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    // "Not Loaded", "Loading", "Loaded", "Error On Load"; empty for any other value.
    static const char16_t* GetStateText(int32_t state);

    static constexpr uint32_t kHoldsLoad = 0x80000000u;
    static constexpr uint32_t kChanging = 0x40000000u;
    static constexpr uint32_t kCountMask = 0x3FFFFFFFu;

    void AddRef() { m_refWord.fetch_add(1, std::memory_order_acq_rel); }
    // Adds a reference and returns the word as it was before (count and flags).
    uint32_t AddRefForLookup() { return m_refWord.fetch_add(1, std::memory_order_acq_rel); }
    // Drops one reference; the last one unloads, under the source's lock unless there is nothing
    // to unload.
    void DropReference();

    // Refreshes the state from the read in flight and returns it. Never blocks on the read.
    int32_t GetState();
    // Starts the load; the caller holds the source's lock.
    void StartLoad(uint32_t priority, Multithreading::Task* followUp, bool synchronous);
    // Runs the source's data hook and the type handler once on freshly loaded bytes.
    void Process();
    // The data once loaded (after the type handler); null otherwise.
    uint8_t* GetData();
    // Frees the data of an unreferenced entry that owns it; false (nothing changed) otherwise.
    bool Unload();
    // Gives an unreferenced, owned entry new sizes and data (null: back to Not Loaded).
    bool Replace(uint32_t loadedSize, uint32_t storedSize, uint8_t* data);
    // Points the entry at memory it does not own (a module archive's block) and runs the type
    // handler on it at once.
    void SetExternal(uint8_t* data, uint32_t size);
    // An archive could not give this entry its bytes: it fails instead of loading for ever.
    void MarkLoadFailed();

    const YDBase::YDString& GetName() const { return m_name; }
    ResourceSource* GetSource() const { return m_source; }
    uint32_t GetOffset() const { return m_offset; }
    uint32_t GetStoredSize() const { return m_storedSize; }
    uint32_t GetLoadedSize() const { return m_loadedSize.load(std::memory_order_relaxed); }
    uint32_t GetRefCount() const { return m_refWord.load(std::memory_order_acquire) & kCountMask; }
    // Sequentially consistent, as the source's disabled flag (a removal waits for lookups).
    bool IsRemoved() const { return m_removed.load(std::memory_order_seq_cst); }
    bool IsExternal() const { return m_external; }
    bool IsProcessed() const { return m_processed; }
    // True when the type handler converted the data, so GetData gives the handler's object; an entry
    // processed while no handler was registered for its extension keeps the bytes it read.
    bool IsHandled() const { return m_handled; }
    // The state as last refreshed, without polling.
    int32_t GetStoredState() const { return m_state.load(std::memory_order_acquire); }

    // Set up by the owning source.
    void Initialise(const YDBase::YDString& name, ResourceSource* source, uint32_t offset, uint32_t size);
    // For archives whose entries report another size than the bytes they store.
    void Initialise(const YDBase::YDString& name, ResourceSource* source, uint32_t offset, uint32_t storedSize,
                    uint32_t loadedSize);
    void SetRemoved(bool removed) { m_removed.store(removed, std::memory_order_seq_cst); }
    // Sizes that a folder rescan found while the entry was held; they take effect once the last
    // holder has let go, so that the next read asks for the file as it is now.
    void SetPendingSizes(uint32_t loadedSize, uint32_t storedSize);

    // The status record of the read in flight, created on demand (with this entry as owner).
    Multithreading::TaskStatus* GetOrCreateStatus();
    // For the reading task, under the status record's lock only.
    void SetReadData(uint8_t* data) { m_data = data; }

private:
    // Under the source lock: the record reached `recordState`; maps it to the entry's state.
    void TakeReadResult(int32_t recordState);
    void FreeOwnedData();
    void ApplyPendingSizes();
    // Under the source's lock: marks the entry as holding something that Unload undoes.
    void MarkHoldsLoad() { m_refWord.fetch_or(kHoldsLoad, std::memory_order_acq_rel); }
    // Under the source's lock: claims the entry for a change that needs it unreferenced. False
    // (nothing claimed) while someone holds it; EndChange gives the claim back.
    bool BeginChange();
    void EndChange() { m_refWord.fetch_and(~kChanging, std::memory_order_release); }

    // What every lookup and release reads comes first, in one cache line.
    // The reference count (30 bits: a 16-bit count wraps while the entry is still held) and the
    // two flags above.
    std::atomic<uint32_t> m_refWord{0};
    std::atomic<int32_t> m_state{StateNotLoaded};
    std::atomic<uint32_t> m_loadedSize{kUnset};
    std::atomic<bool> m_removed{false};
    ResourceSource* m_source = nullptr;
    YDBase::YDString m_name;
    uint8_t* m_data = nullptr;
    Multithreading::TaskStatus* m_status = nullptr;
    uint32_t m_offset = kUnset;
    uint32_t m_storedSize = kUnset;
    uint32_t m_pendingLoadedSize = kUnset;
    uint32_t m_pendingStoredSize = kUnset;
    bool m_external = false;
    bool m_processed = false;
    // The type handler accepted the current data (its Release then applies to it).
    bool m_handled = false;
    bool m_hasPendingSizes = false;
};
}
