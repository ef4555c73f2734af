/*
 * Opens the store afresh in read mode for each call and lets go of it on return, so calls share no
 * connection.
 */
#include "history_reads.h"

#include "history_db.h"

#include <stdexcept>

namespace tavlar::history {
namespace {

history_store open_existing(const std::string& location) { return history_store(location, db_access::read); }

} // namespace

std::vector<known_meter> list_known_meters(const std::string& location) {
    // The store has to stay open through the loop, since history_time_range queries it again for
    // each meter.
    history_store store = open_existing(location);
    std::vector<known_meter> out;
    for (auto& [serial, description] : store.meter_names())
        out.push_back({serial, std::move(description), history_time_range(store, serial)});
    return out;
}

history_view read_history_view(const std::string& location, const history_view_request& request) {
    history_store store = open_existing(location);
    return load_history_view(store, request);
}

} // namespace tavlar::history
