// Pictures of the acquisition windows (device list, carrier panel, auto-load window).
#pragma once

#include <QString>

// Saves the pictures into out; sandbox is the settings sandbox of the run. 0 on success.
int take_acquisition_shots(const QString& out, const QString& sandbox);
