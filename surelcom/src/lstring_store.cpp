#include "lstring_store.h"

#include "host_message.h"
#include "messages.h"
#include "settings_dir.h"
#include "surelcom.h"

#include <mutex>
#include <stdexcept>

namespace surel {
namespace {

constexpr int kReadErrorMessage = kMsgWrongSizeCaption; // "Error of read"
constexpr int kWriteErrorMessage = kMsgWriteCaption;

struct stores {
    std::mutex mutex;
    tlstring net485{std::string{}};
    tlstring commut{std::string{}};
};

stores& library_stores() {
    static stores s;
    return s;
}

// A file failure to report once the store is unlocked: the host's handler may
// keep a message box open, or call the library again.
struct file_failure {
    int message_code = 0;
    std::string detail;
};

} // namespace

bool with_list_store(list_store which, bool save, const std::function<void(tlstring&)>& work) {
    file_failure failure;
    {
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
            failure = {kReadErrorMessage, e.what()};
        }
        // A load still fills the caller's entries (as empty) when the file could
        // not be read; a save stops, because writing would drop the unread lines.
        if (!failure.message_code || !save)
            work(list);
        if (!failure.message_code && save) {
            try {
                list.save();
            } catch (const std::runtime_error& e) {
                failure = {kWriteErrorMessage, e.what()};
            }
        }
    }
    if (!failure.message_code)
        return true;
    show_host_message(message_text(failure.message_code) + "\r\n" + failure.detail, "Error", S5_MSG_ERROR,
                      S5_BTN_OK);
    return false;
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
