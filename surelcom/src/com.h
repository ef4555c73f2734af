// Serial layer: the only door to the port. Protocol modules call these
// primitives and never touch termios or file descriptors themselves.
//
// One port is open at a time, library-wide. The primitives are called by the
// one thread that runs the current exchange; the selection (port, speed,
// time-out factor) may be set from the caller's thread between exchanges.
#pragma once

#include <cstdint>
#include <string>

namespace surel::com {

// Speed table: index 0..8.
inline constexpr int kSpeedCount = 9;
inline constexpr uint32_t kSpeedBits[kSpeedCount] = {600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
inline constexpr uint16_t kSpeedKeys[kSpeedCount] = {192, 96, 48, 24, 12, 6, 3, 2, 1};
inline constexpr uint8_t kDeviceSpeedCodes[kSpeedCount] = {12, 11, 10, 13, 14, 15, 16, 17, 18};

// Library-wide selection (set by s5_set_port / s5_timeout).
// Selected port, 0..5 for "COM1".."COM6" (other values open "COM1").
uint8_t port_index();
// Selected row of the speed table.
int32_t speed_index();
// Time-out factor in seconds for the next link open.
float timeout_factor();
// Stores the port; the speed only when the key is in the table.
void set_port(uint8_t port, int32_t speed_key);
// Stores the time-out factor unchanged (no range check).
void set_timeout_factor(float seconds);
// Bits per second of the current speed index.
uint32_t current_speed_bits();
// T in milliseconds for a link open: seconds * 1000 rounded to the nearest integer.
int32_t link_timeout_ms(float seconds);

// "COM1".."COM6" from the port index (6 and above give "COM1").
std::string port_name();
// Device path of a port name: "COMn=/dev/..." in surelcom.ini wins, else /dev/ttyS(n-1).
std::string device_path(const std::string& port_name);

// Maps a port name to a device path for this process; wins over surelcom.ini.
// An empty path removes the mapping. (Command-line tools use it.)
void map_port_device(const std::string& port_name, const std::string& path);

// Outcome of the last open of the port (s5_port_state). Only a terminal is
// opened: a file, a pipe or another device is refused before a byte is written.
enum class open_result : uint8_t { opened = 0, not_found = 1, not_serial = 2, busy = 3, no_access = 4, failed = 5 };
open_result last_open_result();
// Device path the last open used.
std::string last_open_device();

// Opens with link settings (RTS off, gap T ms, total 100 ms/byte + 1900 ms,
// T = seconds * 1000 rounded). Failure is not reported here: the next write fails.
void open_link_port(uint32_t bits_per_second, float seconds);
// Opens with modem settings at the current speed (RTS on, gap 100 ms, total 3000 ms).
void open_modem_port();
// Closes the port if open (and ends the line trace of this open).
void close_port();
// True while a port is open.
bool port_is_open();

// Writes one byte; true when it was written within the write time-out.
bool write_byte(uint8_t b);
// Writes n bytes; true only when all n were written.
bool write_block(const uint8_t* buffer, int n);
// Reads one byte; true when it arrived (b is set in every case).
bool read_byte(uint8_t& b);
// Reads n bytes; true only when exactly n arrived.
bool read_block(uint8_t* buffer, int n);
// Reads up to n bytes, stores the count received back into n; always true.
bool read_upto(uint8_t* buffer, uint8_t& n);

// Moves an open exchange from 2400 bit/s to the selected speed: link status 5,
// writes the device speed code, reopens. False (link status 6) when the write fails.
bool switch_link_speed(const uint8_t (&speed_codes)[kSpeedCount]);

// While set, every read and write fails at once, also one already waiting.
// The session module uses it to stop a worker whose slot is being released.
void interrupt_io(bool on);

// Trace file for the line trace; overrides "trace=FILE" of surelcom.ini.
// Empty restores the ini setting. Takes effect at the next open.
void set_trace_file(const std::string& path);
// False when a trace line was lost (file not opened, disk full) since the last set_trace_file.
bool trace_complete();

} // namespace surel::com
