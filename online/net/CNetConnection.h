#pragma once
// CNetConnection: one of the network layer's four connection slots, a reliable, ordered,
// optionally compressed transport of messages to one peer over UDP (online/net/NetFrame.h gives
// the wire format).
//
// Frames carry 16-bit sequence numbers and a cumulative acknowledgement; a frame not acknowledged
// within 3500 ms is resent (one per update, the earliest deadline first). The send window holds 4
// to 16 frames: the third resend in a row makes the connection congested, and the window halves
// once the frames in flight fit its lower half; 100 frames acknowledged without a resend double it
// again. Both priorities share one sequence space; a low-priority frame enters the window at each
// multiple of the window size so that it never starves. The receive window is 16 frames; a gap
// asks once for a resend. A peer silent for 60 s ends the connection (the host drops the peer, a
// client goes back to the main menu).
//
// Received frames wait in a list per priority until the layer delivers them: a whole frame's
// sub-records one by one, a fragmented message once all its fragments are in. What a peer sends is
// checked before it is used: a count or size beyond the frame, a fragment count above 16384 or a
// continuation that is no continuation drops what it belongs to, never reads or writes past a
// buffer; drops are counted.
//
// The deflate and inflate streams belong to the connection; only high-priority messages use them
// (they are delivered in their order), a low-priority message is compressed on its own.
//
// All of it runs on the update thread; the frames live in the layer's frame store, used without
// its lock. Times are Client::GetTickCount milliseconds.

#include "online/net/NetFrame.h"

#include <zlib.h>

#include <cstdint>
#include <deque>
#include <memory>

class CNetLayer;

// Frame handles in arrival order; taking from an empty queue gives 0.
class CNetFrameQueue
{
public:
    void Append(uint16_t handle) { m_handles.push_back(handle); }
    uint16_t Front() const { return m_handles.empty() ? 0 : m_handles.front(); }
    uint16_t Take();
    bool IsEmpty() const { return m_handles.empty(); }
    size_t Size() const { return m_handles.size(); }
    uint16_t At(size_t index) const { return m_handles[index]; }
    void Clear() { m_handles.clear(); }

private:
    std::deque<uint16_t> m_handles;
};

class CNetConnection
{
public:
    static constexpr int32_t WindowCapacity = 16;
    static constexpr int32_t MinimumWindow = 4;
    static constexpr uint32_t ResendInterval = 3500;
    static constexpr uint32_t AckInterval = 2000;
    static constexpr uint32_t TimeoutInterval = 60000;
    static constexpr uint32_t FlushInterval = 500;
    static constexpr int32_t FlushThreshold = 512;
    static constexpr int32_t MaxFragments = 16384;
    static constexpr int32_t ClientTimeoutCause = 66866;
    static constexpr uint32_t WrapGuard = 0xFFFFE000u;

    CNetConnection();
    ~CNetConnection();
    CNetConnection(const CNetConnection&) = delete;
    CNetConnection& operator=(const CNetConnection&) = delete;

    // Inactive, key -2, no addresses, every window position and count cleared, the timers armed
    // from now; queues and streams stay as they are.
    void Reset(CNetLayer* owner);
    // Lets go of every frame the connection holds, ends its streams, then Reset.
    void Close();
    // Makes or resets the two zlib streams; a stream that fails is left absent.
    void InitStreams();
    // Makes the connection active under `key` with its two addresses.
    void Open(int32_t key, int32_t sendAddress, int32_t receiveAddress);

    void QueueHigh(uint16_t handle);
    void QueueLow(uint16_t handle);
    // One valid frame from the peer: 1, or 0 when the store had no room for it.
    int32_t ReceiveFrame(const uint8_t* frame, int32_t length);
    // Delivers the next complete message of the priority (1 high, 0 low): 1 when a frame was used.
    int32_t DeliverNext(int32_t priority);
    int32_t Update(int32_t role);
    void Transmit(int32_t kind, uint16_t sequence, uint16_t handle);
    int32_t HasPendingSends() const { return m_highQueue.IsEmpty() && m_lowQueue.IsEmpty() ? 0 : 1; }
    int32_t IsFlushDue(uint32_t now) const;
    int32_t Flush();

    // The build buffer of a priority, for the layer's packing.
    uint8_t* BuildBuffer(bool high) { return high ? m_highBuild : m_lowBuild; }
    int32_t& BuildFill(bool high) { return high ? m_highFill : m_lowFill; }
    // Queues the build buffer as a frame and empties it.
    void FlushBuildBuffer(bool high);
    void ArmFlushTimer();

    bool IsActive() const { return m_active; }
    int32_t GetKey() const { return m_key; }
    int32_t GetSendAddress() const { return m_sendAddress; }
    int32_t GetReceiveAddress() const { return m_receiveAddress; }
    int32_t GetRoundTripTime() const { return m_roundTrip; }
    int32_t GetSendWindowSize() const { return m_sendWindow; }
    int32_t GetFramesInFlight() const { return m_inFlight; }
    bool IsCongested() const { return m_congested; }
    bool HasMessagesWaiting() const { return m_messagesWaiting; }
    void ClearMessagesWaiting() { m_messagesWaiting = false; }
    bool OwesAcknowledgement() const { return m_ackOwed; }
    void ClearAcknowledgementOwed() { m_ackOwed = false; }
    z_stream* GetDeflateStream() { return m_deflate.get(); }
    z_stream* GetInflateStream() { return m_inflate.get(); }
    uint16_t GetNextSequence() const { return static_cast<uint16_t>(m_nextSequence); }
    uint16_t GetNextExpected() const { return static_cast<uint16_t>(m_nextExpected); }

    // Tests start both sides' numbers just short of the wrap: the first frame sent is `send`, the
    // first expected `receive`.
    void StartSequencesAt(uint16_t send, uint16_t receive);

    // Whether b lies in the circular range from a up to (not including) c.
    static bool InWindow(uint32_t a, uint32_t b, uint32_t c);

private:
    struct StreamEnd
    {
        bool deflating;
        void operator()(z_stream* stream) const;
    };
    using Stream = std::unique_ptr<z_stream, StreamEnd>;

    void SendNow(uint16_t handle);
    void Pump();
    void ShrinkWindow();
    void GrowWindow();
    void ArmAckTimer();
    bool IsAckDue(uint32_t now) const { return m_ackArmed && now > m_ackDeadline; }
    void ArmResend(int32_t position);
    bool IsResendDue(int32_t position, uint32_t now) const;
    void RefreshTimeout();
    bool IsAlive(uint32_t now) const { return !m_timeoutArmed || now < m_timeoutDeadline; }
    // The deadline of a timer armed now (special values near the tick's wrap).
    static uint32_t Deadline(uint32_t now, uint32_t interval, bool timeout);
    // Removes the front of a received list and lets go of its frame.
    void DropFront(CNetFrameQueue& list);
    void DropAll(CNetFrameQueue& queue);

    bool m_constructed = false;
    CNetLayer* m_owner = nullptr;
    // Counts the closes: a delivery that finds it changed after handing a message over stops, since
    // the message's hook closed the connection and its frames are gone.
    uint32_t m_closes = 0;
    bool m_active = false;
    int32_t m_key = -2;
    int32_t m_receiveAddress = -3;
    int32_t m_sendAddress = -3;
    int32_t m_roundTrip = 100;
    uint32_t m_oldestUnacked = 0;
    uint32_t m_nextSequence = 0;
    uint32_t m_nextExpected = 0;
    uint32_t m_receiveWindowEnd = WindowCapacity;
    int32_t m_inFlight = 0;
    bool m_resendRequestAllowed = true;

    uint32_t m_ackDeadline = 0;
    bool m_ackArmed = false;
    uint32_t m_flushCounter = 0;
    uint32_t m_flushDeadline = 0;
    bool m_flushArmed = false;
    uint32_t m_lastHeard = 0;
    uint32_t m_timeoutDeadline = 0;
    bool m_timeoutArmed = false;

    uint16_t m_sendHandles[WindowCapacity] = {};
    bool m_awaiting[WindowCapacity] = {};
    uint32_t m_resendDeadlines[WindowCapacity] = {};
    uint16_t m_receiveHandles[WindowCapacity] = {};
    bool m_received[WindowCapacity] = {};

    CNetFrameQueue m_highQueue;
    CNetFrameQueue m_lowQueue;
    CNetFrameQueue m_highReceived;
    CNetFrameQueue m_lowReceived;

    uint8_t m_lowBuild[NetFrame::FrameBytes] = {};
    uint8_t m_highBuild[NetFrame::FrameBytes] = {};
    int32_t m_lowFill = 0;
    int32_t m_highFill = 0;

    int32_t m_sendWindow = WindowCapacity;
    int32_t m_receiveWindow = WindowCapacity;
    int32_t m_ackedSinceChange = 0;
    int32_t m_consecutiveResends = 0;
    bool m_congested = false;
    bool m_messagesWaiting = false;
    bool m_ackOwed = false;

    Stream m_deflate{nullptr, StreamEnd{true}};
    Stream m_inflate{nullptr, StreamEnd{false}};
};
