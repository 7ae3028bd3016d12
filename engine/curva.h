#pragma once

#include "engine/ajustes.h"

namespace ad
{
// Target gain in dB for a detector level, given the threshold in force (the gate passes its hysteresis-shifted
// threshold, so `curva.umbral` and `curva.tolerancia` are not read). 0 leaves the signal untouched, negative
// lowers it, positive raises it. Pure: the engine and the curve view call the same code.
double gananciaEstaticaDb (const Curva& curva, double nivelDb, double umbralDb) noexcept;
} // namespace ad
