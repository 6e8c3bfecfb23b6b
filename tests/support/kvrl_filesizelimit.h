#pragma once

#include <csignal>
#include <sys/resource.h>

namespace kvrl::test
{

// Lowers the process's file size limit for the lifetime of the object, so
// that writing past it fails as on a full disk. The limit is the whole
// process's: keep the object's life short.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        _previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &_previous);
        rlimit lowered = _previous;
        lowered.rlim_cur = bytes;
        _active = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &_previous);
        std::signal(SIGXFSZ, _previousHandler);
    }

    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool active() const { return _active; }

private:
    rlimit _previous{};
    void (*_previousHandler)(int) = nullptr;
    bool _active = false;
};

} // namespace kvrl::test
