#include "session.h"

#include "gensave_format.h"
#include "export_guard.h"

#include "surelcom.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

namespace surel::session {

// A worker thread and the flags that tell it apart from a finished one.
class worker {
public:
    explicit worker(std::function<void()> body);
    ~worker() { stop_and_join(); }
    worker(const worker&) = delete;
    worker& operator=(const worker&) = delete;

    // Tells a running body to stop (its port I/O fails at once) and waits for the thread.
    void stop_and_join();

    std::atomic<bool> running{true}; // cleared just before the exchange stores `finished`
    std::atomic<bool> stop{false};
    bool ended = false;              // an end helper ran (worker thread only)

private:
    std::thread thread_;
};

namespace {

thread_local worker* t_current = nullptr;

// Slots live for the whole process; at unload every worker is stopped and joined.
struct slot_table {
    std::array<result_slot, kSlotCount> slots;
    ~slot_table() {
        for (auto& s : slots)
            s.running_worker.reset();
    }
};

slot_table& table() {
    static slot_table t;
    return t;
}

// Never destroyed: a worker stopped during unload may still read it.
const tcom_pribor_envir& meter_environment() {
    static const tcom_pribor_envir* env = new tcom_pribor_envir;
    return *env;
}

// Who holds the line: the generation of its claim, 0 when free. The stores of
// `finished` at an end happen under the same lock as the release, so whoever
// sees finished 1 and then takes the line finds it free.
std::mutex g_line_mutex;
// Guards the slot kinds while a start looks for a free slot.
std::mutex g_slot_mutex;
uint64_t g_line_holder = 0;
uint64_t g_line_generation = 0;

// Ends the running exchange: result (unless none), finished 1, line free.
void finish(std::optional<bool> ok) {
    if (t_current) {
        t_current->ended = true;
        t_current->running.store(false, std::memory_order_release);
    }
    std::lock_guard lock(g_line_mutex);
    if (ok)
        status().result.store(*ok ? 1 : 0, std::memory_order_release);
    status().finished.store(1, std::memory_order_release);
    g_line_holder = 0;
}

} // namespace

worker::worker(std::function<void()> body) {
    thread_ = std::thread([this, body = std::move(body)] {
        t_current = this;
        try {
            body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "surelcom: exchange ended by an error: %s\n", e.what());
        }
        if (!ended)
            end_failure();
        t_current = nullptr;
    });
}

void worker::stop_and_join() {
    if (!thread_.joinable())
        return;
    if (running.load(std::memory_order_acquire)) {
        stop.store(true, std::memory_order_release);
        com::interrupt_io(true);
        thread_.join();
        com::interrupt_io(false);
    } else {
        thread_.join();
    }
}

tcom_pribor_envir::tcom_pribor_envir() {
    block_size = S5_BLOCK_SIZE;
    type_byte = 71;
    std::copy(gensave::kArchiveSignature.begin(), gensave::kArchiveSignature.end(), file_signature);
    default_extension = files::archive_extension;
    std::copy(std::begin(com::kDeviceSpeedCodes), std::end(com::kDeviceSpeedCodes), device_speed_codes);
    file_type_message = 101;
    parameter_byte = 232;
}

const tpribor_envir* environment_for(uint8_t device_type) {
    return device_type == S5_DEVICE_METER ? &meter_environment() : nullptr;
}

result_slot* find_slot(uint8_t index) { return index < kSlotCount ? &table().slots[index] : nullptr; }

result_slot& slot_at(uint8_t index) { return table().slots.at(index); }

result_slot* slot_of_kind(uint8_t index, slot_kind kind) {
    result_slot* s = find_slot(index);
    return s && s->kind == kind ? s : nullptr;
}

line_claim line_claim::take() {
    std::lock_guard lock(g_line_mutex);
    if (g_line_holder != 0)
        return {};
    g_line_holder = ++g_line_generation;
    return line_claim(g_line_holder);
}

line_claim& line_claim::operator=(line_claim&& other) noexcept {
    if (this != &other) {
        release();
        generation_ = other.generation_;
        other.generation_ = 0;
    }
    return *this;
}

void line_claim::release() {
    if (generation_ == 0)
        return;
    const uint64_t mine = generation_;
    generation_ = 0;
    {
        std::lock_guard lock(g_line_mutex);
        if (g_line_holder != mine)
            return; // the exchange ended and released it
        if (status().finished.load(std::memory_order_acquire) != 0) {
            g_line_holder = 0;
            return;
        }
    }
    end_failure(); // started, never ended: the caller must not wait for it forever
}

bool line_held() {
    std::lock_guard lock(g_line_mutex);
    return g_line_holder != 0;
}

int32_t start_prologue(uint8_t device_type, slot_kind kind, const start_rules& rules, uint8_t& out_slot,
                       line_claim& line) {
    library_status& st = status();
    if (rules.takes_line) {
        line = line_claim::take();
        if (!line)
            return S5_START_BUSY;
    } else if (rules.busy_check && line_held()) {
        return S5_START_BUSY;
    }
    const tpribor_envir* env = environment_for(device_type);
    if (!env) {
        line = line_claim();
        return S5_START_NO_DEVICE;
    }
    auto& slots = table().slots;
    uint8_t index = 0;
    {
        // A slot released on another thread meanwhile is either seen free or not yet.
        std::lock_guard lock(g_slot_mutex);
        while (index < kSlotCount && slots[index].kind != slot_kind::free)
            ++index;
        if (index < kSlotCount)
            slots[index].kind = kind;
    }
    if (index == kSlotCount) {
        line = line_claim();
        return S5_START_NO_SLOT;
    }
    result_slot& s = slots[index];
    s.running_worker.reset(); // a released slot has none; this only joins a stray thread
    s.device_type = device_type;
    s.environment = env;
    s.data.clear();
    s.block_count = 0;
    s.memory_size_code = 255;
    s.service_area = 0;
    out_slot = index;
    if (rules.reset_processed)
        st.processed.store(0, std::memory_order_release);
    if (rules.set_unfinished)
        st.finished.store(0, std::memory_order_release);
    if (rules.reset_link_status)
        st.link.store(link_idle, std::memory_order_release);
    if (rules.clear_break)
        st.break_flag.store(0, std::memory_order_release);
    st.current_slot.store(index, std::memory_order_release);
    return S5_START_OK;
}

int32_t start_prologue(uint8_t device_type, slot_kind kind, const start_rules& rules, uint8_t& out_slot) {
    line_claim unused;
    return start_prologue(device_type, kind, rules, out_slot, unused);
}

void start_worker(uint8_t slot, line_claim line, std::function<void()> body) {
    slot_at(slot).running_worker = std::make_unique<worker>(std::move(body));
    line.hand_to_exchange();
}

bool stop_requested() { return t_current && t_current->stop.load(std::memory_order_acquire); }

bool pause_ms(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (stop_requested())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !stop_requested();
}

void end_success(bool close) {
    if (close)
        com::close_port();
    set_link_status(link_done);
    finish(true);
}

void end_failure(uint8_t link_code, bool close) {
    set_link_status(link_code);
    end_failure(close);
}

void end_failure(bool close) {
    if (close)
        com::close_port();
    finish(false);
}

void end_keeping_result() { finish(std::nullopt); }

wake_reply wake_device() {
    com::open_link_port(2400, com::timeout_factor());
    set_link_status(link_requesting);
    if (!com::write_byte(18))
        return wake_reply::write_failed;
    uint8_t reply = 0;
    if (!com::read_byte(reply))
        return wake_reply::no_reply;
    if (reply == 198)
        return wake_reply::ready;
    if (reply == 41)
        return wake_reply::no_flash;
    return wake_reply::wrong_reply;
}

bool run_break_if_requested() {
    library_status& st = status();
    if (st.break_flag.load(std::memory_order_acquire) == 0)
        return false;
    st.break_flag.store(0, std::memory_order_release);
    set_link_status(link_breaking);
    pause_ms(3000);
    set_link_status(link_idle);
    return true;
}

void free_slot(uint8_t index) {
    result_slot* s = find_slot(index);
    if (!s)
        return;
    s->running_worker.reset(); // stops and joins a worker that still runs
    std::vector<uint8_t>().swap(s->data);
    s->environment = nullptr;
    std::lock_guard lock(g_slot_mutex);
    s->kind = slot_kind::free; // last: from here on a start may take it
}

} // namespace surel::session

using namespace surel;

extern "C" {

SUREL_API uint8_t s5_comwork_finished(void) { return status().finished.load(std::memory_order_acquire); }
SUREL_API uint8_t s5_comwork_ok(void) { return status().result.load(std::memory_order_acquire); }
SUREL_API uint8_t s5_processed(void) { return status().processed.load(std::memory_order_acquire); }
SUREL_API uint8_t s5_svaz_state(void) { return link_status(); }
SUREL_API void s5_force_svaz_state(uint8_t code) { set_link_status(code); }
SUREL_API void s5_break_obmen(void) { status().break_flag.store(1, std::memory_order_release); }
SUREL_API void s5_fastload_mode(uint8_t on) { status().quiet.store(on, std::memory_order_release); }
SUREL_API void s5_free_data(uint8_t slot) {
    surel::guarded_void("s5_free_data", [&] {
        session::free_slot(slot);
    });
}

SUREL_API uint8_t s5_get_type(uint8_t* ok) {
    return surel::guarded("s5_get_type", uint8_t(255), [&]() -> uint8_t {
        uint8_t dummy = 0;
        uint8_t& ok_out = ok ? *ok : dummy;
        ok_out = 0;
        const auto line = session::line_claim::take();
        if (!line)
            return uint8_t(255); // another exchange holds the line: nothing sent
        ok_out = 1;
        const session::wake_reply w = session::wake_device();
        uint8_t reply = 0;
        const bool line_ok = (w == session::wake_reply::ready || w == session::wake_reply::no_flash) &&
                             com::write_byte(0) && com::read_byte(reply) &&
                             com::write_byte(static_cast<uint8_t>(reply + 1));
        com::close_port();
        if (!line_ok) {
            ok_out = 0;
            return 255;
        }
        switch (reply) {
        case 24: return 0;
        case 113: return 1;
        case 23: return 2;
        case 39: return 3;
        case 55: return 4;
        case 71: return 5;
        default: return 255;
        }
    }, [&] {
        if (ok)
            *ok = 0;
    });
}

} // extern "C"
