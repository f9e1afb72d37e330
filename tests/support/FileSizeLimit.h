#pragma once
#include <sys/resource.h>

#include <csignal>

namespace velk::test {

// While it lives, no file of this process can grow beyond the limit: a write that would pass
// it stops part way and fails (EFBIG), as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        Set(bytes);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    void Set(rlim_t bytes) {
        rlimit r = old_;
        r.rlim_cur = bytes < old_.rlim_max ? bytes : old_.rlim_max;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    // The user made room: the limit of the process as it was.
    void Lift() { setrlimit(RLIMIT_FSIZE, &old_); }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

}  // namespace velk::test
