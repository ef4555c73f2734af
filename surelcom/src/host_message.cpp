#include "host_message.h"
#include "export_guard.h"

#include "export_guard.h"

#include "surelcom.h"

#include <cstdio>
#include <mutex>

namespace surel {
namespace {
// Installed by the host at start-up; read by whichever thread reports.
std::mutex g_mutex;
s5_message_handler g_handler = nullptr;
void* g_user = nullptr;
} // namespace

int32_t show_host_message(const std::string& text, const std::string& caption, int32_t kind,
                          int32_t buttons) {
    s5_message_handler handler;
    void* user;
    {
        std::lock_guard lock(g_mutex);
        handler = g_handler;
        user = g_user;
    }
    if (handler)
        return handler(text.c_str(), caption.c_str(), kind, buttons, user);
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    switch (buttons) {
    case S5_BTN_YES_NO: return S5_ANSWER_NO;
    case S5_BTN_OK_CANCEL: return S5_ANSWER_CANCEL;
    default: return S5_ANSWER_OK;
    }
}

void report_export_failure(const char* export_name, const char* what) noexcept {
    try {
        show_host_message(std::string(export_name) + ": " + what, "Error", S5_MSG_ERROR, S5_BTN_OK);
    } catch (...) {
        // The report itself failed (no memory for the text): the failure value
        // returned by the export is all that can be given.
    }
}

} // namespace surel

extern "C" SUREL_API void s5_set_message_handler(s5_message_handler handler, void* user) {
    surel::guarded_void("s5_set_message_handler", [&] {
        std::lock_guard lock(surel::g_mutex);
        surel::g_handler = handler;
        surel::g_user = user;
    });
}
