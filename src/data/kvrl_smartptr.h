#pragma once

#include <cstdint>

namespace kvrl
{

// Base of every reference-counted object. The count is a plain integer: all
// owners live in the GUI thread.
template <typename T> class RefCount
{
public:
    virtual ~RefCount() = default;

    int32_t refCount() const { return _refCount; }

protected:
    RefCount() = default;

private:
    template <typename U> friend class SmartPtr;

    int32_t _refCount = 0;
};

// Owning handle of a RefCount object; the last handle to let go deletes it.
template <typename T> class SmartPtr
{
public:
    SmartPtr(T* object = nullptr) : _p_object(object) { acquire(); }

    SmartPtr(const SmartPtr& other) : _p_object(other._p_object) { acquire(); }

    virtual ~SmartPtr() { release(); }

    SmartPtr& operator=(const SmartPtr& other)
    {
        if (other._p_object == _p_object)
            return *this;
        release();
        _p_object = other._p_object;
        acquire();
        return *this;
    }

    bool valid() const { return _p_object != nullptr; }

    T* get() const { return _p_object; }
    T* operator->() const { return _p_object; }
    T& operator*() const { return *_p_object; }

    bool operator==(const SmartPtr& other) const { return _p_object == other._p_object; }
    bool operator!=(const SmartPtr& other) const { return _p_object != other._p_object; }

private:
    void acquire()
    {
        if (_p_object)
            ++_p_object->_refCount;
    }

    // GCC 12 cannot see that a count that reached zero is never decremented
    // again and reports a use after free when several releases are inlined.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
    void release()
    {
        T* object = _p_object;
        _p_object = nullptr;
        if (object && --object->_refCount == 0)
            delete object;
    }
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif

    T* _p_object;
};

} // namespace kvrl
