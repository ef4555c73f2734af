// Pictures of the device windows (device list, carrier panel, auto-load window).
#pragma once

#include <QString>

// Saves the pictures into out; sandbox is the settings sandbox of the run. 0 on success.
int take_device_shots(const QString& out, const QString& sandbox);
