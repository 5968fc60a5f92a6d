#pragma once
// SmartData::TokenManager: the root of the data tree that the interface reads. Objects publish
// themselves under root names ("Client", "Player", ...), and any attribute of the tree is named by
// a token path: a root name, then member names, indices or object ids, separated by dots, such as
// Client.Paused or Objects.4711.Name.
//
// Resolution never fails loudly. A first token that names no root creates that root pointing at an
// empty placeholder object, so observers can watch it and hear when the real object registers; a
// missing member gives the NullAttribute. A path of more than MaxTokens tokens names nothing.
//
// Used on the update thread (and by the interface on the render thread while the loading screen is
// shown); it has no lock of its own.

#include "base/containers/YDDynArray.h"
#include "base/text/YDString.h"
#include "messages/smartdata/Attribute.h"
#include "messages/smartdata/MemberIterator.h"
#include "messages/smartdata/SmartObject.h"

#include <cstdint>
#include <memory>

namespace SmartData
{
// A root: a pointer to the object published under the root's name.
using RootAttribute = Attribute<SmartObject*, PointerMemberLookup, InternalStorage, ObserverNotification>;

// A path split at its dots, each token hashed once.
class ParsedTokenPath
{
public:
    static constexpr int32_t MaxTokens = 9;

    struct Token
    {
        uint32_t start;
        uint32_t length;
    };

    ParsedTokenPath() = default;
    // Empty parts (leading, trailing or doubled separators) are skipped.
    ParsedTokenPath(const YDBase::YDString& text, char16_t separator = u'.');

    const YDBase::YDString& GetText() const { return m_text; }
    int32_t GetTokenCount() const { return m_split.count; }
    // True when the text had more than MaxTokens tokens; such a path resolves to nothing.
    bool IsTooLong() const { return m_split.tooLong; }
    uint32_t GetTokenCrc(int32_t index) const { return m_split.crcs[index]; }
    YDBase::YDString GetTokenText(int32_t index) const;
    // The characters of a token, in the path's text (index below the token count).
    const char16_t* GetTokenChars(int32_t index) const { return m_text.c_str() + m_split.tokens[index].start; }
    uint32_t GetTokenLength(int32_t index) const { return m_split.tokens[index].length; }

private:
    friend class TokenManager;

    // The tokens of a text, held apart from the text so that a path resolved once is split over
    // the caller's characters without copying them.
    struct Split
    {
        Token tokens[MaxTokens]{};
        uint32_t crcs[MaxTokens]{};
        int32_t count = 0;
        bool tooLong = false;
    };
    static void SplitText(const char16_t* text, uint32_t length, char16_t separator, Split& split);

    YDBase::YDString m_text;
    Split m_split;
};

class TokenManager
{
public:
    // Made on first use and kept until the process ends.
    static TokenManager& GetInstance();
    // The instance when one exists, else null (a dying object must not create it).
    static TokenManager* GetExisting();

    TokenManager(const TokenManager&) = delete;
    TokenManager& operator=(const TokenManager&) = delete;

    virtual const char16_t* GetName() const;

    // Points the root at the object: an existing root changes its value (notifying its observers
    // when the object differs), otherwise a new root is made.
    void SetRoot(uint32_t id, SmartObject* object);
    // SetRoot under the name's CRC, recording the name.
    void RegisterRoot(const YDBase::YDString& name, SmartObject* object);
    void RegisterRoot(const char16_t* name, SmartObject* object);
    // Removes the root; a root made here is deleted (its observers hear that it is gone).
    void RemoveRoot(uint32_t id);
    IAttribute* GetRoot(uint32_t id);
    SmartObject* GetRootObject(uint32_t id);
    SmartObject* GetRootObject(const YDBase::YDString& name);
    // The id of a root that names the object, or -1.
    int64_t FindRootId(const SmartObject* object);
    // Appends the registered name of every root (the empty string where none was recorded).
    void ListRootMemberNames(YDBase::YDDynArray<YDBase::YDString>& names);

    // The attribute that the path names: null for a path without tokens, the NullAttribute when it
    // leaves the tree. The chain, when given, receives every attribute the path passed through, in
    // order, ending with the result.
    IAttribute* Resolve(const YDBase::YDString& text, YDBase::YDDynArray<IAttribute*>* chain = nullptr);
    // The same over `length` characters the caller holds (not necessarily terminated).
    IAttribute* Resolve(const char16_t* text, uint32_t length, YDBase::YDDynArray<IAttribute*>* chain = nullptr);
    IAttribute* ResolveParsed(const ParsedTokenPath& path, YDBase::YDDynArray<IAttribute*>* chain = nullptr);

private:
    IAttribute* ResolveSplit(const char16_t* text, const ParsedTokenPath::Split& path,
                             YDBase::YDDynArray<IAttribute*>* chain);

public:
    // Ticks every token observer once (TokenStringObserver.h), with the frame's time step.
    void TickObservers(float frameTime);

    // Roots that live elsewhere (the static "Objects" root) are added here with AddMember and
    // RegisterMemberName; they are never deleted by RemoveRoot.
    MemberTableAttribute& GetRootTable() { return m_rootTable; }
    SmartObject& GetPlaceholder() { return *m_placeholder; }

private:
    TokenManager();
    ~TokenManager() = default;

    MemberTableAttribute m_rootTable;
    YDBase::YDDynArray<IAttribute*> m_rootTables;
    std::unique_ptr<SmartObject> m_placeholder;
};

// The root that path resolution consults for object ids: Objects followed by an id reaches the
// game object with that id. The game layer adds it to the root table.
using ObjectsRootAttribute = Attribute<uint32_t, ExplicitObjectIDMemberLookup, InternalStorage, ObserverNotification>;
}
