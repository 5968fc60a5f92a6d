#pragma once
// Entries of the application's end-of-frame deletion list. A subsystem that must not delete an
// object in the middle of a frame (other code of the same frame may still hold it) wraps it in a
// DestroyerHelper and appends the entry to YDWinApp's list; the frame tick calls Destroy on each
// entry at the end of the frame and then frees the entry.

namespace Destroyer
{
class DestroyerHelperBase
{
public:
    // Virtual so that the list can free any entry through this base.
    virtual ~DestroyerHelperBase() = default;
    // Deletes the wrapped object.
    virtual void Destroy() = 0;
};

template <class T>
class DestroyerHelper final : public DestroyerHelperBase
{
public:
    explicit DestroyerHelper(T* object) : m_object(object) {}

    // Deletes through the object's own (virtual) destructor; nothing for null. The pointer is
    // dropped, so a second call does nothing.
    void Destroy() override
    {
        T* object = m_object;
        m_object = nullptr;
        delete object;
    }

    T* GetObject() const { return m_object; }

private:
    T* m_object;
};
}
