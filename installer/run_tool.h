// Runs a system tool (update-mime-database) with an argument list, never
// through a shell, and waits for it.
#pragma once

#include <string>
#include <vector>

namespace installer {

// Exit status of the tool; -1 when it could not be started or did not exit normally.
int run_tool(const std::vector<std::string>& argv);

} // namespace installer
