// The lines that follow a failed meter operation's own message in the
// viewer's box: what the message means (a Modbus exception's code, the address
// that answered, an archive of another device type), where the meter was asked
// (port, device, speed, address or carrier entry) and what to check there.
//
//     Ошибка MODBUS № 4                                   <- the operation's message
//     Исключение Modbus 4: отказ прибора.                 <- failure_advice()
//     Порт COM1 (/dev/ttyUSB0), 9600 бит/с, сеть RS-485, адрес прибора 7.
//     Проверьте: исправность прибора (обратитесь в сервисную службу).
#pragma once

#include "acquisition_session.h"

#include <cstdint>
#include <string>

namespace tavlar::acquire {

// The meaning of a Modbus exception code ("server device failure").
std::string modbus_exception_meaning(std::uint8_t code, language lang);

// The lines after the message, joined by line breaks; empty when the failure
// needs no more (a start refused because the line is busy, a message that
// already says what to do).
std::string failure_advice(const session_error& error, language lang);

} // namespace tavlar::acquire
