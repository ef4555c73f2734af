// Nothing thrown inside the library crosses its C interface: a host in C, or
// a C++ host built with another compiler, cannot catch it, and an uncaught
// exception ends the host's process. Every export that can fail this way runs
// its body through guarded(): a failure is reported through the host's message
// handler and the export returns its failure value.
#pragma once

#include <exception>
#include <new>

namespace surel {

// Shows "export: what" through the host's message handler; never throws.
void report_export_failure(const char* export_name, const char* what) noexcept;

// Runs body; on an exception reports it, runs on_failure (which clears the
// caller's out parameters) and returns `failure`.
template <class R, class F, class G>
R guarded(const char* export_name, R failure, F&& body, G&& on_failure) noexcept {
    const char* what = "unexpected failure";
    try {
        return body();
    } catch (const std::bad_alloc&) {
        what = "out of memory";
    } catch (const std::exception& e) {
        report_export_failure(export_name, e.what());
        what = nullptr;
    } catch (...) {
    }
    if (what)
        report_export_failure(export_name, what);
    try {
        on_failure();
    } catch (...) {
        // Clearing out parameters does not throw; nothing more can be done here.
    }
    return failure;
}

template <class R, class F>
R guarded(const char* export_name, R failure, F&& body) noexcept {
    return guarded(export_name, failure, static_cast<F&&>(body), [] {});
}

// For exports without a return value.
template <class F, class G>
void guarded_void(const char* export_name, F&& body, G&& on_failure) noexcept {
    guarded(export_name, 0, [&] { body(); return 0; }, static_cast<G&&>(on_failure));
}

template <class F>
void guarded_void(const char* export_name, F&& body) noexcept {
    guarded_void(export_name, static_cast<F&&>(body), [] {});
}

} // namespace surel
