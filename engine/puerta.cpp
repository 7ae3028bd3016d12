#include "engine/puerta.h"

#include "engine/curva.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ad
{
namespace
{
    constexpr double kFsPorDefecto = 48000.0;   // Hz, when given a rate that is not a rate
    constexpr double kSegundosPorMs = 0.001;    // s / ms
    constexpr double kTiempoMinimoMs = 0.01;    // ms: shorter attack or release times are clamped
    constexpr double kTiempoMinimo = 1.0e-5;    // s
    constexpr double kNivelSilencioDb = -120.0; // dB: what the detector reads for silence
    // dB and relative: how far a flat stretch's edge or a threshold is kept from the level before the linear
    // measure alone decides, far beyond what rounding moves a level's dB.
    constexpr double kMargenDb = 1.0e-6;
    constexpr double kMargenMedida = 1.0e-9;
    constexpr double kInfinito = std::numeric_limits<double>::infinity();

    double coeficiente (double ms, double fs) noexcept
    {
        const double segundos = ms > kTiempoMinimoMs ? ms * kSegundosPorMs : kTiempoMinimo;
        return std::exp (-1.0 / (segundos * fs));
    }
} // namespace

Puerta::Puerta() noexcept
{
    recalcula();
    cierra();
}

void Puerta::prepara (double fsNueva) noexcept
{
    fs = std::isfinite (fsNueva) && fsNueva > 0.0 ? fsNueva : kFsPorDefecto;
    recalcula();
    cierra();
}

void Puerta::set (const PuertaAjustes& nuevos, bool cuadrados) noexcept
{
    ajustes = nuevos;
    midoCuadrados = cuadrados;
    recalcula();
    if (recienIniciada)
        gananciaActualDb = gananciaCerradaDb();
}

void Puerta::cierra() noexcept
{
    gananciaActualDb = gananciaCerradaDb();
    cuentaHold = 0;
    abierta = armada = false;
    recienIniciada = true;
}

void Puerta::recalcula() noexcept
{
    coefAtaque = coeficiente (ajustes.ataque, fs);
    coefSoltar = coeficiente (ajustes.release, fs);
    muestrasHold = ajustes.hold > 0.0 ? static_cast<int> (std::lround (ajustes.hold * kSegundosPorMs * fs)) : 0;
    calculaTramos();
}

Puerta::Limite Puerta::limite (double db) const noexcept
{
    const double m = std::exp (db * kNeperPorDb * (midoCuadrados ? 2.0 : 1.0));
    return Limite{ db, m * (1.0 - kMargenMedida), m * (1.0 + kMargenMedida) };
}

void Puerta::calculaTramos() noexcept
{
    const double tolerancia = ajustes.tolerancia;
    const double umbralBajo = ajustes.umbral - (tolerancia > 0.0 ? tolerancia : 0.0);
    const double mitad = 0.5 * std::max (ajustes.rodilla, 0.0);
    const bool subir = ajustes.funcion == Funcion::Boost;
    const double pendiente = subir ? ajustes.ratioSubir - 1.0 : ajustes.ratio - 1.0;
    const double tope = subir ? ajustes.subida : -ajustes.reduccion; // dB past the threshold where the gain stops

    for (auto* t : { &tramoUmbral, &tramoBajo })
    {
        const double u = t == &tramoUmbral ? ajustes.umbral : umbralBajo;
        t->umbral = limite (u);
        // Past the knee on the side the function does not act on, the gain is the curve's rest; past the knee
        // and the stop on the other, its limit. A curve that is not a curve keeps the logarithm everywhere.
        double accion = std::max (mitad, pendiente > 0.0 ? tope / pendiente : 0.0);
        double reposo = mitad;
        if (!(pendiente >= 0.0) || !std::isfinite (accion) || !std::isfinite (u))
            accion = reposo = kInfinito;
        const bool accionAbajo = ajustes.funcion == Funcion::Gate;
        const double bajo = u - (accionAbajo ? accion : reposo) - kMargenDb;
        const double alto = u + (accionAbajo ? reposo : accion) + kMargenDb;
        t->bajo = limite (bajo);
        t->alto = limite (alto);
        t->gananciaBaja = gananciaEstaticaDb (ajustes, bajo - 1.0, u);
        t->gananciaAlta = gananciaEstaticaDb (ajustes, alto + 1.0, u);
    }
}

double Puerta::gananciaCerradaDb() const noexcept
{
    return gananciaEstaticaDb (ajustes, kNivelSilencioDb, ajustes.umbral);
}

double Puerta::paso (double nivelDb) noexcept
{
    // A level known only in dB: every comparison reads the dB.
    struct EnDb
    {
        double v;
        double db() const noexcept { return v; }
        bool sobre (const Limite& l) const noexcept { return v > l.db; }
        bool bajo (const Limite& l) const noexcept { return v < l.db; }
    } nivel{ std::isfinite (nivelDb) ? nivelDb : kNivelSilencioDb };
    return pasoCon (nivel);
}

double Puerta::factor (double gananciaDb) noexcept
{
    return gananciaDb > kSilencioDb ? std::exp (gananciaDb * kNeperPorDb) : 0.0;
}
} // namespace ad
