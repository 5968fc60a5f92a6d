/*
 * Moves numbered frames to and from one peer, working on handles whose bytes and reference counts
 * live in the owner's frame store. An outgoing handle passes through QueueHigh or QueueLow to
 * SendNow and Transmit, and keeps its place in the send window until ReceiveFrame reads an
 * acknowledgement that covers it. An incoming frame waits in the receive window until the numbers
 * before it have come, then joins a priority list that DeliverNext empties. Update works off the
 * timers in a fixed order: resend, flush, acknowledgement, time-out, then the window size.
 */
#include "online/net/CNetConnection.h"

#include "client/GameLayerServices.h"
#include "online/net/CNetFrameStore.h"
#include "online/net/CNetLayer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
constexpr uint32_t SequenceMask = 0xFFFF;

// After 65535 comes 0. The window sizes 16, 8 and 4 all divide 65536, so the places taken modulo
// the window size run on without a jump across the wrap.
uint32_t NextNumber(uint32_t number)
{
    return (number + 1) & SequenceMask;
}

uint8_t FrameKind(const uint8_t* frame)
{
    return static_cast<uint8_t>((frame[NetFrame::FlagsOffset] & NetFrame::KindMask) >> NetFrame::KindShift);
}
}

// The 0 for an empty queue can also be a real handle, that of page 0, frame 0, so DropAll and Pump
// test IsEmpty first.
uint16_t CNetFrameQueue::Take()
{
    if (m_handles.empty())
        return 0;
    const uint16_t handle = m_handles.front();
    m_handles.pop_front();
    return handle;
}

void CNetConnection::StreamEnd::operator()(z_stream* stream) const
{
    if (deflating)
        deflateEnd(stream);
    else
        inflateEnd(stream);
    delete stream;
}

CNetConnection::CNetConnection()
{
    m_constructed = true;
    Reset(nullptr);
}

CNetConnection::~CNetConnection()
{
    Close();
    m_constructed = false;
}

// The cases are a range without a wrap, then the parts before and after a wrap. With a = 65530 and
// c = 10, b = 65533 passes by the second, b = 3 by the third, and b = 20 fails. When a equals c
// the range is empty.
bool CNetConnection::InWindow(uint32_t a, uint32_t b, uint32_t c)
{
    return (a <= b && b < c) || (c < a && a <= b) || (b < c && c < a);
}

uint32_t CNetConnection::Deadline(uint32_t now, uint32_t interval, bool timeout)
{
    // In the last stretch before the tick wraps a deadline could not be told from an early one:
    // the short timers fall due at once there and the time-out never fires.
    const uint64_t sum = static_cast<uint64_t>(now) + interval;
    // The 64-bit sum can pass the 32-bit limit and still compare above the guard. A deadline of 0
    // counts as past because the short timers test now > deadline.
    if (sum >= WrapGuard)
        return timeout ? 0xFFFFFFFFu : 0u;
    return static_cast<uint32_t>(sum);
}

void CNetConnection::Reset(CNetLayer* owner)
{
    m_owner = owner;
    m_active = false;
    m_key = -2;
    m_receiveAddress = -3;
    m_sendAddress = -3;
    m_roundTrip = 100;
    m_oldestUnacked = 0;
    m_nextSequence = 0;
    m_nextExpected = 0;
    m_receiveWindowEnd = WindowCapacity;
    m_inFlight = 0;
    m_resendRequestAllowed = true;
    std::fill(std::begin(m_sendHandles), std::end(m_sendHandles), uint16_t{0});
    std::fill(std::begin(m_awaiting), std::end(m_awaiting), false);
    std::fill(std::begin(m_resendDeadlines), std::end(m_resendDeadlines), 0u);
    std::fill(std::begin(m_receiveHandles), std::end(m_receiveHandles), uint16_t{0});
    std::fill(std::begin(m_received), std::end(m_received), false);
    m_lowFill = 0;
    m_highFill = 0;
    m_flushCounter = 0;
    ArmFlushTimer();
    ArmAckTimer();
    RefreshTimeout();
    m_ackedSinceChange = 0;
    m_consecutiveResends = 0;
    m_congested = false;
    m_messagesWaiting = false;
    m_ackOwed = false;
    m_sendWindow = WindowCapacity;
    m_receiveWindow = WindowCapacity;
    m_constructed = true;
}

void CNetConnection::DropAll(CNetFrameQueue& queue)
{
    CNetFrameStore* store = m_owner ? m_owner->GetFrameStore() : nullptr;
    while (!queue.IsEmpty())
    {
        const uint16_t handle = queue.Take();
        if (store)
            store->AddRef(handle, -1, true);
    }
}

void CNetConnection::Close()
{
    // Frames go before Reset, which clears the handles and flags that tell what is held; their
    // references would otherwise never be given back.
    DropAll(m_highQueue);
    DropAll(m_lowQueue);
    DropAll(m_highReceived);
    DropAll(m_lowReceived);
    if (CNetFrameStore* store = m_owner ? m_owner->GetFrameStore() : nullptr)
    {
        for (int32_t i = 0; i < WindowCapacity; ++i)
        {
            if (m_received[i])
                store->AddRef(m_receiveHandles[i], -1, true);
            if (m_awaiting[i])
                store->AddRef(m_sendHandles[i], -1, true);
        }
    }
    m_deflate.reset();
    m_inflate.reset();
    // Reset leaves this count alone, so a DeliverNext still running further up the stack can see
    // the change.
    ++m_closes;
    Reset(m_owner);
}

void CNetConnection::InitStreams()
{
    // An existing stream is reset and kept. One whose reset fails is let go but not replaced in
    // this call; the next call makes a new one.
    if (m_deflate && deflateReset(m_deflate.get()) != Z_OK)
        m_deflate.reset();
    else if (!m_deflate)
    {
        Stream made(new (std::nothrow) z_stream{}, StreamEnd{true});
        // A failed init leaves no zlib state to end, so the bare z_stream is deleted without going
        // through StreamEnd.
        if (made && deflateInit(made.get(), CNetLayer::CompressionLevel) == Z_OK)
            m_deflate = std::move(made);
        else if (made)
            delete made.release();
    }
    if (m_inflate && inflateReset(m_inflate.get()) != Z_OK)
        m_inflate.reset();
    else if (!m_inflate)
    {
        Stream made(new (std::nothrow) z_stream{}, StreamEnd{false});
        if (made && inflateInit(made.get()) == Z_OK)
            m_inflate = std::move(made);
        else if (made)
            delete made.release();
    }
}

// Sequence numbers and windows are not touched, so a connection that has carried traffic needs
// Close first. The timers restart so that idle time does not count as silence.
void CNetConnection::Open(int32_t key, int32_t sendAddress, int32_t receiveAddress)
{
    m_active = true;
    m_key = key;
    m_sendAddress = sendAddress;
    m_receiveAddress = receiveAddress;
    ArmFlushTimer();
    ArmAckTimer();
    RefreshTimeout();
    InitStreams();
}

void CNetConnection::StartSequencesAt(uint16_t send, uint16_t receive)
{
    m_oldestUnacked = send;
    m_nextSequence = send;
    m_nextExpected = receive;
    m_receiveWindowEnd = (static_cast<uint32_t>(receive) + WindowCapacity) & SequenceMask;
}

// --- timers ---

void CNetConnection::ArmAckTimer()
{
    m_ackDeadline = Deadline(Client::GetTickCount(), AckInterval, false);
    m_ackArmed = true;
}

void CNetConnection::ArmFlushTimer()
{
    m_flushDeadline = Deadline(Client::GetTickCount(), FlushInterval, false);
    m_flushArmed = true;
}

void CNetConnection::ArmResend(int32_t position)
{
    m_awaiting[position] = true;
    m_resendDeadlines[position] = Deadline(Client::GetTickCount(), ResendInterval, false);
}

bool CNetConnection::IsResendDue(int32_t position, uint32_t now) const
{
    return m_awaiting[position] && now > m_resendDeadlines[position];
}

void CNetConnection::RefreshTimeout()
{
    const uint32_t now = Client::GetTickCount();
    m_timeoutDeadline = Deadline(now, TimeoutInterval, true);
    m_timeoutArmed = true;
    m_lastHeard = now;
}

// --- sending ---

void CNetConnection::QueueHigh(uint16_t handle)
{
    // Waiting high-priority frames hold a new one back to keep their order; waiting low-priority
    // ones do not. Pump then sends from the front if there is room.
    if (!m_highQueue.IsEmpty() || m_inFlight >= m_sendWindow || m_congested)
    {
        m_highQueue.Append(handle);
        Pump();
    }
    else
        SendNow(handle);
}

void CNetConnection::QueueLow(uint16_t handle)
{
    if (m_highQueue.IsEmpty() && m_lowQueue.IsEmpty() && m_inFlight < m_sendWindow && !m_congested)
        SendNow(handle);
    else
    {
        m_lowQueue.Append(handle);
        Pump();
    }
}

void CNetConnection::SendNow(uint16_t handle)
{
    // The callers have checked that the window has room, or the place below could still belong to
    // an unacknowledged frame: in a window of 8, numbers 21 and 29 both take place 5.
    ++m_inFlight;
    m_sendHandles[m_nextSequence % static_cast<uint32_t>(m_sendWindow)] = handle;
    Transmit(NetFrame::Data, static_cast<uint16_t>(m_nextSequence), handle);
    m_nextSequence = NextNumber(m_nextSequence);
}

void CNetConnection::Pump()
{
    if (m_inFlight >= m_sendWindow || m_congested)
        return;
    // A low-priority frame goes first at every multiple of the window size, so that a steady flow
    // of high-priority frames never starves it.
    if (m_nextSequence % static_cast<uint32_t>(m_sendWindow) == 0 && !m_lowQueue.IsEmpty())
        SendNow(m_lowQueue.Take());
    while (m_inFlight < m_sendWindow && !m_congested)
    {
        if (!m_highQueue.IsEmpty())
            SendNow(m_highQueue.Take());
        else if (!m_lowQueue.IsEmpty())
            SendNow(m_lowQueue.Take());
        else
            break;
    }
}

void CNetConnection::Transmit(int32_t kind, uint16_t sequence, uint16_t handle)
{
    if (!m_owner)
        return;
    // Acknowledgements and resend requests are a bare header built here, while a data frame is
    // stamped in place in the store. A resend thus carries the current acknowledgement, not that
    // of its first sending.
    uint8_t header[NetFrame::HeaderBytes] = {};
    uint8_t* frame = header;
    int32_t length = NetFrame::HeaderBytes;
    if (kind == NetFrame::Data)
    {
        CNetFrameStore* store = m_owner->GetFrameStore();
        frame = nullptr;
        if (!store || !store->Lookup(handle, &frame, &length, nullptr, nullptr, true))
            return;
    }
    if (!frame || length < NetFrame::HeaderBytes)
        return;
    uint8_t& flags = frame[NetFrame::FlagsOffset];
    flags = static_cast<uint8_t>(flags & ~(NetFrame::MoreHighQueued | NetFrame::KindMask));
    if (!m_highQueue.IsEmpty())
        flags |= NetFrame::MoreHighQueued;
    flags |= static_cast<uint8_t>((kind << NetFrame::KindShift) & NetFrame::KindMask);
    NetFrame::Write16(frame + NetFrame::SequenceOffset, sequence);
    // Acknowledges the last number received in order. With m_nextExpected at 0 this gives 65535,
    // which acknowledges nothing for a peer whose numbers in flight start at 0.
    NetFrame::Write16(frame + NetFrame::AckOffset, static_cast<uint16_t>((m_nextExpected - 1) & SequenceMask));
    CNetLayer::StampChecksum(frame, length);
    frame[0] = NetFrame::Marker;
    if (kind == NetFrame::ResendRequest)
        m_resendRequestAllowed = false;
    m_owner->SendFrameTo(m_sendAddress, frame, length, 0, 0);
    // Every frame carries an acknowledgement, so an explicit one is owed only after silence.
    ArmAckTimer();
    if (kind == NetFrame::Data)
        ArmResend(sequence % m_sendWindow);
}

// --- receiving ---

int32_t CNetConnection::ReceiveFrame(const uint8_t* frame, int32_t length)
{
    if (!m_owner || !frame || length < NetFrame::HeaderBytes)
        return 0;
    RefreshTimeout();
    const uint32_t sequence = NetFrame::Read16(frame + NetFrame::SequenceOffset);
    const uint32_t ack = NetFrame::Read16(frame + NetFrame::AckOffset);
    const bool moreQueued = (frame[NetFrame::FlagsOffset] & NetFrame::MoreHighQueued) != 0;
    const uint8_t kind = FrameKind(frame);
    CNetFrameStore& store = *m_owner->GetFrameStore();

    if (kind == NetFrame::Data)
    {
        const bool inRange = InWindow(m_nextExpected, sequence, m_receiveWindowEnd);
        // If 8 arrives while 5 is expected, the request carries acknowledgement 4, from which the
        // peer derives 5. A following 9 asks for nothing, as Transmit withdrew the permission
        // until m_nextExpected advances.
        if (inRange && sequence != m_nextExpected && m_resendRequestAllowed)
            Transmit(NetFrame::ResendRequest, 0, 0);
        const uint32_t position = sequence % WindowCapacity;
        if (inRange && !m_received[position])
        {
            const uint16_t handle = store.Allocate(true);
            // Nothing is recorded yet, so the frame counts as not received and stays
            // unacknowledged, and the peer will send it again.
            if (handle == CNetFrameStore::NoFrame || !store.Store(handle, frame, length, 0, 0, true))
                return 0;
            // Allocate reserves nothing: until this reference is counted, another Allocate could
            // return the same handle.
            store.AddRef(handle, 1, true);
            m_received[position] = true;
            m_receiveHandles[position] = handle;
            // The acknowledgement is put off only while the peer has more high-priority frames
            // queued and the next expected frame is missing.
            if (!moreQueued || m_received[m_nextExpected % WindowCapacity])
                m_ackOwed = true;
        }
        // Moves the unbroken run to the lists, the reference passing along with the handle. If 6
        // and 7 wait and 5 arrives, all three move and m_nextExpected becomes 8.
        while (m_received[m_nextExpected % WindowCapacity])
        {
            const uint32_t at = m_nextExpected % WindowCapacity;
            const uint16_t handle = m_receiveHandles[at];
            const uint8_t* stored = store.GetFrame(handle, true);
            if (stored && (stored[NetFrame::FlagsOffset] & NetFrame::HighPriority))
                m_highReceived.Append(handle);
            else
                m_lowReceived.Append(handle);
            m_messagesWaiting = true;
            m_resendRequestAllowed = true;
            m_received[at] = false;
            m_nextExpected = NextNumber(m_nextExpected);
            m_receiveWindowEnd = NextNumber(m_receiveWindowEnd);
        }
    }
    else if (kind == NetFrame::ResendRequest)
    {
        // The peer wants the frame after the last it has in order. The loop below releases frames
        // only up to ack, so this one stays held.
        const uint32_t wanted = NextNumber(ack);
        if (InWindow(m_oldestUnacked, wanted, m_nextSequence))
            Transmit(NetFrame::Data, static_cast<uint16_t>(wanted), m_sendHandles[wanted % static_cast<uint32_t>(m_sendWindow)]);
    }

    const uint32_t now = Client::GetTickCount();
    uint64_t sum = 0;
    uint32_t count = 0;
    // One acknowledgement covers everything up to its number: with 10 to 13 in flight, ack 12
    // releases 10, 11 and 12. A repeated one falls outside the range and releases nothing.
    while (InWindow(m_oldestUnacked, ack, m_nextSequence))
    {
        const uint32_t position = m_oldestUnacked % static_cast<uint32_t>(m_sendWindow);
        ++m_ackedSinceChange;
        --m_inFlight;
        m_consecutiveResends = 0;
        // A frame sent at 10000 has its deadline at 13500; at 10080 this adds 10080 + 3500 - 13500
        // = 80.
        if (m_awaiting[position])
        {
            // The time since the frame was last sent.
            sum += static_cast<uint32_t>(now + ResendInterval - m_resendDeadlines[position]);
            ++count;
            store.AddRef(m_sendHandles[position], -1, true);
        }
        m_awaiting[position] = false;
        m_resendDeadlines[position] = 0;
        m_oldestUnacked = NextNumber(m_oldestUnacked);
    }
    if (m_inFlight < m_sendWindow && !m_congested)
        Pump();
    // The new mean weighs one tenth: an estimate of 100 and a mean of 80 give (80 + 900) / 10 =
    // 98.
    if (sum > 0 && count > 0)
        m_roundTrip = static_cast<int32_t>((sum / count + 9u * static_cast<uint64_t>(m_roundTrip)) / 10u);
    return 1;
}

void CNetConnection::DropFront(CNetFrameQueue& list)
{
    const uint16_t handle = list.Take();
    m_owner->GetFrameStore()->AddRef(handle, -1, true);
}

// The front frame's fragment count decides: 1 means whole records, more than 1 the first part of a
// message, 0 a continuation. A result of 1 may also mean that frames were dropped, while 0 means
// nothing can be done yet.
int32_t CNetConnection::DeliverNext(int32_t priority)
{
    if (!m_owner)
        return 0;
    CNetFrameQueue& list = priority ? m_highReceived : m_lowReceived;
    CNetFrameStore& store = *m_owner->GetFrameStore();
    if (list.IsEmpty())
        return 0;
    uint8_t* frame = nullptr;
    int32_t length = 0;
    if (!store.Lookup(list.Front(), &frame, &length, nullptr, nullptr, true) || length < NetFrame::HeaderBytes)
    {
        // A stored frame always has its header; anything else cannot be delivered.
        DropFront(list);
        m_owner->NoteDroppedFrame();
        return 1;
    }
    const uint32_t fragments = NetFrame::Read16(frame + NetFrame::CountOffset);

    const uint32_t closes = m_closes;
    if (fragments == 1)
    {
        int32_t at = 0;
        // Records are handed over as pointers into the stored frame, so it is dropped only after
        // the loop. Each step advances by at least a header, even for an empty payload.
        while (length - at >= NetFrame::HeaderBytes)
        {
            const uint8_t* record = frame + at;
            uint32_t payload = NetFrame::Read16(record + NetFrame::LengthOffset);
            if (record[NetFrame::FlagsOffset] & NetFrame::LongLength)
            {
                // The long form's high bytes follow the header: only there when 14 bytes remain.
                if (length - at < NetFrame::HeaderBytes + 2)
                    break;
                payload |= (static_cast<uint32_t>(record[12]) << 24) | (static_cast<uint32_t>(record[13]) << 16);
            }
            // In 32 bits, 12 + 0xFFFFFFFF would wrap to 11 and pass the check below.
            const uint64_t recordLength = static_cast<uint64_t>(NetFrame::HeaderBytes) + payload;
            if (recordLength > static_cast<uint64_t>(length - at))
                break;
            m_owner->DeliverMessage(m_key, record, static_cast<int32_t>(recordLength));
            if (m_closes != closes)
                return 1;
            at += static_cast<int32_t>(recordLength);
        }
        if (at != length)
            m_owner->NoteDroppedFrame();
        DropFront(list);
        return 1;
    }

    if (fragments == 0 || fragments > static_cast<uint32_t>(MaxFragments))
    {
        // A later fragment without its first one, or a count no message of the layer reaches.
        if (fragments != 0)
            m_owner->NoteDroppedFrame();
        DropFront(list);
        return 1;
    }

    // The run of fragments must be continuations (count 0); one that is not ends the assembly at
    // once, and the frames before it are dropped while it stays for its own delivery.
    const size_t present = std::min<size_t>(list.Size(), fragments);
    // The first part keeps its header and later ones lose theirs: lengths 500, 500 and 100 give
    // 500 + 488 + 88 = 1076.
    size_t total = static_cast<size_t>(length);
    for (size_t i = 1; i < present; ++i)
    {
        uint8_t* part = nullptr;
        int32_t partLength = 0;
        const bool found = store.Lookup(list.At(i), &part, &partLength, nullptr, nullptr, true);
        if (!found || partLength < NetFrame::HeaderBytes || NetFrame::Read16(part + NetFrame::CountOffset) != 0)
        {
            for (size_t dropped = 0; dropped < i; ++dropped)
                DropFront(list);
            m_owner->NoteDroppedFrame();
            return 1;
        }
        total += static_cast<size_t>(partLength - NetFrame::HeaderBytes);
    }
    // The parts stay in the list, and a later call checks them again with the new arrivals.
    if (present < fragments)
        return 0;

    std::unique_ptr<uint8_t[]> message(new (std::nothrow) uint8_t[total]);
    if (!message)
    {
        for (size_t dropped = 0; dropped < fragments; ++dropped)
            DropFront(list);
        m_owner->NoteDroppedFrame();
        return 1;
    }
    std::memcpy(message.get(), frame, static_cast<size_t>(length));
    size_t filled = static_cast<size_t>(length);
    DropFront(list);
    for (size_t i = 1; i < fragments; ++i)
    {
        uint8_t* part = nullptr;
        int32_t partLength = 0;
        // The first pass has already checked this handle; each DropFront brings the next part to
        // the front.
        store.Lookup(list.Front(), &part, &partLength, nullptr, nullptr, true);
        const size_t chunk = static_cast<size_t>(partLength - NetFrame::HeaderBytes);
        std::memcpy(message.get() + filled, part + NetFrame::HeaderBytes, chunk);
        filled += chunk;
        DropFront(list);
    }
    // The message is a local copy and its frames have left the list, so a hook that closes the
    // connection takes nothing still needed here.
    m_owner->DeliverMessage(m_key, message.get(), static_cast<int32_t>(filled));
    return 1;
}

// --- the per-frame work ---

int32_t CNetConnection::IsFlushDue(uint32_t now) const
{
    if (m_highQueue.IsEmpty() && m_inFlight < m_sendWindow && !m_congested)
        return 1;
    // The fuller the high-priority buffer, the earlier it goes.
    uint32_t deadline = m_flushDeadline;
    // A deadline of 10500 with a fill of 320 becomes 10500 - 250 - 125 = 10125. The lower bounds
    // keep a deadline of 0 from wrapping to a huge value.
    if (m_highFill > 150 && deadline >= FlushInterval / 2)
        deadline -= FlushInterval / 2;
    if (m_highFill > 300 && deadline >= FlushInterval / 4)
        deadline -= FlushInterval / 4;
    return m_flushArmed && now > deadline ? 1 : 0;
}

void CNetConnection::FlushBuildBuffer(bool high)
{
    int32_t& fill = BuildFill(high);
    uint8_t* buffer = BuildBuffer(high);
    if (fill > 0 && m_owner)
        m_owner->QueueFrame(m_key, high, buffer, fill);
    std::memset(buffer, 0, NetFrame::FrameBytes);
    fill = 0;
}

int32_t CNetConnection::Flush()
{
    FlushBuildBuffer(true);
    // Low-priority frames are packed longer: only every eighth flush sends them.
    if (m_flushCounter % 8 == 0)
        FlushBuildBuffer(false);
    // Flushes of empty buffers count too. Reset sets the counter to 0, so the first flush after it
    // includes the low-priority buffer.
    ++m_flushCounter;
    ArmFlushTimer();
    return 1;
}

void CNetConnection::ShrinkWindow()
{
    if (m_sendWindow <= MinimumWindow)
    {
        m_congested = false;
        return;
    }
    const int32_t half = m_sendWindow / 2;
    // The frames in flight must fit the lower half first.
    if (m_inFlight > half)
        return;
    // Subtracting half gives the number modulo the new size. With 13 to 18 in flight in a window
    // of 16, places 13 to 15 become 5 to 7 and places 0 to 2 stay. At most half consecutive
    // numbers are in flight, so no two meet.
    for (int32_t position = half; position < m_sendWindow; ++position)
    {
        if (!m_awaiting[position])
            continue;
        const int32_t moved = position - half;
        m_sendHandles[moved] = m_sendHandles[position];
        m_awaiting[moved] = true;
        m_resendDeadlines[moved] = m_resendDeadlines[position];
        m_sendHandles[position] = 0;
        m_awaiting[position] = false;
        m_resendDeadlines[position] = 0;
    }
    m_sendWindow = half;
    m_congested = false;
    m_ackedSinceChange = 0;
}

void CNetConnection::GrowWindow()
{
    if (m_sendWindow >= WindowCapacity)
        return;
    // A frame's place is its number modulo the window size: the frames in flight move to their
    // places in the larger window, or their acknowledgements would find other places.
    uint16_t handles[WindowCapacity] = {};
    bool awaiting[WindowCapacity] = {};
    uint32_t deadlines[WindowCapacity] = {};
    const int32_t grown = m_sendWindow * 2;
    // Walks by number because a place alone does not tell its new one: growing from 4 to 8, number
    // 6 moves from place 2 to 6, while 9 stays at 1.
    for (uint32_t sequence = m_oldestUnacked; sequence != m_nextSequence; sequence = NextNumber(sequence))
    {
        const uint32_t from = sequence % static_cast<uint32_t>(m_sendWindow);
        const uint32_t to = sequence % static_cast<uint32_t>(grown);
        handles[to] = m_sendHandles[from];
        awaiting[to] = m_awaiting[from];
        deadlines[to] = m_resendDeadlines[from];
    }
    std::copy(std::begin(handles), std::end(handles), std::begin(m_sendHandles));
    std::copy(std::begin(awaiting), std::end(awaiting), std::begin(m_awaiting));
    std::copy(std::begin(deadlines), std::end(deadlines), std::begin(m_resendDeadlines));
    m_sendWindow = grown;
}

int32_t CNetConnection::Update(int32_t role)
{
    if (!m_owner)
        return 1;
    const uint32_t now = Client::GetTickCount();
    int32_t due = -1;
    for (int32_t position = 0; position < m_sendWindow; ++position)
    {
        if (IsResendDue(position, now) && (due < 0 || m_resendDeadlines[position] < m_resendDeadlines[due]))
            due = position;
    }
    if (due >= 0)
    {
        ++m_consecutiveResends;
        if (m_consecutiveResends > 2 && m_sendWindow > 1)
            m_congested = true;
        m_ackedSinceChange = 0;
        const uint16_t handle = m_sendHandles[due];
        // The frame itself holds the full number from its earlier sending; place 3 of 16 alone
        // could mean 3, 19 or 35.
        const uint8_t* frame = m_owner->GetFrameStore()->GetFrame(handle, true);
        if (frame)
            Transmit(NetFrame::Data, NetFrame::Read16(frame + NetFrame::SequenceOffset), handle);
    }
    if (IsFlushDue(now))
        Flush();
    // A resend above has re-armed this timer and so takes the place of a separate acknowledgement.
    if (IsAckDue(now))
        Transmit(NetFrame::Acknowledgement, 0, 0);
    if (!IsAlive(now))
    {
        if (role == CNetLayer::HostRole)
            m_owner->DropConnection(m_key, -1, 1, 1);
        else if (role == CNetLayer::ClientRole)
        {
            m_owner->SetServerConnection(-1);
            m_owner->ReturnToMainMenu(ClientTimeoutCause);
        }
        // Follows the calls to the owner because Reset sets m_key, which DropConnection is given,
        // back to -2.
        Close();
        return 1;
    }
    if (m_congested)
        ShrinkWindow();
    if (m_ackedSinceChange >= 100 && m_sendWindow < WindowCapacity)
    {
        GrowWindow();
        m_ackedSinceChange = 0;
    }
    return 1;
}
