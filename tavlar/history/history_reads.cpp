#include "history_reads.h"

#include "history_db.h"

#include <filesystem>
#include <stdexcept>

namespace tavlar::history {
namespace {

history_store open_existing(const std::string& location) {
    if (!is_postgresql_location(location) && !std::filesystem::is_regular_file(location))
        throw std::runtime_error("no history store at " + location);
    return history_store(location);
}

} // namespace

std::vector<known_meter> list_known_meters(const std::string& location) {
    history_store store = open_existing(location);
    std::vector<known_meter> out;
    for (const meter_summary& m : store.meters())
        out.push_back({m.serial, m.description, history_time_range(store, m.serial)});
    return out;
}

history_view read_history_view(const std::string& location, const history_view_request& request) {
    history_store store = open_existing(location);
    return load_history_view(store, request);
}

} // namespace tavlar::history
