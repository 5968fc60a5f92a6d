#pragma once
// SaveGameGff: the save storage of the running game: the save document being written or read, its
// metadata and the hero folder. The documents come with the save storage's own work; until then
// it keeps the time stamp of the save that was asked for.

#include <cstdint>

class SaveGameGff
{
public:
    // Makes the empty save document.
    void CreateDocument() { m_documentCreated = true; }
    bool HasDocument() const { return m_documentCreated; }

    // When the save was asked for, in microseconds.
    void SetTimeStamp(int64_t microseconds) { m_timeStamp = microseconds; }
    int64_t GetTimeStamp() const { return m_timeStamp; }

private:
    int64_t m_timeStamp = 0;
    bool m_documentCreated = false;
};
