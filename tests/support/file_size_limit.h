#pragma once
// A full disk, as far as this process's writes to regular files go: while one of
// these lives, a write that would make a file larger than `bytes` fails with
// EFBIG (the signal the kernel sends with it is ignored), for root as for anyone.
// The PC's drive must be prepared before, since its own files are larger.
#include <sys/resource.h>

#include <csignal>

namespace pc::testing {

class file_size_limit {
public:
    explicit file_size_limit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~file_size_limit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

private:
    rlimit saved_{};
    void (*old_handler_)(int) = nullptr;
};

}  // namespace pc::testing
