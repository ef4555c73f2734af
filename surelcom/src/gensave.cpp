/*
 * Decides whether a file may be read or overwritten by probing its first bytes. Both checks map
 * the same three states, missing, matching and different, to a yes or no, and a file_error from
 * the probe passes through to the caller.
 */
#include "gensave.h"

#include "host_message.h"
#include "messages.h"
#include "surelcom.h"

namespace surel {

tgensave::tgensave(std::span<const uint8_t> signature, std::string extension, int type_message_code)
    : signature_(signature.begin(), signature.end()), extension_(std::move(extension)),
      type_message_code_(type_message_code) {}

std::string tgensave::file_name(const std::string& name) const {
    return gensave::with_default_extension(name, extension_);
}

bool tgensave::check_read(const std::string& file, bool quiet) const {
    switch (gensave::probe_signature(file, signature_)) {
    case gensave::signature_state::missing:
        if (!quiet)
            show_host_message(message_text(kMsgFile) + file + message_text(kMsgNotFound),
                              message_text(kMsgReadCaption), S5_MSG_ERROR, S5_BTN_OK);
        return false;
    case gensave::signature_state::differs:
        if (!quiet)
            show_host_message(message_text(kMsgNotFileOf) + message_text(type_message_code_),
                              message_text(kMsgReadCaption), S5_MSG_ERROR, S5_BTN_OK);
        return false;
    case gensave::signature_state::matches: break;
    }
    return true;
}

bool tgensave::check_write(const std::string& file, bool quiet) const {
    // Returns before the probe, so in quiet mode a file of another type is accepted too and no
    // file_error can arise here.
    if (quiet)
        return true;
    switch (gensave::probe_signature(file, signature_)) {
    case gensave::signature_state::missing: return true;
    case gensave::signature_state::matches:
        return show_host_message(message_text(kMsgOverwrite), "WARNING !!!", S5_MSG_WARNING,
                                 S5_BTN_OK_CANCEL) == S5_ANSWER_OK;
    // No question is offered here, unlike for an archive: the user cannot agree to replace a file
    // of another type.
    case gensave::signature_state::differs:
        show_host_message(message_text(kMsgNotArchive), message_text(kMsgWriteCaption),
                          S5_MSG_ERROR, S5_BTN_OK);
        return false;
    }
    // Reached only by a state outside the three cases; the write is then refused.
    return false;
}

} // namespace surel
