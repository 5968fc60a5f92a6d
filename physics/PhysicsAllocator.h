#pragma once
// The allocator and output stream that the physics SDK and its cooking library are given.
//
// Physics::PhysicsAllocator hands out 16-byte aligned blocks of the engine pools (the calling
// thread's current pool) and answers null when memory runs out, as the SDK expects; the plain
// engine operator new would end the program there instead.
//
// Physics::ErrorStream writes the SDK's reports to the engine log under the Physics kind while the
// process-wide report switch is on (it is turned off around changes that the SDK is known to
// complain about needlessly).

#include "platform/physx/PhysX.h"

#include <string>

namespace Physics
{
class PhysicsAllocator final : public NxUserAllocator
{
public:
    void* mallocDEBUG(size_t size, const char* fileName, int line, const char* className, NxU32 type) override;
    void* mallocDEBUG(size_t size, const char* fileName, int line) override;
    void* malloc(size_t size, NxU32 type) override;
    void* malloc(size_t size) override;
    void* realloc(void* memory, size_t size) override;
    void free(void* memory) override;
    void checkDEBUG() override {}
};

// The one allocator of the physics layer, made on first use.
PhysicsAllocator& GetPhysicsAllocator();

class ErrorStream final : public NxUserOutputStream
{
public:
    void reportError(NxErrorCode code, const char* message, const char* file, int line) override;
    NxAssertResponse reportAssertViolation(const char* message, const char* file, int line) override;
    void print(const char* message) override;

    // The text of a report as logged: "<file> (<line>) :<code name>: <message>".
    static std::string ComposeError(NxErrorCode code, const char* message, const char* file, int line);
    static const char* GetErrorCodeName(NxErrorCode code);
};

// The process-wide report switch (on at start).
void SetErrorReporting(bool on);
bool IsErrorReportingOn();
}
