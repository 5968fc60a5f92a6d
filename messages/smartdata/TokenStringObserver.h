#pragma once
// Token string observers keep one token path bound: they resolve it, watch every attribute on the
// way, and react once per frame when one of them has changed. A notification only marks the
// observer; the work happens in Tick, which TokenManager::TickObservers calls for every living
// observer at the end of the frame, so any number of changes in one frame lead to one update.
//
//   TokenStringNotifier  sends a stored message to a receiver on each update
//   TokenStringReplacer  keeps the text form of the attribute the path reaches (OnTextChanged)
//
// An observer watches nothing until its owner calls Rebind. Tick clears the dirty mark before it
// updates, so an update may destroy the observer, and a change made during the update is seen at
// the next tick.

#include "base/text/YDString.h"
#include "messages/core/Observer.h"

#include <memory>

namespace Messages
{
class Message;
class MessageReceiver;
}

namespace SmartData
{
class IAttribute;

class TokenStringObserver : public Messages::Observer
{
public:
    // An interval of 0 updates at the first tick after a change; a positive one waits until that
    // much frame time has passed in frames with pending changes.
    TokenStringObserver(const YDBase::YDString& path, float updateInterval);
    TokenStringObserver(const TokenStringObserver&) = delete;
    TokenStringObserver& operator=(const TokenStringObserver&) = delete;

    void OnNotify(const Messages::Message& message) override;
    void OnObservableDestroyed(Messages::IObservable* observable) override;
    ~TokenStringObserver() override;
    // Nothing here.
    virtual void Update();

    // Resolves the path anew, watches the attributes on it and updates.
    void Rebind();
    void Tick(float frameTime);

    void SetPath(const YDBase::YDString& path) { m_path = path; }
    const YDBase::YDString& GetPath() const { return m_path; }
    bool IsBound() const { return m_bound; }
    bool IsDirty() const { return m_dirty; }
    IAttribute* GetResolved() const { return m_resolved; }
    float GetUpdateInterval() const { return m_updateInterval; }

    // Ticks every living observer, in creation order; observers made during the walk are ticked in
    // it, and observers destroyed during it are skipped safely.
    static void TickAll(float frameTime);
    static int32_t GetLiveCount();

private:
    YDBase::YDString m_path;
    bool m_bound = false;
    bool m_dirty = false;
    IAttribute* m_resolved = nullptr;
    float m_updateInterval;
    float m_accumulated = 0.0f;
};

class TokenStringNotifier : public TokenStringObserver
{
public:
    // Takes ownership of the message; the receiver is not owned.
    TokenStringNotifier(const YDBase::YDString& path, Messages::Message* message, Messages::MessageReceiver* receiver);
    ~TokenStringNotifier() override;

    // Sends the message to the receiver at once.
    void Update() override;

private:
    std::unique_ptr<Messages::Message> m_message;
    Messages::MessageReceiver* m_receiver;
};

class TokenStringReplacer : public TokenStringObserver
{
public:
    TokenStringReplacer(const YDBase::YDString& path, float updateInterval);

    // The text form of the resolved attribute, or the empty string when the path reaches nothing;
    // then OnTextChanged, also when the text did not change.
    void Update() override;
    // Nothing here: derived classes hand the text on.
    virtual void OnTextChanged(const YDBase::YDString& text);

    const YDBase::YDString& GetText() const { return m_text; }

private:
    YDBase::YDString m_text;
};
}
