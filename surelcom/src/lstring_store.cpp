#include "lstring_store.h"

#include "host_message.h"
#include "messages.h"
#include "settings_dir.h"
#include "surelcom.h"

#include <mutex>
#include <stdexcept>

namespace surel {
namespace {

constexpr int kReadErrorMessage = 105;
constexpr int kWriteErrorMessage = 111;

struct stores {
    std::mutex mutex;
    tlstring net485{std::string{}};
    tlstring commut{std::string{}};
};

stores& library_stores() {
    static stores s;
    return s;
}

void report(int message_code, const std::exception& e) {
    show_host_message(message_text(message_code) + "\r\n" + e.what(), "Error", S5_MSG_ERROR, S5_BTN_OK);
}

} // namespace

bool with_list_store(list_store which, bool save, const std::function<void(tlstring&)>& work) {
    stores& s = library_stores();
    std::lock_guard lock(s.mutex);
    tlstring& list = which == list_store::net485 ? s.net485 : s.commut;
    // The settings folder is looked up on every call, so a changed
    // SUREL_CONFIG_DIR takes effect without reloading the library.
    list.rebind(surelcom_ini_path());
    try {
        create_file_if_missing(list.file_name());
        list.reload();
    } catch (const std::runtime_error& e) {
        list.clear();
        report(kReadErrorMessage, e);
        // A load still fills the caller's entries (as empty); a save stops
        // here, because writing now would drop the lines that could not be read.
        if (!save)
            work(list);
        return false;
    }
    work(list);
    if (!save)
        return true;
    try {
        list.save();
    } catch (const std::runtime_error& e) {
        report(kWriteErrorMessage, e);
        return false;
    }
    return true;
}

} // namespace surel

#ifdef SURELCOM_SHARED_LIBRARY
namespace {
// The settings file exists from the moment a program loads the library.
__attribute__((constructor)) void create_settings_file_at_load() {
    try {
        surel::create_file_if_missing(surel::surelcom_ini_path());
    } catch (const std::runtime_error&) {
        // Reported by the first list operation that needs the file.
    }
}
} // namespace
#endif
