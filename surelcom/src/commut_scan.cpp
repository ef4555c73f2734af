// The commutator scan: a depth-first walk of the commutator tree on a worker
// thread that stores the path of every meter it meets.
#include "commut.h"
#include "export_guard.h"

#include "com.h"
#include "messages.h"
#include "session.h"
#include "status.h"
#include "surelcom.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace surel::commut {
namespace {

constexpr int kProbePauseMs = 200; // a commutator needs this quiet time before a probe
constexpr uint16_t kScanSpeedKey = 48; // 2400 bit/s

// Results of the last scan; the worker writes them while the caller may read.
struct scan_results {
    std::mutex mutex;
    std::array<std::string, kResultPlaces> places;
    int count = 0;

    void clear() {
        std::lock_guard lock(mutex);
        places.fill({});
        count = 0;
    }
    void store(const std::string& path) {
        std::lock_guard lock(mutex);
        places[static_cast<size_t>(count)] = path;
        if (count < kResultLimit)
            ++count;
    }
};

class tcomscan_thread {
public:
    tcomscan_thread(scan_results& results, float timeout)
        : results_(results), timeout_(timeout), thread_([this] { run(); }) {}
    ~tcomscan_thread() { stop_and_join(); }
    tcomscan_thread(const tcomscan_thread&) = delete;
    tcomscan_thread& operator=(const tcomscan_thread&) = delete;

    // Makes a running scan return at once (its port I/O fails) and waits for it.
    void stop_and_join() {
        if (!thread_.joinable())
            return;
        if (running_.load(std::memory_order_acquire)) {
            {
                std::lock_guard lock(pause_mutex_);
                stop_ = true;
            }
            pause_cv_.notify_all();
            com::interrupt_io(true);
            thread_.join();
            com::interrupt_io(false);
        } else {
            thread_.join();
        }
    }

private:
    void run() {
        com::open_link_port(2400, timeout_);
        scan("", 0);
        com::close_port();
        running_.store(false, std::memory_order_release);
        session::end_keeping_result();
    }

    bool stopping() {
        std::lock_guard lock(pause_mutex_);
        return stop_;
    }
    bool descent_stopped() {
        return stopping() || status().break_flag.load(std::memory_order_acquire) != 0;
    }
    // Waits ms unless told to stop; false when stopped.
    bool pause(int ms) {
        std::unique_lock lock(pause_mutex_);
        return !pause_cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_; });
    }

    static bool step(uint8_t sent, uint8_t expected) {
        uint8_t reply = 0;
        return com::write_byte(sent) && com::read_byte(reply) && reply == expected;
    }

    // Asks for a commutator at the end of the line and gives it the next identifier.
    bool probe_commutator(uint8_t& id) {
        if (!pause(kProbePauseMs))
            return false;
        if (!step(kProbe, 255 - kProbe) || !step(kProbe, 85))
            return false;
        id = next_id_;
        const bool ok = step(id, static_cast<uint8_t>(255 - id));
        ++next_id_;
        return ok;
    }

    static bool probe_meter() {
        uint8_t reply = 0;
        return com::write_byte(kMeterWake) && com::read_byte(reply) &&
               (reply == kMeterReady || reply == kMeterNoFlash);
    }

    void scan(const std::string& path, int depth) {
        uint8_t id = 0;
        if (probe_commutator(id)) {
            // A path longer than this could never be switched through.
            if (depth == kMaxPathChannels)
                return;
            for (int c = 0; c < kChannels && !descent_stopped(); ++c) {
                const uint8_t select[] = {kSelectPrefix, kSelectPrefix, kSelectPrefix, id, static_cast<uint8_t>(c)};
                for (uint8_t b : select)
                    com::write_byte(b);
                scan(child_path(path, c), depth + 1);
            }
            return;
        }
        if (!stopping() && probe_meter())
            results_.store(path);
    }

    scan_results& results_;
    const float timeout_;
    uint8_t next_id_ = 0;
    std::atomic<bool> running_{true};
    std::mutex pause_mutex_;
    std::condition_variable pause_cv_;
    bool stop_ = false;
    std::thread thread_; // last: starts once everything above is set up
};

// Lives from the first use to the unload of the library, which stops and
// joins a scan still running.
struct scan_state {
    scan_results results;
    std::atomic<float> timeout{kDefaultScanTimeout};
    std::mutex thread_mutex;
    std::unique_ptr<tcomscan_thread> thread;

    // The status record must outlive this state: a scan stopped at unload still writes `finished`.
    scan_state() { (void)status(); }
    ~scan_state() { stop(); }
    void stop() {
        std::lock_guard lock(thread_mutex);
        thread.reset();
    }
};

scan_state& state() {
    static scan_state s;
    return s;
}

} // namespace

float scan_timeout() { return state().timeout.load(std::memory_order_acquire); }

void stop_scan() { state().stop(); }

int scan_result_count() {
    auto& results = state().results;
    std::lock_guard lock(results.mutex);
    return results.count;
}

} // namespace surel::commut

using namespace surel;

extern "C" SUREL_API void s5commut_scan(uint8_t port) {
    surel::guarded_void("s5commut_scan", [&] {
        auto& st = commut::state();
        std::lock_guard lock(st.thread_mutex);
        // The port belongs to a running exchange until it finishes.
        auto line = session::line_claim::take();
        if (!line)
            return;
        st.thread.reset(); // the previous scan has finished; its thread only needs joining
        com::set_port(port, commut::kScanSpeedKey);
        st.results.clear();
        status().break_flag.store(0, std::memory_order_release);
        status().finished.store(0, std::memory_order_release);
        st.thread = std::make_unique<commut::tcomscan_thread>(st.results, st.timeout.load());
        line.hand_to_exchange();
    });
}

extern "C" SUREL_API void s5commut_scantimeout(float seconds) {
    if (seconds >= 0.1f && seconds <= 0.9f)
        commut::state().timeout.store(seconds, std::memory_order_release);
}

extern "C" SUREL_API int32_t s5commut_scancount(void) { return commut::scan_result_count(); }

extern "C" SUREL_API void s5commut_scanres(commut_entry* results, int32_t last_index) {
    surel::guarded_void("s5commut_scanres", [&] {
        if (!results)
            return;
        for (int32_t i = 0; i <= last_index; ++i) {
            put_length_prefixed(results[i].name, "");
            put_length_prefixed(results[i].path, "");
        }
        auto& places = commut::state().results;
        std::lock_guard lock(places.mutex);
        const int32_t last = std::min<int32_t>(last_index, commut::kResultPlaces - 1);
        for (int32_t i = 0; i <= last; ++i) {
            put_length_prefixed(results[i].name, places.places[static_cast<size_t>(i)]);
            put_length_prefixed(results[i].path, places.places[static_cast<size_t>(i)]);
        }
    });
}
