#pragma once

namespace kvrl
{

// Holds the one instance of T. The instance is created on first use from the
// GUI thread before any other thread exists, so the accessor needs no lock.
template <typename T> class Singleton
{
public:
    virtual ~Singleton() = default;

    static T& instance()
    {
        if (!_p_instance)
            _p_instance = new T();
        return *_p_instance;
    }

    static bool exists() { return _p_instance != nullptr; }

    static void destroyInstance()
    {
        delete _p_instance;
        _p_instance = nullptr;
    }

protected:
    Singleton() = default;

private:
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    static inline T* _p_instance = nullptr;
};

} // namespace kvrl
