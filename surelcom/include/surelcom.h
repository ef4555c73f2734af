/*
 * surelcom.h - the whole C interface of the device-link library.
 *
 * Conventions (apply to every export below):
 *  - Slot index: 0..100; the result of every exchange or file load stays in the
 *    library in that slot until the caller releases it with s5_free_data.
 *  - Start exports return 0 started/done, 1 busy, 2 no free slot, 3 device type
 *    not served; on 1..3 no status changes.
 *  - Length-prefixed strings: a 256-byte buffer, byte 0 the length (0..255),
 *    bytes 1..n UTF-8 text; a cut never splits a character.
 *  - Records are packed; their byte layouts are part of the interface.
 *  - The caller owns every buffer it passes in; the library owns slot memory.
 *  - Thread safety: status exports may be called from any thread while a worker
 *    runs; everything else is called from one thread at a time (the caller's).
 *
 * Ordinals of the original export table are kept in the comment beside each
 * export for reference; binding is by name.
 */
#ifndef SURELCOM_H
#define SURELCOM_H

#include <stdint.h>

#if defined(SURELCOM_BUILDING)
#define SUREL_API __attribute__((visibility("default")))
#else
#define SUREL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------- messages */

/* Kinds and buttons of a library message (file operations, foreign
 * current-values reply, commutator path errors). */
enum s5_message_kind { S5_MSG_ERROR = 0, S5_MSG_WARNING = 1, S5_MSG_INFORMATION = 2, S5_MSG_QUESTION = 3 };
enum s5_message_buttons { S5_BTN_OK = 0, S5_BTN_YES_NO = 1, S5_BTN_OK_CANCEL = 2 };
enum s5_message_answer { S5_ANSWER_OK = 1, S5_ANSWER_CANCEL = 2, S5_ANSWER_YES = 6, S5_ANSWER_NO = 7 };

/* Shows a message and returns the button pressed (an s5_message_answer).
 * text and caption are UTF-8, NUL-terminated, valid only during the call. */
typedef int32_t (*s5_message_handler)(const char* text, const char* caption, int32_t kind,
                                      int32_t buttons, void* user);

/* Installs the host's message handler (NULL restores the default: the message
 * goes to standard error and the answer is Cancel/No, or OK for a plain message). */
SUREL_API void s5_set_message_handler(s5_message_handler handler, void* user);

/* ------------------------------------------------ serial port and sessions */

/* ------------------------------------------------------- archive download */

/* ------------------------------------------ frame exchange, current values */

/* ------------------------------------------------ image decoding (records) */

/* ------------------------------------------------------------ archive files */

/* ---------------------------------------------------------------- Modbus RTU */

/* ------------------------------------------ RS-485 lists and commutator */

/* ---------------------------------------------------------- archive carrier */

/* -------------------------------------------------------------------- modem */

#ifdef __cplusplus
}
#endif

#endif /* SURELCOM_H */
