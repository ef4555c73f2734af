/*
 * Turns the library's record of its last port open into a bilingual line for the user, and tells
 * whether a port that did open has since lost its device. Both questions read the same library
 * state, so they must be asked before another open replaces it.
 */
#include "port_diagnosis.h"

#include "link_target.h"

#include "surel_text/length_prefixed.h"
#include "surelcom.h"

#include <cerrno>
#include <sys/stat.h>

namespace tavlar::acquire {
namespace {

struct two_texts {
    const char* russian;
    const char* english;
};

// Codes without a case of their own, including ones added later, get the general text.
two_texts state_text(std::uint8_t state) {
    switch (state) {
    case S5_PORT_NOT_FOUND: return {"нет такого устройства", "no such device"};
    case S5_PORT_NOT_SERIAL:
        return {"не последовательный порт (в него ничего не записано)",
                "not a serial device (nothing was written to it)"};
    case S5_PORT_BUSY:
        return {"порт занят (другой программой или загрузкой)",
                "the port is busy (held by another program or download)"};
    case S5_PORT_NO_ACCESS: return {"нет доступа", "permission denied"};
    default: return {"порт не удалось открыть", "the port could not be opened"};
    }
}

} // namespace

std::string port_diagnosis::text(language lang) const {
    const two_texts t = state_text(state);
    return port + " (" + device + "): " + (lang == language::russian ? t.russian : t.english);
}

// The index only supplies the name shown; state and device come from the last open, so the caller
// must pass the port that was opened last.
std::optional<port_diagnosis> last_port_failure(std::uint8_t port_index) {
    std::uint8_t device[256] = {};
    const std::uint8_t state = s5_port_state(device, 255);
    if (state == S5_PORT_OPENED)
        return std::nullopt;
    return port_diagnosis{state, port_name(port_index), surel::text::get_length_prefixed(device)};
}

std::optional<std::string> vanished_port_device() {
    std::uint8_t device[256] = {};
    if (s5_port_state(device, 255) != S5_PORT_OPENED || device[0] == 0)
        return std::nullopt;
    const std::string path = surel::text::get_length_prefixed(device);
    struct stat st {};
    // Only ENOENT proves that the device is gone; another stat error, such as a denied folder,
    // leaves that open and reports nothing.
    if (::stat(path.c_str(), &st) == 0 || errno != ENOENT)
        return std::nullopt;
    return path;
}

} // namespace tavlar::acquire
