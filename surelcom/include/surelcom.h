/*
 * surelcom.h - the whole C interface of the device-link library.
 *
 * Conventions (apply to every export below):
 *  - Slot index: 0..100; the result of every exchange or file load stays in the
 *    library in that slot until the caller releases it with s5_free_data.
 *  - Start exports return 0 started/done, 1 busy, 2 no free slot, 3 device type
 *    not served; on 1..3 no status changes.
 *  - One exchange at a time: an exchange holds the line (the port) from its
 *    start until it ends (for a worker: until finished is 1 again). Busy means
 *    another exchange holds the line, from whichever thread it was started:
 *    every exchange start (downloads, frame and Modbus exchanges, carrier
 *    commands, s5_get_type, modem and commutator exports, s5_com_open and
 *    s5_com_close) is then refused with its busy answer, given beside it
 *    below, sends nothing, and leaves the running exchange untouched.
 *  - Length-prefixed strings: a 256-byte buffer, byte 0 the length (0..255),
 *    bytes 1..n UTF-8 text; a cut never splits a character.
 *  - Records are packed; their byte layouts are part of the interface.
 *  - The caller owns every buffer it passes in; the library owns slot memory.
 *  - Thread safety: status exports may be called from any thread while a worker
 *    runs; exchange starts may come from any thread (a second is refused as
 *    busy); slot release, decoding and file exports are called from one
 *    thread at a time.
 *
 *  - No export throws or aborts: a failure inside the library (even running
 *    out of memory) is reported through the message handler and the export
 *    returns its failure value (start code 2, 0, or *ok 0).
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

/* Link status codes returned by s5_svaz_state. */
enum s5_link_status {
    S5_LINK_IDLE = 0,             /* idle; also the final value after a break */
    S5_LINK_REQUESTING = 1,       /* port opened at 2400 bit/s, request byte being sent */
    S5_LINK_NO_ANSWER = 2,        /* no reply byte */
    S5_LINK_CONNECTION_ERROR = 3, /* wrong reply byte, failed write, bad frame */
    S5_LINK_NO_FLASH = 4,         /* the meter has no flash memory */
    S5_LINK_SETTING_SPEED = 5,    /* speed code or parameter byte being sent */
    S5_LINK_SPEED_ERROR = 6,      /* speed code or parameter byte not written */
    S5_LINK_DOWNLOADING = 7,      /* data flowing */
    S5_LINK_BREAKING = 8,         /* break requested, waiting before the line is released */
    S5_LINK_RECEIVE_ERROR = 9,    /* a data block or byte failed */
    S5_LINK_DONE = 10             /* exchange completed successfully */
};

/* Start codes of the exchange exports. */
enum s5_start_code { S5_START_OK = 0, S5_START_BUSY = 1, S5_START_NO_SLOT = 2, S5_START_NO_DEVICE = 3 };

/* The only device type served: the meter. */
#define S5_DEVICE_METER 5
/* Slot indexes run 0..100; the viewer uses 200 for "no slot held". */
#define S5_SLOT_COUNT 101

/* Image geometry. An image is made of 36-byte blocks: memory size code n
 * (1..4) gives n x 1024 blocks of archive memory, followed by 64 blocks of
 * service area when the meter has one. An archive file (".ss5") holds a
 * 36-byte header record, the image and optionally a trailer of 32 records. */
#define S5_BLOCK_SIZE 36
#define S5_MEMORY_UNIT_BLOCKS 1024
#define S5_SERVICE_AREA_BLOCKS 64
#define S5_MAX_MEMORY_CODE 4
#define S5_MAX_IMAGE_BLOCKS (S5_MAX_MEMORY_CODE * S5_MEMORY_UNIT_BLOCKS + S5_SERVICE_AREA_BLOCKS)
#define S5_FILE_TRAILER_RECORDS 32
/* The first bytes of the header record of every archive file. */
#define S5_ARCHIVE_SIGNATURE_SIZE 7
#define S5_ARCHIVE_SIGNATURE {44, 155, 0, 19, 16, 90, 13}
#define S5_MAX_ARCHIVE_FILE_BYTES ((1 + S5_MAX_IMAGE_BLOCKS + S5_FILE_TRAILER_RECORDS) * S5_BLOCK_SIZE)

/* Selects the port (0..5 = "COM1".."COM6", others "COM1") and the speed by its
 * key 115200/bit-s (192, 96, 48, 24, 12, 6, 3, 2, 1); an unknown key keeps the
 * previous speed. A port name maps to a device through "COMn=/dev/..." in
 * surelcom.ini, else /dev/ttyS(n-1). (ordinal 1) */
SUREL_API void s5_set_port(uint8_t port, int32_t speed_key);
/* Sets the time-out factor in seconds (default 2.0) used from the next open:
 * gap between bytes and write time-outs T = factor*1000 ms. (54) */
SUREL_API void s5_timeout(float factor);
/* Opens the selected port at the selected speed with link settings, for a run
 * of Modbus exchanges that do not own the port. Does nothing while an
 * exchange holds the line. (58) */
SUREL_API void s5_com_open(void);
/* Closes the port; does nothing while an exchange holds the line. (59) */
SUREL_API void s5_com_close(void);

/* Outcome of the last open of the port (by s5_com_open, an exchange or the
 * modem exports). Only a terminal is opened: a regular file, a pipe or any
 * other device mapped as a port is refused before a byte is written, and the
 * exchange then fails as on a missing port (usually link status 3). */
enum s5_port_state {
    S5_PORT_OPENED = 0,     /* the port opened */
    S5_PORT_NOT_FOUND = 1,  /* no such device */
    S5_PORT_NOT_SERIAL = 2, /* not a serial device (a file, a pipe, /dev/null ...) */
    S5_PORT_BUSY = 3,       /* held by another program (or another download) */
    S5_PORT_NO_ACCESS = 4,  /* permission denied */
    S5_PORT_FAILED = 5      /* any other failure of the open */
};
/* Returns the s5_port_state of the last open and, when device is not NULL,
 * copies the device path it used (length-prefixed, cut to device_max bytes). */
SUREL_API uint8_t s5_port_state(uint8_t* device, int32_t device_max);

/* Selects the language of the library's texts: 0 Russian, 1 English. (2) */
SUREL_API void s5_change_language(uint8_t language);
/* 1 when no exchange is running. (50) */
SUREL_API uint8_t s5_comwork_finished(void);
/* 1 when the last finished exchange succeeded. Read after finished is 1. (51) */
SUREL_API uint8_t s5_comwork_ok(void);
/* Progress of the running archive download in percent. (52) */
SUREL_API uint8_t s5_processed(void);
/* Link status code (enum s5_link_status). (53) */
SUREL_API uint8_t s5_svaz_state(void);
/* Asks the running archive or current-values download to stop: the link
 * status shows 8 for 3 s, then 0, and the exchange ends with result 0. (55) */
SUREL_API void s5_break_obmen(void);
/* Identifies the device at the port: 0..5 for type replies 24, 113, 23, 39,
 * 55, 71 (5 = this meter), 255 otherwise; *ok is 0 when the line failed.
 * Busy (another exchange holds the line): 255 with *ok 0, nothing sent. (56) */
SUREL_API uint8_t s5_get_type(uint8_t* ok);
/* Stores a link status code (the caller shows its own phases). (57) */
SUREL_API void s5_force_svaz_state(uint8_t code);
/* Quiet mode of unattended saving: file operations show no boxes. (70) */
SUREL_API void s5_fastload_mode(uint8_t on);
/* Releases a result slot: stops and joins its worker if one still runs, then
 * frees its data. Slots above 100 and free slots are ignored. (200) */
SUREL_API void s5_free_data(uint8_t slot);
/* Line trace: appends every byte sent and received, with a millisecond time
 * stamp, and each open and close to the file path (UTF-8). NULL or "" returns
 * to the "trace=FILE" setting of surelcom.ini (off when absent). Takes effect
 * at the next open of the port. */
SUREL_API void s5_set_trace_file(const char* path);
/* 1 when every trace line since the last s5_set_trace_file reached the trace
 * file; 0 when the file could not be opened (only a regular file is written)
 * or a write failed (a full disk), so the trace is incomplete. */
SUREL_API uint8_t s5_trace_complete(void);

/* Maps the port (0..5 = "COM1".."COM6", others "COM1") to a device path for
 * this process; it wins over "COMn=" in surelcom.ini. NULL or "" removes the
 * mapping. Takes effect at the next open of the port. */
SUREL_API void s5_map_port_device(uint8_t port, const char* path);
/* The device path the port (0..5) opens, as a length-prefixed string: the
 * mapping above, else "COMn=" of surelcom.ini, else /dev/ttyS(n-1). */
SUREL_API void s5_port_device(uint8_t port, uint8_t* path);

/* ------------------------------------------------------- archive download */

/* Starts the archive download of the meter at the selected port and speed on a
 * worker thread (device type 5). On 0 the slot index is in *slot; poll
 * s5_comwork_finished, then s5_comwork_ok: 1 means the slot holds the whole
 * image. Returns an s5_start_code; 1 (busy) while another exchange holds the
 * line. (100) */
SUREL_API int32_t s5_download_arc(uint8_t device_type, uint8_t* slot);
/* Makes an image slot from bytes the caller assembled (e.g. Modbus frames):
 * copies image[0..last_index]; block_count 36-byte blocks, memory size code
 * 1..4, service-area flag 0/1. No busy check; status bytes other than
 * processed stay as they are. Returns 0, 2 or 3; 2 also, with no slot taken,
 * when block_count exceeds the largest image (S5_MAX_IMAGE_BLOCKS), last_index
 * reaches S5_MAX_FORCED_BYTES, or the memory for the image cannot be had. (110) */
#define S5_MAX_FORCED_BYTES (1 << 20)
SUREL_API int32_t s5_force_archive_arr(uint8_t device_type, uint8_t* slot, const uint8_t* image,
                                       int32_t last_index, int32_t block_count,
                                       uint8_t memory_size_code, uint8_t service_area);

/* Copies the bytes of an image slot (kind 0, device type 5, exchange ended)
 * into buffer, at most buffer_size of them (buffer may be NULL to ask for the
 * size only), and its block count, memory size code and service-area flag
 * (each pointer may be NULL). Returns the image size in bytes, 0 for any other
 * slot (nothing written). */
SUREL_API int32_t s5_image_bytes(uint8_t slot, uint8_t* buffer, int32_t buffer_size, int32_t* block_count,
                                 uint8_t* memory_size_code, uint8_t* service_area);

/* 1 when block_count is the size of a whole image (S5_MEMORY_UNIT_BLOCKS x
 * memory size code 1..4, plus S5_SERVICE_AREA_BLOCKS with a service area);
 * then the code and the service-area flag are stored where not NULL. Else 0. */
SUREL_API uint8_t s5_image_geometry(int32_t block_count, uint8_t* memory_size_code, uint8_t* service_area);

/* ------------------------------------------ frame exchange, current values */

/* Frame exchange on a direct line: carries a payload of 1..32 bytes (a Modbus
 * request) to the meter and brings back its framed answer. Runs on a worker;
 * poll s5_comwork_finished, then s5_comwork_ok, read the answer with
 * s5_get_netotvet and release the slot (kind 3) with s5_free_data. A payload
 * length of 0 or above 32 starts nothing: the slot is taken, result 0,
 * finished 1, link status 0, and the return is still 0. buffer_size is not
 * used. Returns a start code 0..3.  [ordinal 108] */
SUREL_API int32_t s5_exchange_netkadr(uint8_t device_type, uint8_t* slot, const uint8_t* payload,
                                      int32_t buffer_size, uint8_t payload_length);

/* Copies the answer of a frame-exchange slot into answer (which must hold 255
 * bytes or the longest answer expected) and its length into answer_length;
 * is_answer is 1 when the meter delivered an answer, 0 when it had none (the
 * bytes are copied all the same). Returns 0 (is_answer 0, nothing copied) for
 * a slot above 100, not of kind 3, without data or with a damaged reply;
 * otherwise 1. buffer_size is not used.  [ordinal 109] */
SUREL_API uint8_t s5_get_netotvet(uint8_t slot, uint8_t* answer, int32_t buffer_size,
                                  uint8_t* answer_length, uint8_t* is_answer);

/* Reads the meter's current values at 2400 bit/s on a worker (slot kind 1).
 * Decode the slot with s5statd3_getcurvals and s5statd3_getserial. Stops with
 * s5_break_obmen. Returns a start code 0..3.  [ordinal 105] */
SUREL_API int32_t s5_download_curvals(uint8_t device_type, uint8_t* slot);

#pragma pack(push, 1)
/* Decoded current-values message. */
typedef struct current_values {
    uint8_t status;    /* message byte 19 */
    uint32_t counter1; /* bytes 2..5, little-endian */
    uint32_t counter2; /* bytes 6..9 */
    uint32_t counter3; /* bytes 10..13 */
    uint8_t scale;     /* byte 14 */
    float tenths;      /* bytes 15..16 as unsigned 16-bit, divided by 10 */
    uint8_t medium;    /* byte 20 when below 4, else 0 */
} current_values;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(current_values) == 19, "current_values layout");
#endif

/* Decodes a current-values slot (kind 1) into values. Returns 0 for a slot
 * above 100 or of another kind; otherwise 1 with valid = 1 when the message
 * is intact. A message that is not a current-values message (byte 1 not 35)
 * gives valid 0 and is reported through the message handler.  [ordinal 854] */
SUREL_API uint8_t s5statd3_getcurvals(uint8_t slot, current_values* values, uint8_t* valid);

/* Reads the device serial number out of a current-values slot (kind 1):
 * serial -1 unless the 26-byte message carries an intact one. Returns 0 for a
 * wrong slot, else 1; valid 0 when the message is damaged.  [ordinal 855] */
SUREL_API uint8_t s5statd3_getserial(uint8_t slot, int32_t* serial, uint8_t* valid);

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

/* Request builders: each writes the complete request (register number low
 * byte first, register count 0, CRC low byte first) into request, which must
 * hold it; buffer_size is not used. They return the request length (callers
 * need not use it). network_address 0 addresses a meter on a direct line. */

/* Archive configuration read, 8 bytes (reply 37 bytes).  [ordinal 2000] */
SUREL_API int32_t s5_modbus_getarcconfig(uint8_t network_address, uint8_t* request, int32_t buffer_size);
/* Archive erase, 10 bytes, guarded register and erase code (reply 8).  [2002] */
SUREL_API int32_t s5_modbus_erasearc(uint8_t network_address, uint8_t* request, int32_t buffer_size);
/* Configuration write, 30 bytes: the 21 descriptor bytes (day, hour, minute
 * groups of 7, each summing to 255) as data (reply 8). spare is not used.  [2003] */
SUREL_API int32_t s5_modbus_writedescrs(uint8_t network_address, uint8_t* request, int32_t buffer_size,
                                        const uint8_t* descriptors, int32_t spare);
/* Erase progress read, 8 bytes (reply 7).  [2004] */
SUREL_API int32_t s5_modbus_geterasestate(uint8_t network_address, uint8_t* request, int32_t buffer_size);
/* Clock write, 17 bytes, stamped with the computer's local date and time at
 * the moment of the call (reply 8).  [2005] */
SUREL_API int32_t s5_modbus_writetime(uint8_t network_address, uint8_t* request, int32_t buffer_size);
/* Next archive frame read, 8 bytes (reply 42).  [2008] */
SUREL_API int32_t s5_modbus_getarckadr(uint8_t network_address, uint8_t* request, int32_t buffer_size);
/* Current values read, 8 bytes.  [2009] */
SUREL_API int32_t s5_modbus_getcurvals(uint8_t network_address, uint8_t* request, int32_t buffer_size);
/* Firmware version read, 8 bytes.  [2010] */
SUREL_API int32_t s5_modbus_getversion(uint8_t network_address, uint8_t* request, int32_t buffer_size);
/* Frame address write, 13 bytes: 24-bit address, then 255 when flag is
 * non-zero, else 0.  [2011] */
SUREL_API int32_t s5_modbus_setkadradr(uint8_t network_address, uint8_t* request, int32_t buffer_size,
                                       int32_t frame_address, uint8_t flag);
/* Read of the frame at the frame address, 8 bytes.  [2012] */
SUREL_API int32_t s5_modbus_readkadr(uint8_t network_address, uint8_t* request, int32_t buffer_size);
/* Write unlock, 8 bytes, guarded register.  [2013] */
SUREL_API int32_t s5_modbus_writeunlock(uint8_t network_address, uint8_t* request, int32_t buffer_size);

/* Sends request_length bytes of request as they are (no wake byte, no speed
 * switch) and collects the raw reply, synchronously in the caller's thread
 * (slot kind 3). On entry *reply_length is the number of bytes to wait for, on
 * return the number received. With own_port non-zero the exchange opens and
 * closes the port itself; otherwise the caller holds it open with
 * s5_com_open. The outcome is read with s5_comwork_ok (a silent line gives
 * result 0 with link status 0); buffer_size is not used. Returns a start code
 * 0..3.  [ordinal 2006] */
SUREL_API int32_t s5_modbus_exchange(uint8_t device_type, uint8_t* slot, const uint8_t* request,
                                     int32_t buffer_size, uint8_t request_length, uint8_t* reply_length,
                                     uint8_t own_port);

/* Copies the first length bytes of a Modbus reply slot into buffer, never
 * more than the slot holds, and returns 1; returns 0 with nothing copied for
 * a slot above 100, not of kind 3 or without a reply. buffer_size is not
 * used.  [ordinal 2007] */
SUREL_API uint8_t s5_modbus_get_netotvet(uint8_t slot, uint8_t* buffer, int32_t buffer_size, uint8_t length);

/* Checks a received reply of reply_length bytes: crc_ok 0 (other outputs not
 * written) when the CRC is wrong or the frame is shorter than 4 bytes;
 * otherwise crc_ok 1 and exception 1 with exception_code = byte 2 for an
 * exception reply, exception 0 for a normal one. buffer_size is not used.
 * [ordinal 2001] */
SUREL_API void s5_modbus_otvetcheck(uint16_t reply_length, const uint8_t* reply, int32_t buffer_size,
                                    uint8_t* crc_ok, uint8_t* exception, uint8_t* exception_code);

/* ------------------------------------------ RS-485 lists and commutator */

/* Two device lists are kept in "surelcom.ini" in the settings folder
 * ($SUREL_CONFIG_DIR, else ${XDG_CONFIG_HOME:-$HOME/.config}/surel), which is
 * created empty when missing. Each save rereads the file first and keeps every
 * line it does not own (the other list, port mapping, trace); the file is
 * replaced through a temporary file, never left half written. A file that
 * cannot be read or written is reported through the message handler and the
 * file stays as it was. Entry arrays are the caller's, last_index + 1 items. */

#pragma pack(push, 1)

/* A meter of the RS-485 list. */
typedef struct net485_entry {
    uint8_t name[256]; /* length-prefixed string */
    int32_t address;   /* network address, -1 = no meter (on load: derived from the name) */
} net485_entry;

/* A meter behind commutators, also a scan result. */
typedef struct commut_entry {
    uint8_t name[256]; /* length-prefixed string */
    uint8_t path[256]; /* switching path: channels 0..7 separated by "\" or "/", empty = at the port */
} commut_entry;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(net485_entry) == 260, "net485_entry layout");
static_assert(sizeof(commut_entry) == 512, "commut_entry layout");
#else
_Static_assert(sizeof(net485_entry) == 260, "net485_entry layout");
_Static_assert(sizeof(commut_entry) == 512, "commut_entry layout");
#endif

/* Ordinal 60. Stores the names of entries 0..last_index under the keys
 * "prib485s5_<i>_name", replacing earlier lines of those keys; an entry with a
 * negative address is left out (its number is not reused). */
SUREL_API void s5net485_savelist(const net485_entry* entries, int32_t last_index);

/* Ordinal 61. Fills entries 0..last_index from the file. A missing key gives an
 * empty name and address -1; otherwise the address comes from the name: two
 * leading digits d1 d2 give 10*d1 + d2, a digit followed by ":" gives that
 * digit, anything else -1. Names are cut to 255 bytes. */
SUREL_API void s5net485_loadlist(net485_entry* entries, int32_t last_index);

/* Ordinal 1000. Starts a scan of the commutator tree on port (0..5 = COM1..COM6)
 * at 2400 bit/s on a worker thread: clears the break flag and sets finished to
 * 0; finished is 1 again when the scan is over (the result flag is not
 * written). s5_break_obmen stops the descent. Selects the port as s5_set_port
 * (port, 48) does. Ignored while another exchange holds the line; the scan
 * holds it until it is over. */
SUREL_API void s5commut_scan(uint8_t port);

/* Ordinal 1001. Sets the read time-out of the scan in seconds (default 0.4);
 * values outside 0.1..0.9 are ignored. Switching uses half of it. */
SUREL_API void s5commut_scantimeout(float seconds);

/* Ordinal 1002. Stores entries 0..last_index under "prib_<i>_name" and
 * "prib_<i>_path", replacing earlier lines of those keys and stopping at the
 * first entry with an empty path; an empty name is stored as the path. */
SUREL_API void s5commut_savelist(const commut_entry* entries, int32_t last_index);

/* Ordinal 1003. Fills entries 0..last_index from the file; an entry whose name
 * or path is missing loads with both empty. */
SUREL_API void s5commut_loadlist(commut_entry* entries, int32_t last_index);

/* Ordinal 1004. Stores the switching path used by s5commut_commutate. */
SUREL_API void s5commut_setcommutation(const uint8_t* path);

/* Ordinal 1005. Switches the stored path through, channel by channel, on the
 * port selected by s5_set_port; returns 1 on success (the empty path switches
 * nothing and succeeds). A malformed path is reported through the message
 * handler (caption "Error") and gives 0 with nothing switched; a commutator
 * that does not answer gives 0 without a message. Returns 0 while another
 * exchange holds the line. Blocks for about 0.5 s per channel. */
SUREL_API uint8_t s5commut_commutate(void);

/* Number of meters the last (or running) scan found, 0..201; tells a meter at
 * the port (empty path) from an empty place in s5commut_scanres. */
SUREL_API int32_t s5commut_scancount(void);

/* Ordinal 1006. Empties entries 0..last_index, then copies the paths found by
 * the last scan (at most 201) into them, each as both name and path. */
SUREL_API void s5commut_scanres(commut_entry* results, int32_t last_index);

/* ---------------------------------------------------------- archive carrier */

/* Carrier commands run synchronously on the port chosen with s5_set_port and
 * end like an exchange (port closed, link status 10 and result 1 on success,
 * the failure code and result 0 otherwise, then finished 1). Busy (another
 * exchange holds the line): ok 0, nothing sent, status untouched. */

#pragma pack(push, 1)
/* One stored archive of the carrier's directory. */
typedef struct carrier_entry {
    uint8_t index;          /* entry index, equal to the one requested */
    uint8_t type_code;      /* archive type; 71 is this meter's image */
    uint8_t type_name[256]; /* length-prefixed name of the type in the current language */
    uint32_t first_value;   /* first stored value, 24-bit */
    uint32_t device_number; /* number of the meter the archive came from, 24-bit */
    double time_of_day;     /* fraction of a day; -1.0 when the stored time is out of range */
    uint16_t month;
    uint16_t day;
} carrier_entry;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(carrier_entry) == 278, "carrier_entry layout");
#endif

/* Reads the carrier header: number of stored archives and free memory in
 * bytes (both 0 on failure); ok 1 on success.  [ordinal 1100] */
SUREL_API void s5_syom_gethead(uint8_t* archive_count, int32_t* free_bytes, uint8_t* ok);

/* Selects stored archive index and reads its directory entry; afterwards the
 * carrier answers s5_download_arc with that archive. On failure ok is 0 and
 * entry keeps its previous contents.  [ordinal 1101] */
SUREL_API void s5_syom_getdirentry(uint8_t index, carrier_entry* entry, uint8_t* ok);

/* Erases all archives on the carrier (guarded confirmation sequence); ok 1
 * on success.  [ordinal 1102] */
SUREL_API void s5_syom_format(uint8_t* ok);

/* As s5_syom_gethead, and also returns header byte 0 unchanged (bits 4..7:
 * carrier version, bits 0..3: memory size code).  [ordinal 1103] */
SUREL_API void s5_syom_gethead2(uint8_t* archive_count, int32_t* free_bytes, uint8_t* header0, uint8_t* ok);

/* -------------------------------------------------------------------- modem */

/* Text commands to a modem on the port selected by s5_set_port, at its speed,
 * with modem settings (RTS on, a read ends 100 ms after the last byte or 3 s
 * after it began). Call order: s5_modem_openport, any number of
 * s5_modem_send_atcommand, s5_modem_closeport. These neither read nor change
 * the exchange status; while another exchange holds the line they do nothing
 * (s5_modem_send_atcommand: *ok 0). Each call holds the line only while it
 * runs: a download started between them reopens the port. */

/* Ordinal 2100. Sends command (length-prefixed, at most 80 bytes) followed by a
 * carriage return and stores in answer (length-prefixed) every byte that came
 * back, unaltered, at most 200. *ok 1 when sent, also when nothing came back.
 * A longer command is refused (*ok 0, nothing sent, answer untouched); a failed
 * write closes the port (*ok 0). answer must hold 201 bytes; a smaller
 * answer_size (1..200) cuts the answer to answer_size - 1 bytes. */
SUREL_API void s5_modem_send_atcommand(const uint8_t* command, uint8_t* answer, int32_t answer_size,
                                       uint8_t* ok);

/* Ordinal 2101. Opens the selected port with modem settings at the selected speed. */
SUREL_API void s5_modem_openport(void);

/* Ordinal 2102. Closes the port. */
SUREL_API void s5_modem_closeport(void);

#ifdef __cplusplus
}
#endif

#endif /* SURELCOM_H */
