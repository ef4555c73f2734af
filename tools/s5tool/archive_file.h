// Archive files from the command line: the library's messages go to standard
// error, and the overwrite question is answered by a command-line flag.
#pragma once

#include <cstdint>
#include <string>

namespace s5tool {

// Prints the library's messages to standard error; `overwrite` answers the
// question before replacing an existing archive file.
void install_message_printer(bool overwrite);

// Saves the image of a slot as an archive file; false (after the library's
// message) when it was not written.
bool save_archive(uint8_t slot, const std::string& path);

// True when an existing file starts with the archive file signature.
bool is_archive_file(const std::string& path);

// Loads an archive file into a new slot; false (after the library's message)
// when it could not be loaded. The slot is released on failure.
bool load_archive(const std::string& path, uint8_t& slot);

} // namespace s5tool
