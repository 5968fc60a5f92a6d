#pragma once
// YdrinPrivate::CContentBank: one event project as the audio director's registry holds it, with
// its user count and the sound-set variant pools drawn from it. The base loads nothing: its three
// Boolean operations answer false and its memory -1. CContentBank_FMOD, made by the renderer's
// CreateBank, holds the kit's project.
//
// Update thread only.

#include "FMOD/ContentRenderer.h"

#include <cstdint>
#include <map>
#include <vector>

namespace FMOD
{
class EventProject;
}

namespace YdrinPrivate
{
class CContentRenderer_FMOD;

class CContentBank : public CRendererObject
{
public:
    explicit CContentBank(CContentRenderer* renderer) : CRendererObject(renderer) {}
    ~CContentBank() override;

    // Loads "<name>.fev".
    virtual bool LoadProject() { return false; }
    // The group's wave data: samples only, or streams and samples.
    virtual bool PrecacheGroup(const YDBase::YDString& /*groupName*/, bool /*samplesOnly*/) { return false; }
    virtual bool PrecacheProject(bool /*samplesOnly*/) { return false; }
    // -1 without a project.
    virtual int32_t GetProjectMemoryKB() { return -1; }
    virtual bool GetGroupProperty(const YDBase::YDString& /*groupName*/, const YDBase::YDString& /*propertyName*/,
                                  SoundPropertyValue& /*out*/)
    {
        return false;
    }

    const YDBase::YDString& GetName() const { return m_name; }
    void SetName(const YDBase::YDString& name) { m_name = name; }
    int32_t GetReferenceCount() const { return m_references; }
    void AddReference() { ++m_references; }
    void DropReference() { --m_references; }

    // The variants of each entry key not played yet, and the one each key played last.
    std::map<int32_t, std::vector<int32_t>>& VariantPools() { return m_pools; }
    std::map<int32_t, int32_t>& LastVariants() { return m_lastVariants; }

protected:
    YDBase::YDString m_name;
    int32_t m_references = 1;
    std::map<int32_t, std::vector<int32_t>> m_pools;
    std::map<int32_t, int32_t> m_lastVariants;
};

class CContentBank_FMOD final : public CContentBank
{
public:
    explicit CContentBank_FMOD(CContentRenderer_FMOD* renderer);
    // Releases the project (which frees every instance of its events), then the pools.
    ~CContentBank_FMOD() override;

    void DetachFromKit() override;

    bool LoadProject() override;
    bool PrecacheGroup(const YDBase::YDString& groupName, bool samplesOnly) override;
    bool PrecacheProject(bool samplesOnly) override;
    int32_t GetProjectMemoryKB() override;
    bool GetGroupProperty(const YDBase::YDString& groupName, const YDBase::YDString& propertyName,
                          SoundPropertyValue& out) override;

    FMOD::EventProject* GetProject() const { return m_project; }

private:
    FMOD::EventProject* m_project = nullptr;
};
}
