// The archive file exports: load an image file into a new slot, save a slot's
// image, each optionally with the description trailer.
#include "gensave.h"
#include "export_guard.h"
#include "host_message.h"
#include "messages.h"
#include "session.h"
#include "surelcom.h"

#include <algorithm>
#include <cstring>

namespace surel {
namespace {

// A slot without an environment is checked by the rules of device type 5. The checker holds its
// own copy of the signature.
tgensave checker_of(const session::tpribor_envir* environment) {
    const session::tpribor_envir& env = environment ? *environment : *session::environment_for(5);
    return tgensave(env.file_signature, env.default_extension, env.file_type_message);
}

// File-system failures are shown whatever the quiet mode: nothing else would
// tell an unattended user why the archive was not kept.
void show_file_error(const gensave::file_error& error, int caption) {
    show_host_message(error.what(), message_text(caption), S5_MSG_ERROR, S5_BTN_OK);
}

// A null out_name is skipped, and a negative max counts as 0 instead of wrapping to a huge size.
void set_out_name(uint8_t* out_name, const std::string& name, int32_t max) {
    if (out_name)
        put_length_prefixed(out_name, name, std::size_t(std::max(max, 0)));
}

// What s5_load_arc_adv hands back besides the slot.
struct trailer_outputs {
    // Each of the three pointers may be null, and that part is then not handed back.
    uint8_t* description;
    int32_t description_max;
    uint8_t* first_value;
    uint8_t* second_value;
};

// Takes a slot, checks the file, reads it whole and moves its image into the slot. The return
// value tells only whether a slot was obtained; a missing, foreign or unreadable file still
// returns 0, and ok tells whether the image was loaded.
int32_t load_archive(const uint8_t* name, uint8_t* out_name, int32_t out_name_max, uint8_t* ok,
                     uint8_t device_type, uint8_t* out_slot, const trailer_outputs* trailer) {
    uint8_t index = 0;
    const int32_t code = session::start_prologue(device_type, session::slot_kind::image,
                                                 session::rules::load_arc, index);
    if (code != 0)
        return code;
    // Reported before the file is touched, so the caller learns the slot even when the load then
    // fails.
    if (out_slot)
        *out_slot = index;
    uint8_t ok_value = 0;
    // Cleared first, so the given name appears only after a successful load.
    set_out_name(out_name, {}, 0);
    session::result_slot& slot = session::slot_at(index);
    const std::string given = name ? get_length_prefixed(name) : std::string();
    const tgensave checker = checker_of(slot.environment);
    const std::string file = checker.file_name(given);
    try {
        if (checker.check_read(file, quiet_mode())) {
            // Replaced only once the size fits a class; after a wrong size or a failed read the
            // slot keeps 255.
            slot.memory_size_code = 255;
            gensave::archive_file contents = gensave::read_archive_file(file);
            if (!contents.size) {
                // Shown in quiet mode too, unlike the messages of check_read.
                show_host_message(message_text(kMsgWrongSize), message_text(kMsgWrongSizeCaption),
                                  S5_MSG_ERROR, S5_BTN_OK);
            } else {
                slot.block_count = int32_t(contents.size->block_count);
                slot.memory_size_code = contents.size->memory_code;
                slot.service_area = contents.size->service_area;
                // The buffer is moved, not copied; contents.image must not be used after this.
                slot.data = std::move(contents.image);
                if (trailer) {
                    gensave::trailer_contents t;
                    // This default text stands only when the file has no trailer. A trailer with
                    // an empty description hands back empty text, and without a trailer both
                    // values come back as zero bytes.
                    std::string text = message_text(kMsgDeviceName);
                    if (!contents.trailer.empty()) {
                        t = gensave::parse_trailer(contents.trailer);
                        text.assign(t.description.begin(), t.description.end());
                    }
                    if (trailer->description)
                        put_length_prefixed(trailer->description, text,
                                            std::size_t(std::max(trailer->description_max, 0)));
                    if (trailer->first_value)
                        std::memcpy(trailer->first_value, t.first.data(), t.first.size());
                    if (trailer->second_value)
                        std::memcpy(trailer->second_value, t.second.data(), t.second.size());
                }
                // The name goes back as the caller gave it, without the extension that was added
                // for the file operations.
                set_out_name(out_name, given, out_name_max);
                ok_value = 1;
            }
        }
    } catch (const gensave::file_error& error) {
        // Handled here, so the function still ends with 0 and ok at 0. Other exceptions leave
        // through guarded(), which returns S5_START_NO_SLOT.
        show_file_error(error, kMsgReadCaption);
    }
    if (ok)
        *ok = ok_value;
    return 0;
}

// Returns 0 only when the index names no image slot; every later refusal returns 1 with ok at 0,
// so a caller must look at ok to know that the file was written.
uint8_t save_archive(uint8_t index, const uint8_t* name, uint8_t* out_name, int32_t out_name_max,
                     uint8_t* ok, const std::vector<uint8_t>* trailer) {
    session::result_slot* slot = session::slot_of_kind(index, session::slot_kind::image);
    if (!slot)
        return 0;
    library_status& st = status();
    // A download still filling this slot may replace its bytes under us. While
    // any exchange runs, `current slot` keeps naming the slot it fills.
    const bool running = st.finished.load(std::memory_order_acquire) == 0;
    // While a download fills slot 2, saving slot 2 is refused, but slot 3 can be saved and the
    // current slot stays 2.
    const bool filling = running && st.current_slot.load(std::memory_order_acquire) == index;
    if (!running)
        st.current_slot.store(index, std::memory_order_release);
    // Both outputs are reset before the first refusal below, so each early return leaves them in
    // the failed state.
    set_out_name(out_name, {}, 0);
    if (ok)
        *ok = 0;
    // A negative block count becomes 0 bytes and is refused below. The data may be longer than its
    // blocks; only the first image_bytes are written.
    const std::size_t image_bytes = std::size_t(std::max(slot->block_count, 0)) * S5_BLOCK_SIZE;
    if (filling || !slot->has_data() || image_bytes == 0 || image_bytes > slot->data.size())
        return 1; // nothing to save: the slot holds no complete image
    const std::string given = name ? get_length_prefixed(name) : std::string();
    const tgensave checker = checker_of(slot->environment);
    const std::string file = checker.file_name(given);
    try {
        // Tested before check_write, so the user is not asked to overwrite a file for an image
        // that cannot be stored.
        if (!gensave::storable_block_count(uint32_t(slot->block_count))) {
            // No archive file can hold this size; writing it would lose the image on reload.
            show_host_message(message_text(kMsgWrongSize), message_text(kMsgWriteCaption),
                              S5_MSG_ERROR, S5_BTN_OK);
            return 1;
        }
        if (!checker.check_write(file, quiet_mode()))
            return 1;
        // A null trailer becomes an empty span, and the file then ends after the image.
        gensave::write_archive_file(file, {slot->data.data(), image_bytes},
                                    trailer ? std::span<const uint8_t>(*trailer)
                                            : std::span<const uint8_t>());
    } catch (const gensave::file_error& error) {
        show_file_error(error, kMsgWriteCaption);
        return 1;
    }
    // Set only after the write has returned, so ok at 1 means the finished file is in place.
    set_out_name(out_name, given, out_name_max);
    if (ok)
        *ok = 1;
    return 1;
}

// A null pointer gives eight zero bytes; otherwise the caller must supply at least eight readable
// bytes.
gensave::value_bytes value_of(const uint8_t* bytes) {
    gensave::value_bytes value{};
    if (bytes)
        std::memcpy(value.data(), bytes, value.size());
    return value;
}

} // namespace
} // namespace surel

using namespace surel;

extern "C" {

SUREL_API int32_t s5_load_arc(const uint8_t* name, uint8_t* out_name, int32_t out_name_max,
                              uint8_t* ok, uint8_t device_type, uint8_t* slot) {
    // The handler runs only when an exception escapes the body. It puts ok at 0, because
    // load_archive may not have reached the line that assigns it.
    return surel::guarded("s5_load_arc", int32_t(S5_START_NO_SLOT), [&]() -> int32_t {
        return load_archive(name, out_name, out_name_max, ok, device_type, slot, nullptr);
    }, [&] {
        if (ok)
            *ok = 0;
    });
}

SUREL_API int32_t s5_load_arc_adv(const uint8_t* name, uint8_t* description,
                                  int32_t description_max, uint8_t* first_value,
                                  uint8_t* second_value, uint8_t* out_name, int32_t out_name_max,
                                  uint8_t* ok, uint8_t device_type, uint8_t* slot) {
    return surel::guarded("s5_load_arc_adv", int32_t(S5_START_NO_SLOT), [&]() -> int32_t {
        // Lives on this stack frame, which is enough because load_archive finishes with the
        // pointer before it returns.
        const trailer_outputs trailer{description, description_max, first_value, second_value};
        return load_archive(name, out_name, out_name_max, ok, device_type, slot, &trailer);
    }, [&] {
        if (ok)
            *ok = 0;
    });
}

SUREL_API uint8_t s5_save_arc(uint8_t slot, const uint8_t* name, uint8_t* out_name,
                              int32_t out_name_max, uint8_t* ok) {
    // An exception returns 0, the same value as an index without an image slot.
    return surel::guarded("s5_save_arc", uint8_t(0), [&]() -> uint8_t {
        return save_archive(slot, name, out_name, out_name_max, ok, nullptr);
    }, [&] {
        if (ok)
            *ok = 0;
    });
}

SUREL_API uint8_t s5_save_arc_adv(uint8_t slot, const uint8_t* name, const uint8_t* description,
                                  const uint8_t* first_value, const uint8_t* second_value,
                                  uint8_t* out_name, int32_t out_name_max, uint8_t* ok) {
    return surel::guarded("s5_save_arc_adv", uint8_t(0), [&]() -> uint8_t {
        const std::string text = description ? get_length_prefixed(description) : std::string();
        // A view into text, which must therefore stay alive until build_trailer has copied the
        // bytes.
        const std::string_view stored = utf8_prefix(text, gensave::kDescriptionStored);
        // Built before the slot is looked up, so an allocation failure here leaves both the slot
        // state and the target file untouched.
        const std::vector<uint8_t> trailer = gensave::build_trailer(
            {reinterpret_cast<const uint8_t*>(stored.data()), stored.size()}, value_of(first_value),
            value_of(second_value));
        return save_archive(slot, name, out_name, out_name_max, ok, &trailer);
    }, [&] {
        if (ok)
            *ok = 0;
    });
}

} // extern "C"
