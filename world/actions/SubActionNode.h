#pragma once
// SubActionNode: one short step that carries out an object's current command (turn, walk, wait,
// play an animation). The sub-action handler's pool makes them; the command's action state keeps
// them in the order they run. The id picks the handler; the runner advances the elapsed time
// within the duration and counts the delay down; the parameters are the step's arguments, and
// handlers keep their own bookkeeping between frames in them (B0 is the first-run-done flag).

#include <cstdint>
#include <memory>

class CDataArrays;

struct SubActionNode
{
    SubActionNode();
    ~SubActionNode();
    SubActionNode(const SubActionNode&) = delete;
    SubActionNode& operator=(const SubActionNode&) = delete;

    // Every field 0, no parameters.
    void Reset();
    void ReleaseParameters();
    // Elapsed over duration; 1 for an open-ended step (duration 0 or less).
    float GetProgress() const;
    // The parameters, made empty when the node had none.
    CDataArrays& EnsureParameters();

    int32_t id = 0;
    // Set by the creator: the step must not be cut short by a clear that is not forced.
    uint8_t flag = 0;
    // Kept and saved; no handler reads it.
    uint8_t reserved = 0;
    int32_t elapsed = 0;
    // Kept and saved; no handler reads it.
    int32_t spare = 0;
    int32_t duration = 0;
    int32_t delay = 0;
    std::unique_ptr<CDataArrays> parameters;
};

// Sub-action ids index the handler table: 0 to 53.
constexpr int32_t SubActionIdCount = 54;

// Where sub-action nodes come from and go back to: the sub-action handler of the main AI master,
// for as long as it lives. Without one no sub-action can be added.
class ISubActionNodeSource
{
public:
    virtual ~ISubActionNodeSource() = default;
    // A node with every field 0; null when none can be had.
    virtual SubActionNode* NewSubActionNode() = 0;
    // Takes a node back with its parameters; null is ignored.
    virtual void ReleaseSubActionNode(SubActionNode* node) = 0;
};

namespace SubActionNodeSources
{
// Set only through SetSubActionNodeSource; read inline, since every step an object adds or ends
// asks for it.
inline ISubActionNodeSource* g_installed = nullptr;
}

// The installed source, or null. Installing returns the source it replaces.
inline ISubActionNodeSource* GetSubActionNodeSource()
{
    return SubActionNodeSources::g_installed;
}
ISubActionNodeSource* SetSubActionNodeSource(ISubActionNodeSource* source);
