// Work on a thread of its own that the starter polls from its own thread (a
// window's timer, a command's loop) and never blocks on while it runs: the
// acquisition jobs, the workbook export and the history reads all run this way.
//
//     background_work<T> w([] { return long_work(); });
//     ... later, from the starting thread: if (w.finished()) use(w.take());
//
// finished(), result() and take() are called from the starting thread; the
// work touches only what it captured. Cancelling is the work's own business
// (the acquisition jobs pass it a cancel flag).
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

namespace tavlar {

template <class T>
class background_work {
  public:
    // Starts the work at once.
    explicit background_work(std::function<T()> work) : work_(std::move(work)) {
        thread_ = std::thread([this] {
            try {
                result_.emplace(work_());
            } catch (...) {
                failure_ = std::current_exception();
            }
            done_.store(true, std::memory_order_release);
        });
    }
    // Waits for the work to end.
    ~background_work() {
        if (thread_.joinable()) thread_.join();
    }
    background_work(const background_work&) = delete;
    background_work& operator=(const background_work&) = delete;

    // True once the work has ended (never blocks).
    bool finished() const { return done_.load(std::memory_order_acquire); }
    // After finished(): the result; rethrows the work's failure.
    const T& result() const {
        if (failure_) std::rethrow_exception(failure_);
        return *result_;
    }
    // After finished(), once: the result moved out; rethrows the work's failure.
    T take() {
        if (failure_) std::rethrow_exception(failure_);
        return std::move(*result_);
    }

  private:
    std::function<T()> work_;
    std::optional<T> result_;
    std::exception_ptr failure_;
    std::atomic<bool> done_{false};
    std::thread thread_; // last: started once everything it writes exists
};

} // namespace tavlar
