// Pictures of the load and tuning pages at work against the simulator.
#pragma once

#include <QString>

namespace tavlar {
class Tmainform;
}

// Downloads over the simulated RS-485 network, reads the configuration and
// runs an erase; saves tavlar-<picture>-<suffix>.png into out. False on failure.
bool take_acquisition_shots(tavlar::Tmainform* main, const QString& out, const QString& suffix);
