// Exchange sessions: the 101 result slots, the device environments, the start
// prologue shared by the start exports, worker threads and the end of an
// exchange.
//
// How a module runs an exchange on a worker (the archive download in
// download_arc.cpp is the full example):
//
//     uint8_t slot = 0;
//     session::line_claim line;
//     const int32_t code = session::start_prologue(device_type, session::slot_kind::reply,
//                                                  session::rules::exchange_netkadr, slot, line);
//     if (code != S5_START_OK)
//         return code;                        // busy, no slot or no device: nothing changed
//     *out_slot = slot;
//     session::start_worker(slot, std::move(line), [slot, request] {
//         const auto& env = *session::slot_at(slot).environment;
//         switch (session::wake_device()) {   // opens at 2400 bit/s, status 1, byte 18
//         case session::wake_reply::write_failed: return session::end_failure(link_connection_error);
//         ...
//         }
//         if (!com::switch_link_speed(env.device_speed_codes)) return session::end_failure();
//         ... com::write_block / com::read_block ...
//         session::slot_at(slot).data = reply;   // only this worker writes its slot
//         session::end_success();               // port closed, status 10, result 1, finished 1
//     });
//     return S5_START_OK;
//
// A worker ends through end_success() or one of the end_failure() forms, which
// close the port and store `result` before `finished`; a body that returns
// without ending, or throws, is ended as a failure. A long worker checks
// session::stop_requested() (its slot is being released: it must return soon;
// every read and write already fails then) and, where its protocol allows a
// break, session::run_break_if_requested(). Synchronous exchanges (Modbus,
// carrier commands) take a line_claim and call the same end helpers from the
// caller's thread.
#pragma once

#include "com.h"
#include "status.h"
#include "surelcom.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace surel::session {

inline constexpr int kSlotCount = 101;

enum class slot_kind : uint8_t { image = 0, current_values = 1, reply = 3, free = 255 };

// What the library knows of a served device type.
struct tpribor_envir {
    int32_t block_size = S5_BLOCK_SIZE;    // bytes per image block and per archive-file record
    uint8_t type_byte = 0;      // first byte of every image block the device sends
    uint8_t file_signature[7] = {};
    const char* default_extension = "";
    uint8_t device_speed_codes[com::kSpeedCount] = {};
    int32_t file_type_message = 0; // message code naming the file type
    uint8_t parameter_byte = 0;    // sent after the current-values wake reply
    virtual ~tpribor_envir() = default;
};

// The meter (device type 5).
struct tcom_pribor_envir : tpribor_envir {
    tcom_pribor_envir();
};

// Environment serving a device type; nullptr when the type is not served.
const tpribor_envir* environment_for(uint8_t device_type);

class worker;

// One result slot. Between the prologue and the end of its exchange only the
// worker writes data and counts; others read them after finished == 1.
struct result_slot {
    std::vector<uint8_t> data; // empty = no data
    uint8_t device_type = 0;
    slot_kind kind = slot_kind::free;
    const tpribor_envir* environment = nullptr;
    std::unique_ptr<worker> running_worker;
    int32_t block_count = 0;
    uint8_t memory_size_code = 255;
    uint8_t service_area = 0;

    bool has_data() const { return !data.empty(); }
};

// Slot by index; nullptr when index > 100.
result_slot* find_slot(uint8_t index);
// Slot by an index known to be valid (0..100).
result_slot& slot_at(uint8_t index);
// Slot by index when it is of the given kind, else nullptr.
result_slot* slot_of_kind(uint8_t index, slot_kind kind);

// The line: one exchange at a time holds it, from its start to its end. Every
// exchange start takes it first and is refused as busy while another exchange
// holds it, so only the holder ever touches the port. A worker's exchange (and
// a synchronous one that calls an end helper) releases it at its end, before
// `finished` becomes 1: a caller that sees finished 1 can start the next
// exchange at once.
class line_claim {
public:
    // Takes the line; an empty claim (false) when another exchange holds it.
    static line_claim take();

    line_claim() = default;
    line_claim(line_claim&& other) noexcept : generation_(other.generation_) { other.generation_ = 0; }
    line_claim& operator=(line_claim&& other) noexcept;
    line_claim(const line_claim&) = delete;
    line_claim& operator=(const line_claim&) = delete;
    // Releases the line if this claim still holds it; an exchange that set
    // `finished` to 0 and never ended (an exception) is ended as a failure.
    ~line_claim() { release(); }

    explicit operator bool() const { return generation_ != 0; }
    // The exchange now running (a worker, a scan) releases the line at its end.
    void hand_to_exchange() { generation_ = 0; }

private:
    explicit line_claim(uint64_t generation) : generation_(generation) {}
    void release();
    uint64_t generation_ = 0;
};

// True while an exchange holds the line.
bool line_held();

// Which status fields a start export resets (its row of the start table).
struct start_rules {
    bool takes_line; // an exchange on the line: refused while another holds it
    bool busy_check;
    bool reset_processed;
    bool set_unfinished;
    bool reset_link_status;
    bool clear_break;
};
namespace rules {
inline constexpr start_rules download_arc{true, true, true, true, true, true};
inline constexpr start_rules download_curvals{true, true, false, true, true, true};
inline constexpr start_rules exchange_netkadr{true, true, true, true, true, true};
inline constexpr start_rules modbus_exchange{true, true, true, true, true, true};
// A file load does not use the line, but is not done while an exchange runs.
inline constexpr start_rules load_arc{false, true, false, false, true, false};
inline constexpr start_rules force_archive_arr{false, false, true, false, false, false};
} // namespace rules

// Start prologue: busy check (1: the line is held; an exchange's rules take
// it into `line`), environment (3), lowest free slot (2), then the slot is set
// up empty, the status fields of the rules are reset and `current slot` is the
// new index. Returns 0 with the index in out_slot. A worker's start hands
// `line` to the worker once it runs; a synchronous exchange keeps it until it
// returns.
int32_t start_prologue(uint8_t device_type, slot_kind kind, const start_rules& rules, uint8_t& out_slot,
                       line_claim& line);
// The same for starts that do not take the line (file load, forced image).
int32_t start_prologue(uint8_t device_type, slot_kind kind, const start_rules& rules, uint8_t& out_slot);

// Runs body on a worker thread owned by the slot; the worker's end releases the line.
void start_worker(uint8_t slot, line_claim line, std::function<void()> body);
// True inside a worker whose slot is being released.
bool stop_requested();
// Sleeps ms milliseconds unless the worker is told to stop; false when stopped.
bool pause_ms(int ms);

// End of an exchange with success: close the port, link status 10, result 1, finished 1.
void end_success(bool close = true);
// End with failure: link status = code, close the port, result 0, finished 1.
// Pass a link_status_code: a bare int literal would be ambiguous with the form below.
void end_failure(uint8_t link_code, bool close = true);
// End with failure keeping the link status as it is.
void end_failure(bool close = true);
// End of an exchange that stores no result (the commutator scan): the line
// is released, then finished 1.
void end_keeping_result();

enum class wake_reply { ready, no_flash, write_failed, no_reply, wrong_reply };
// Wake exchange: open at 2400 bit/s with the time-out factor, link status 1,
// write 18, read the reply (198 ready, 41 no flash memory). Leaves the port open.
wake_reply wake_device();

// Break check of the downloads: when the break flag is set, clears it, shows
// link status 8 for 3 s, then 0, and returns true; the worker then ends with
// end_failure() (result 0, status 0).
bool run_break_if_requested();

// Releases a slot (s5_free_data): stops and joins its worker, frees its data.
void free_slot(uint8_t index);

} // namespace surel::session
