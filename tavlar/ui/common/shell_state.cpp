/*
 * Holds the run's shared state in function-local statics, made on first use.
 */
#include "ui/common/shell_state.h"

namespace tavlar {

shell_state& shell() {
    static shell_state state;
    return state;
}

app_windows_t& app_windows() {
    static app_windows_t windows;
    return windows;
}

QString with_slash(const QString& folder) {
    QString f = folder;
    // The root survives: "/" stays "/", while "/a//" becomes "/a/". An empty path gives "/".
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/');
}

} // namespace tavlar
