#include "engine/curva.h"

#include <algorithm>

namespace ad
{
double gananciaEstaticaDb (const Curva& curva, double nivelDb, double umbralDb) noexcept
{
    // How far past the threshold the level sits, on the side the function acts on.
    const double exceso = curva.funcion == Funcion::Gate ? umbralDb - nivelDb : nivelDb - umbralDb;

    // The quadratic knee meets both straight parts with equal value and slope at its edges.
    const double rodilla = std::max (curva.rodilla, 0.0); // dB
    const double mitad = 0.5 * rodilla;
    double efectivo; // dB past the threshold after the knee
    if (exceso >= mitad)
        efectivo = exceso;
    else if (exceso <= -mitad)
        efectivo = 0.0;
    else
        efectivo = (exceso + mitad) * (exceso + mitad) / (2.0 * rodilla);

    if (curva.funcion == Funcion::Boost)
        return std::min (curva.subida, (curva.ratioSubir - 1.0) * efectivo);

    return std::max (curva.reduccion, -(curva.ratio - 1.0) * efectivo) + 0.0; // + 0 turns -0 into 0 for display
}
} // namespace ad
