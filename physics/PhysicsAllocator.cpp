/*
 * Routes the SDK's memory requests to the engine's allocator and its reports to the engine log.
 * The malloc forms meet in one helper that fixes size and alignment, and the two report functions
 * check one atomic switch before they build any text.
 */
#include "physics/PhysicsAllocator.h"

#include "base/log/Log.h"
#include "base/memory/Allocation.h"

#include <atomic>

namespace Physics
{
namespace
{
// 2^4: the SDK keeps vectors of four floats in its blocks.
constexpr int32_t kPhysicsAllocationAlignment = 4;
std::atomic<bool> s_physicsErrorReporting{true};

void* PhysicsAllocate(size_t size)
{
    // The alignment is passed as a power of two. A size of zero asks for one byte, so that an
    // empty request still gets a block of its own to free.
    return YDPrivate::Allocate(size == 0 ? 1 : size, kPhysicsAllocationAlignment);
}
}

void* PhysicsAllocator::mallocDEBUG(size_t size, const char*, int, const char*, NxU32)
{
    return PhysicsAllocate(size);
}

void* PhysicsAllocator::mallocDEBUG(size_t size, const char*, int)
{
    return PhysicsAllocate(size);
}

void* PhysicsAllocator::malloc(size_t size, NxU32)
{
    return PhysicsAllocate(size);
}

void* PhysicsAllocator::malloc(size_t size)
{
    return PhysicsAllocate(size);
}

void* PhysicsAllocator::realloc(void* memory, size_t size)
{
    // As with the C function, a null block makes this a plain allocation, here with the aligned
    // request.
    if (!memory)
        return PhysicsAllocate(size);
    // Size zero shrinks the block to one byte and does not free it; the caller still has to call
    // free.
    return YDPrivate::Reallocate(memory, size == 0 ? 1 : size);
}

void PhysicsAllocator::free(void* memory)
{
    YDPrivate::Free(memory);
}

PhysicsAllocator& GetPhysicsAllocator()
{
    static PhysicsAllocator allocator;
    return allocator;
}

void SetErrorReporting(bool on)
{
    // Relaxed order is enough because the flag guards no other data. It is a plain switch, not a
    // counter: after two calls with false, one call with true turns reports on again.
    s_physicsErrorReporting.store(on, std::memory_order_relaxed);
}

bool IsErrorReportingOn()
{
    return s_physicsErrorReporting.load(std::memory_order_relaxed);
}

const char* ErrorStream::GetErrorCodeName(NxErrorCode code)
{
    switch (code)
    {
    case NXE_INVALID_PARAMETER: return "Invalid Parameter";
    case NXE_INVALID_OPERATION: return "Invalid Operation";
    case NXE_OUT_OF_MEMORY: return "Out of Memory";
    case NXE_INTERNAL_ERROR: return "Internal Error";
    case NXE_ASSERTION: return "Assertion";
    case NXE_DB_INFO: return "DB Info";
    case NXE_DB_WARNING: return "DB Warning";
    case NXE_DB_PRINT: return "DB Print";
    default: return "Unknown Error";
    }
}

std::string ErrorStream::ComposeError(NxErrorCode code, const char* message, const char* file, int line)
{
    std::string text = file ? file : "";
    text += " (" + std::to_string(line) + ") :";
    text += GetErrorCodeName(code);
    text += ": ";
    text += message ? message : "";
    return text;
}

void ErrorStream::reportError(NxErrorCode code, const char* message, const char* file, int line)
{
    if (!IsErrorReportingOn())
        return;
    // The text goes in as an argument, never as the format, so a percent sign in an SDK message is
    // printed as it is.
    QM_LOG(Physics, u"%hs", ComposeError(code, message, file, line).c_str());
}

NxAssertResponse ErrorStream::reportAssertViolation(const char* message, const char* file, int line)
{
    if (IsErrorReportingOn())
    {
        std::string text = "access violation : ";
        text += message ? message : "";
        text += "(";
        text += file ? file : "";
        text += " line " + std::to_string(line) + ")";
        QM_LOG(Physics, u"%hs", text.c_str());
    }
    // The SDK is told to go on whether or not the report was logged.
    return NX_AR_CONTINUE;
}

void ErrorStream::print(const char*)
{
}
}
