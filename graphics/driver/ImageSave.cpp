/*
 * Keeps metadata objects in one process-wide map between parking and taking; ownership moves in
 * and out under a single mutex.
 */
#include "graphics/driver/ImageSave.h"

#include <map>
#include <mutex>

namespace Graphics
{
namespace
{
struct ParkedImageMetadata
{
    std::mutex lock;
    std::map<uint32_t, ImageMetadataPointer> parked;
    uint32_t lastTicket = 0;
};

ParkedImageMetadata& ParkedMetadata()
{
    static ParkedImageMetadata parked;
    return parked;
}
}

uint32_t ParkImageMetadata(ImageMetadataPointer metadata)
{
    if (!metadata)
        return 0;
    ParkedImageMetadata& parked = ParkedMetadata();
    std::lock_guard<std::mutex> guard(parked.lock);
    // Tickets wrap after four billion saves; 0 and tickets still parked are skipped.
    do
        ++parked.lastTicket;
    while (parked.lastTicket == 0 || parked.parked.count(parked.lastTicket));
    // The loop stopped at a ticket absent from the map, so this insert cannot collide and lose the
    // object.
    parked.parked.emplace(parked.lastTicket, std::move(metadata));
    return parked.lastTicket;
}

ImageMetadataPointer TakeImageMetadata(uint32_t ticket)
{
    if (ticket == 0)
        return nullptr;
    ParkedImageMetadata& parked = ParkedMetadata();
    std::lock_guard<std::mutex> guard(parked.lock);
    auto it = parked.parked.find(ticket);
    if (it == parked.parked.end())
        return nullptr;
    // Moved out before the erase, which would otherwise destroy the object along with its map
    // entry.
    ImageMetadataPointer metadata = std::move(it->second);
    parked.parked.erase(it);
    return metadata;
}

void DropParkedImageMetadata()
{
    ParkedImageMetadata& parked = ParkedMetadata();
    std::lock_guard<std::mutex> guard(parked.lock);
    // Destroys the objects but keeps lastTicket, so a ticket from before the drop finds nothing
    // until the numbers wrap round to it.
    parked.parked.clear();
}
}
