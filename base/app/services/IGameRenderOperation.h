#pragma once
// Work of the game that has to happen inside the graphics front end's frame, such as redrawing a
// render target that the interface shows. The owner registers an operation with the front end
// (Ydrin::IGraphics::AddGameRenderOperation) and marks it pending when there is work; each frame
// the front end runs the render step of every pending operation, in registration order, and the
// step clears the mark. After the front end has made its render targets again (a device reset, a
// display change) it calls every operation's resources-lost hook, since what they drew is gone.
//
// The owner unregisters the operation before deleting it.

class IGameRenderOperation
{
public:
    virtual ~IGameRenderOperation() = default;
    virtual void Render() = 0;
    virtual void OnResourcesLost() = 0;

    bool IsPending() const { return m_pending; }
    void SetPending(bool pending) { m_pending = pending; }

protected:
    bool m_pending = false;
};
