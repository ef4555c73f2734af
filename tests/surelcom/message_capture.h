// Records the messages the library shows through the host's message handler.
#pragma once

#include "surelcom.h"

#include <mutex>
#include <string>
#include <vector>

namespace surel::test {

struct shown_message {
    std::string text;
    std::string caption;
    int32_t kind;
};

// The library holds this object's address as the user pointer, so it must not be copied. The
// destructor clears the handler instead of putting an earlier one back, so two captures must not
// overlap.
class message_capture {
public:
    message_capture() { s5_set_message_handler(&message_capture::handler, this); }
    ~message_capture() { s5_set_message_handler(nullptr, nullptr); }
    message_capture(const message_capture&) = delete;
    message_capture& operator=(const message_capture&) = delete;

    // Returns a copy made under the lock, so a test can walk through it while the handler appends
    // from another thread.
    std::vector<shown_message> messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    static int32_t handler(const char* text, const char* caption, int32_t kind, int32_t, void* user) {
        auto* self = static_cast<message_capture*>(user);
        std::lock_guard lock(self->mutex_);
        // The texts are copied into strings here, so the caller's pointers need to last only for
        // the call.
        self->messages_.push_back({text, caption, kind});
        return S5_ANSWER_OK;
    }

    mutable std::mutex mutex_;
    std::vector<shown_message> messages_;
};

} // namespace surel::test
