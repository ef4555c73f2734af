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

#pragma pack(push, 1)

/* Device parameters from block 0 of an archive image (s5statd3_getparams). */
typedef struct device_params {
    int32_t total_volume;   /* counter in units of 10^-volume_scale m3 (read as signed) */
    int32_t operating_time; /* seconds (read as signed) */
    uint8_t volume_scale;   /* exponent s of the volume counter */
    uint8_t param_byte;     /* passed on without interpretation */
    float tenths_value;     /* 16-bit stored value divided by 10 */
    uint8_t medium;         /* 0 water, 1 water/steam, 2 self stream, 3 oil */
    double time_of_day;     /* fraction of a day; -1.0 when the stored time is invalid */
    uint16_t month;
    uint16_t day;
    uint16_t year;
} device_params;

/* One archive as block 4 of the image describes it. */
typedef struct archive_descriptor {
    uint16_t count;         /* number of periods (header table entries) */
    uint32_t start_address; /* memory address of the header table (24-bit value) */
    uint8_t units;          /* units flag: bit 2 set = tons, else cubic metres */
} archive_descriptor;

/* The three descriptors in stored order (s5statd3_getarcdescr, s5statd3_fillarc). */
typedef struct archive_descriptors {
    archive_descriptor day;    /* a period is a month of 31 days */
    archive_descriptor hour;   /* a period is a day of 24 hours */
    archive_descriptor minute; /* a period is an hour of 60 minutes */
} archive_descriptors;

/* Flags of an interval record (arc_cell.flags). */
enum s5_cell_flags {
    S5_CELL_PART_POWERED = 0x01, /* device on for only part of the interval */
    S5_CELL_PART_SENSORS = 0x02, /* sensors connected for only part of the interval */
    S5_CELL_NO_DATA = 0x80       /* device off throughout the interval */
};

/* One interval record as stored, plus whether it passed its check. */
typedef struct arc_cell {
    int32_t counter; /* cumulative volume, or mass when the archive counts in tons */
    uint16_t value;  /* passed on without interpretation */
    uint8_t flags;   /* s5_cell_flags */
    uint8_t present; /* 1 when the record passed its check; else the other fields are stale */
} arc_cell;

/* A period of the day archive (one month). */
typedef struct month_block {
    uint16_t year;
    uint16_t month;
    arc_cell cells[31]; /* day 1..31 */
    uint8_t valid;      /* 1 when the header passed its check; else nothing else was written */
} month_block;

/* A period of the hour archive (one day). */
typedef struct day_block {
    uint16_t year;
    uint16_t month;
    uint16_t day;
    arc_cell cells[24]; /* hour 0..23 */
    uint8_t valid;
} day_block;

/* A period of the minute archive (one hour). */
typedef struct hour_block {
    uint16_t year;
    uint16_t month;
    uint16_t day;
    uint16_t hour;
    arc_cell cells[60]; /* minute 0..59 */
    uint8_t valid;
} hour_block;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(device_params) == 29, "device_params layout");
static_assert(sizeof(archive_descriptor) == 7, "archive_descriptor layout");
static_assert(sizeof(archive_descriptors) == 21, "archive_descriptors layout");
static_assert(sizeof(arc_cell) == 8, "arc_cell layout");
static_assert(sizeof(month_block) == 253, "month_block layout");
static_assert(sizeof(day_block) == 199, "day_block layout");
static_assert(sizeof(hour_block) == 489, "hour_block layout");
#else
_Static_assert(sizeof(device_params) == 29, "device_params layout");
_Static_assert(sizeof(archive_descriptor) == 7, "archive_descriptor layout");
_Static_assert(sizeof(archive_descriptors) == 21, "archive_descriptors layout");
_Static_assert(sizeof(arc_cell) == 8, "arc_cell layout");
_Static_assert(sizeof(month_block) == 253, "month_block layout");
_Static_assert(sizeof(day_block) == 199, "day_block layout");
_Static_assert(sizeof(hour_block) == 489, "hour_block layout");
#endif

/* Decoding exports. Each takes an image slot (kind 0, device type 5) and
 * returns 1, or 0 without touching any output when the slot index is above
 * 100 or the slot is not such an image. Corrupt data is reported only through
 * the valid/present bytes (1 = intact). A group that fails its check stops the
 * decoding: fields decoded before it stay written, later fields stay untouched.
 * Every read stays inside the image; what lies outside it is "not valid". */

/* Ordinal 850. Device parameters of block 0; *valid 0 when block 0 or one of
 * its groups fails its check. */
SUREL_API uint8_t s5statd3_getparams(uint8_t slot, device_params* params, uint8_t* valid);

/* Ordinal 856. Archive serial number (24-bit) of block 0; -1 unless decoded. */
SUREL_API uint8_t s5statd3_getarc_serial(uint8_t slot, int32_t* serial, uint8_t* valid);

/* Ordinal 851. Memory size in units of 32 KB (1..4) and the three archive
 * descriptors; *valid 0 when block 4 or a descriptor group fails its check. */
SUREL_API uint8_t s5statd3_getarcdescr(uint8_t slot, uint8_t* memory_units,
                                       archive_descriptors* descriptors, uint8_t* valid);

/* Ordinal 859. Fills the period arrays of the day, hour and minute archives in
 * the meter's stored order (not sorted). The caller allocates each array with
 * as many items as the matching descriptor count (NULL when the count is 0). */
SUREL_API uint8_t s5statd3_fillarc(uint8_t slot, const archive_descriptors* descriptors,
                                   month_block* months, day_block* days, hour_block* hours);

/* Ordinal 858. Event record `index` (0..246) of the event ring into record[0..7]
 * (record_size is not used; the buffer must hold 8 bytes) and the ring position
 * at which reading starts (255 when the position bytes are corrupt or the image
 * has no service area). *valid 0 when the record fails its check or lies outside
 * the image. */
SUREL_API uint8_t s5statd3_getarcrec_nest(uint8_t slot, uint16_t index, uint8_t* position,
                                          uint8_t* record, int32_t record_size, uint8_t* valid);

/* ------------------------------------------------------------ archive files */

/* Archive files (".ss5"): a 36-byte header record with the file signature, the
 * image blocks, and an optional 32-record trailer holding a description of at
 * most 63 bytes and two 8-byte values. A name without any "." gets ".ss5"
 * appended; the out name handed back is the name as passed, cut to its maximum.
 * Missing, foreign or wrong-size files and overwrites are reported through the
 * message handler (suppressed in quiet mode, except the wrong-size message).
 * A file-system failure (unreadable file, full disk, file shorter than the
 * signature) ends the operation with *ok 0 and the system's error text through
 * the message handler, also in quiet mode. A save writes a temporary file in
 * the target's folder and renames it over the target, so a failed save never
 * leaves a partial file under the target name. */

/* Ordinal 102. Loads an archive file into a new image slot (start codes 0..3).
 * On 0, *ok tells whether the slot holds the image; the slot is allocated in
 * either case and the caller releases it. */
SUREL_API int32_t s5_load_arc(const uint8_t* name, uint8_t* out_name, int32_t out_name_max,
                              uint8_t* ok, uint8_t device_type, uint8_t* slot);

/* Ordinal 107. As s5_load_arc, and also returns the trailer's description (the
 * name of the device, "Surel-5" in the library's language, when the file has no
 * trailer) cut to description_max, and its two 8-byte values (zeros without a
 * trailer). */
SUREL_API int32_t s5_load_arc_adv(const uint8_t* name, uint8_t* description,
                                  int32_t description_max, uint8_t* first_value,
                                  uint8_t* second_value, uint8_t* out_name, int32_t out_name_max,
                                  uint8_t* ok, uint8_t device_type, uint8_t* slot);

/* Ordinal 103. Saves the image of a slot to an archive file. Returns 0 (nothing
 * done) when the slot index is above 100 or the slot holds no image, else 1 with
 * *ok telling whether the file was written. A slot without data writes nothing
 * and gives *ok 0. */
SUREL_API uint8_t s5_save_arc(uint8_t slot, const uint8_t* name, uint8_t* out_name,
                              int32_t out_name_max, uint8_t* ok);

/* Ordinal 106. As s5_save_arc, with a trailer holding the description (cut to
 * 63 bytes) and the two 8-byte values stored bit for bit. */
SUREL_API uint8_t s5_save_arc_adv(uint8_t slot, const uint8_t* name, const uint8_t* description,
                                  const uint8_t* first_value, const uint8_t* second_value,
                                  uint8_t* out_name, int32_t out_name_max, uint8_t* ok);

/* ---------------------------------------------------------------- Modbus RTU */

/* ------------------------------------------ RS-485 lists and commutator */

/* ---------------------------------------------------------- archive carrier */

/* -------------------------------------------------------------------- modem */

#ifdef __cplusplus
}
#endif

#endif /* SURELCOM_H */
