/*
 * Moves archives between library slots and files, and stands in for the library's message window
 * on standard error. install_message_printer stores the overwrite answer in a file-level flag and
 * registers print_message, which reads the flag when a question comes, so it must run before the
 * saves and loads it is to serve.
 */
#include "archive_file.h"

#include "archive_target.h"

#include "surel_files/archive_file_check.h"
#include "surel_files/archive_name.h"
#include "surel_text/length_prefixed.h"
#include "surelcom.h"

#include <cstdio>
#include <string>

namespace s5tool {
namespace {

bool g_overwrite = false;

int32_t print_message(const char* text, const char* caption, int32_t /*kind*/, int32_t buttons,
                      void* /*user*/) {
    // One line per message: the library's line breaks become spaces.
    std::string line;
    // Dropping the carriage return keeps "a\r\nb" from becoming two spaces: it prints as "a b".
    for (const char* c = text; *c; ++c)
        if (*c != '\r')
            line += *c == '\n' ? ' ' : *c;
    std::fprintf(stderr, "s5tool: %s: %s\n", caption, line.c_str());
    // Every OK/Cancel message is taken as the overwrite question. A yes/no question gets No, and
    // other messages are simply acknowledged.
    if (buttons == S5_BTN_OK_CANCEL) {
        std::fprintf(stderr, "s5tool: %s\n", g_overwrite ? "overwriting (--overwrite)"
                                                         : "not overwritten (use --overwrite)");
        return g_overwrite ? S5_ANSWER_OK : S5_ANSWER_CANCEL;
    }
    return buttons == S5_BTN_YES_NO ? S5_ANSWER_NO : S5_ANSWER_OK;
}

// A length-prefixed name; paths longer than 255 bytes cannot be passed.
bool to_pstring(const std::string& text, uint8_t (&buffer)[256]) {
    if (!surel::text::fits_length_prefixed(text)) {
        std::fprintf(stderr, "s5tool: the path is longer than 255 bytes: %s\n", text.c_str());
        return false;
    }
    surel::text::put_length_prefixed(buffer, text);
    return true;
}

} // namespace

void install_message_printer(bool overwrite) {
    g_overwrite = overwrite;
    s5_set_message_handler(print_message, nullptr);
}

bool save_archive(uint8_t slot, const std::string& path) {
    uint8_t name[256], out_name[256];
    uint8_t ok = 0;
    if (!to_pstring(path, name))
        return false;
    // Both results count: the call must return 1 and also set ok.
    if (s5_save_arc(slot, name, out_name, 255, &ok) != 1 || !ok)
        return false;
    std::printf("archive file written to %s\n", surel::files::archive_file_name(path).c_str());
    return true;
}

bool is_archive_file(const std::string& path) { return surel::files::is_archive_file(path); }

bool load_archive(const std::string& path, uint8_t& slot) {
    uint8_t name[256], out_name[256];
    uint8_t ok = 0;
    if (!to_pstring(path, name))
        return false;
    const int32_t code = s5_load_arc(name, out_name, 255, &ok, S5_DEVICE_METER, &slot);
    if (code != S5_START_OK) {
        std::fprintf(stderr, "s5tool: the library refused to load (code %d)\n", code);
        return false;
    }
    // The load started, so a slot was assigned; it is released here because the caller gets false
    // and will not free it.
    if (!ok)
        s5_free_data(slot);
    return ok == 1;
}

} // namespace s5tool
