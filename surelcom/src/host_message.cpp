#include "host_message.h"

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

} // namespace surel

extern "C" SUREL_API void s5_set_message_handler(s5_message_handler handler, void* user) {
    std::lock_guard lock(surel::g_mutex);
    surel::g_handler = handler;
    surel::g_user = user;
}
