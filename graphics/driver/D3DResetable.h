#pragma once
// D3DDriver::D3DResetable: the mix-in of every driver resource holding Direct3D objects that a
// device reset destroys (default-pool buffers and textures, render targets, swap chains, queries).
// It registers with its driver when constructed, from any thread, and unregisters when destroyed
// unless the driver, being destroyed first, has already let it go. Around a reset the driver
// calls OnLostDevice on every resetable, resets the device, then OnResetDevice on every one, all
// under its resetables lock.

namespace D3DDriver
{
class D3DGraphicsDriver;
}
struct IDirect3DDevice9;

namespace D3DDriver
{
class D3DResetable
{
public:
    explicit D3DResetable(D3DGraphicsDriver& driver);
    D3DResetable(const D3DResetable&) = delete;
    D3DResetable& operator=(const D3DResetable&) = delete;
    virtual ~D3DResetable();

    // Before a reset; by default the device objects are released.
    virtual void OnLostDevice(IDirect3DDevice9* device) { ReleaseDeviceObjects(device); }
    // After a successful reset: make the device objects again.
    virtual void OnResetDevice(IDirect3DDevice9* device) = 0;
    virtual void ReleaseDeviceObjects(IDirect3DDevice9* device) = 0;
    // Released by the driver and not yet re-created.
    virtual bool IsReleased() { return m_released; }

protected:
    D3DGraphicsDriver& GetDriver() const { return m_driver; }
    // From OnResetDevice: the device objects could not be made again, so the resource stays
    // released (and is offered the next reset again).
    void MarkReleased() { m_released = true; }

private:
    friend class D3DGraphicsDriver;

    D3DGraphicsDriver& m_driver;
    bool m_released = false;
    bool m_registered = true;
};
}
