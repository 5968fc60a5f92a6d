#pragma once
// Console::ConsoleFunc: one function that the developer console runs by name, and the wrapper
// that turns a plain C-style handler into one.

#include "base/text/YDString.h"

namespace Console
{
class ConsoleFunc
{
public:
    explicit ConsoleFunc(const YDBase::YDString& name) : m_name(name) {}

    // Shown when completion settles on this function; empty shows nothing.
    virtual const YDBase::YDString& GetHelp() const = 0;
    // Runs the function on the rest of the line. The result may be a string shared with other
    // functions: the caller copies it before the next call.
    virtual const YDBase::YDString& Invoke(const YDBase::YDString& arguments) = 0;
    virtual ~ConsoleFunc() = default;
    // The name in the case it was registered with (the registry keys it lower-cased).
    const YDBase::YDString& GetName() const { return m_name; }
    // The arguments from this word on (0 the first) are secrets, such as a password: the
    // console's history keeps the line without them. -1 (the default): none.
    int32_t GetFirstSecretArgument() const { return m_firstSecretArgument; }
    void SetFirstSecretArgument(int32_t index) { m_firstSecretArgument = index; }

    ConsoleFunc(const ConsoleFunc&) = delete;
    ConsoleFunc& operator=(const ConsoleFunc&) = delete;

private:
    YDBase::YDString m_name;
    int32_t m_firstSecretArgument = -1;
};

// Handlers take the argument text and return their reply, or null for no reply. The reply only
// has to live until the handler is called again: it is copied at once.
using ConsoleHandler = const char16_t* (*)(const char16_t* arguments);

template <class Function>
class TemplateConsoleFunc;

template <>
class TemplateConsoleFunc<ConsoleHandler> final : public ConsoleFunc
{
public:
    TemplateConsoleFunc(ConsoleHandler function, const YDBase::YDString& name)
        : ConsoleFunc(name), m_function(function)
    {
    }

    const YDBase::YDString& GetHelp() const override { return YDBase::EmptyString; }

    const YDBase::YDString& Invoke(const YDBase::YDString& arguments) override
    {
        const char16_t* reply = m_function ? m_function(arguments.c_str()) : nullptr;
        // One reply string for every wrapper: handlers are only called from the update thread.
        YDBase::YDString& result = SharedResult();
        if (reply)
            result = reply;
        else
            result.clear();
        return result;
    }

private:
    static YDBase::YDString& SharedResult()
    {
        static YDBase::YDString result;
        return result;
    }

    ConsoleHandler m_function;
};
}
