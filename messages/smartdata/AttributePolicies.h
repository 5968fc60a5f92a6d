#pragma once
// The storage and notification policies of SmartData::Attribute (Attribute.h).
//
// Storage decides where the value lives: in the attribute (InternalStorage), in an object that the
// owner binds (ExternalStorage), or behind a getter and a setter that the owner provides
// (CustomStorage), or computed by the owner's getter on the first read after the owner marked it
// stale (DeferredStorage). Every storage offers Value() for reading and Store() for writing; those
// that hold a real object also offer MutableValue() for the lookups that change containers in place.

#include "messages/core/Observer.h"

#include <utility>

namespace SmartData
{
template <class T>
class InternalStorage
{
public:
    InternalStorage() = default;
    explicit InternalStorage(const T& value) : m_value(value) {}

    const T& Value() const { return m_value; }
    T& MutableValue() { return m_value; }

protected:
    void Store(const T& value) { m_value = value; }

private:
    T m_value{};
};

template <class T>
class ExternalStorage
{
public:
    // Bound by the owner before use; until then reads give a default value and writes go nowhere.
    void Bind(T* target) { m_target = target; }
    T* GetTarget() const { return m_target; }

    const T& Value() const { return m_target ? *m_target : Unbound(); }
    T& MutableValue() { return m_target ? *m_target : UnboundScratch(); }

protected:
    void Store(const T& value)
    {
        if (m_target)
            *m_target = value;
    }

private:
    static const T& Unbound()
    {
        static const T value{};
        return value;
    }
    static T& UnboundScratch()
    {
        thread_local T value{};
        value = T{};
        return value;
    }

    T* m_target = nullptr;
};

namespace CustomPolicyHelpers
{
template <class T>
class GetterFunctor
{
public:
    virtual T operator()() = 0;
    virtual ~GetterFunctor() = default;
};

template <class T>
class SetterFunctor
{
public:
    virtual void operator()(const T& value) = 0;
    virtual ~SetterFunctor() = default;
};

template <class T, class C>
class MemberGetterFunctor final : public GetterFunctor<T>
{
public:
    using Function = T (C::*)();
    MemberGetterFunctor(C* object, Function function) : m_object(object), m_function(function) {}
    T operator()() override { return (m_object->*m_function)(); }

private:
    C* m_object;
    Function m_function;
};

template <class T, class C>
class MemberSetterFunctor final : public SetterFunctor<T>
{
public:
    using Function = void (C::*)(T);
    MemberSetterFunctor(C* object, Function function) : m_object(object), m_function(function) {}
    void operator()(const T& value) override { (m_object->*m_function)(value); }

private:
    C* m_object;
    Function m_function;
};
}

template <class T>
class CustomStorage
{
public:
    // The functors belong to the owner, who sets them before the attribute is used. Without a
    // getter the value reads as a default one; without a setter writes go nowhere.
    void SetGetter(CustomPolicyHelpers::GetterFunctor<T>* getter) { m_getter = getter; }
    void SetSetter(CustomPolicyHelpers::SetterFunctor<T>* setter) { m_setter = setter; }

    T Value() const { return m_getter ? (*m_getter)() : T{}; }

protected:
    void Store(const T& value)
    {
        if (m_setter)
            (*m_setter)(value);
    }

private:
    CustomPolicyHelpers::GetterFunctor<T>* m_getter = nullptr;
    CustomPolicyHelpers::SetterFunctor<T>* m_setter = nullptr;
};

// A value derived from state its owner changes far more often than anyone reads it (an object's
// heading, from a facing set every frame): the owner marks it stale instead of deriving it, and the
// first read derives it through the owner's getter. An owner marks it stale only while nobody
// observes it, since observers must hear each change as it happens (DeferredAttribute derives the
// value before an observer attaches). Reads and writes belong to the owner's thread, as for every
// attribute of a game object.
template <class T>
class DeferredStorage
{
public:
    // The getter belongs to the owner and is set before the first MarkStale.
    void SetGetter(CustomPolicyHelpers::GetterFunctor<T>* getter) { m_getter = getter; }
    void MarkStale() { m_stale = m_getter != nullptr; }
    bool IsStale() const { return m_stale; }

    const T& Value() const
    {
        if (m_stale)
        {
            m_value = (*m_getter)();
            m_stale = false;
        }
        return m_value;
    }
    T& MutableValue()
    {
        Value();
        return m_value;
    }

protected:
    void Store(const T& value)
    {
        m_value = value;
        m_stale = false;
    }

private:
    CustomPolicyHelpers::GetterFunctor<T>* m_getter = nullptr;
    mutable T m_value{};
    mutable bool m_stale = false;
};

// The one notification policy: the attribute is an observable, whose observer list is made by the
// first observer that attaches.
class ObserverNotification : public Messages::Observable
{
};
}
