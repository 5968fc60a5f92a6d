#pragma once
// ILodRecycler: where animated models give back the memory they hold for a level of detail. The
// level-of-detail manager implements it; constructing an instance makes it the program's single
// global recycler, and destroying that instance leaves the program without one.
//
// Update thread only.

#include "base/objects/ObjectId.h"

#include <cstdint>

class ILodRecycler
{
public:
    ILodRecycler();
    virtual ~ILodRecycler();
    ILodRecycler(const ILodRecycler&) = delete;
    ILodRecycler& operator=(const ILodRecycler&) = delete;

    // Takes the object's data at the level for recycling; false when it is not taken.
    virtual bool Register(int32_t level, ObjectId object) = 0;
    // Forgets the object at the level.
    virtual void Release(int32_t level, ObjectId object) = 0;

    // The global recycler, or null when none exists.
    static ILodRecycler* Get();
};
