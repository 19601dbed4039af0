// Simulates a full disk for the writers under test: while a Dateigrenze lives, this
// process may write files of at most the given size, and a longer write fails with
// EFBIG (SIGXFSZ is ignored meanwhile, so the process is not ended).
#pragma once

#include <sys/resource.h>

#include <csignal>

class Dateigrenze {
public:
    explicit Dateigrenze(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &alt_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit neu = alt_;
        neu.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &neu);
    }
    ~Dateigrenze() {
        ::setrlimit(RLIMIT_FSIZE, &alt_);
        std::signal(SIGXFSZ, signal_);
    }
    Dateigrenze(const Dateigrenze&) = delete;
    Dateigrenze& operator=(const Dateigrenze&) = delete;

private:
    rlimit alt_{};
    void (*signal_)(int) = SIG_DFL;
};
