#include "engine/puerta.h"

#include "engine/curva.h"

#include <cmath>

namespace ad
{
namespace
{
    constexpr double kFsPorDefecto = 48000.0;           // Hz, when given a rate that is not a rate
    constexpr double kSegundosPorMs = 0.001;            // s / ms
    constexpr double kTiempoMinimoMs = 0.01;            // ms: shorter attack or release times are clamped
    constexpr double kTiempoMinimo = 1.0e-5;            // s
    constexpr double kNivelSilencioDb = -120.0;         // dB: what the detector reads for silence
    constexpr double kSilencioDb = -119.95;             // dB: gains at or below this are applied as exact silence
    constexpr double kNeperPorDb = 0.11512925464970229; // ln(10) / 20
    constexpr double kAjusteDb = 1.0e-9;                // dB: closer than this to the target is the target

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

void Puerta::set (const PuertaAjustes& nuevos) noexcept
{
    ajustes = nuevos;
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
}

double Puerta::gananciaCerradaDb() const noexcept
{
    return gananciaEstaticaDb (ajustes, kNivelSilencioDb, ajustes.umbral);
}

double Puerta::paso (double nivelDb) noexcept
{
    recienIniciada = false;
    if (!std::isfinite (nivelDb))
        nivelDb = kNivelSilencioDb;

    const double umbral = ajustes.umbral;
    const double tolerancia = ajustes.tolerancia;
    // The hysteresis belongs to GATE only: DUCK and BOOST follow the threshold itself.
    const bool histeresis = ajustes.funcion == Funcion::Gate && tolerancia > 0.0;
    const double umbralBajo = umbral - (tolerancia > 0.0 ? tolerancia : 0.0);

    bool caminoAbierto = false;
    double umbralEfectivo = umbral;
    if (nivelDb > umbral)
    {
        abierta = true;
        caminoAbierto = true;
    }
    else if (histeresis && abierta && nivelDb >= umbralBajo)
        caminoAbierto = true;
    else if (nivelDb < umbralBajo)
        abierta = false;
    if (caminoAbierto && histeresis)
        umbralEfectivo = umbralBajo;

    const double objetivo = gananciaEstaticaDb (ajustes, nivelDb, umbralEfectivo);

    if (caminoAbierto)
    {
        // With KEEP the hold reloads on every open sample, so it runs from the moment the level falls.
        if (!armada || ajustes.mantener)
            cuentaHold = muestrasHold;
        else if (cuentaHold > 0)
            --cuentaHold;
        armada = true;
    }
    else
    {
        if (cuentaHold > 0)
            --cuentaHold;
        armada = false;
    }

    // Toward action: opening or boosting raises the gain, ducking lowers it.
    const bool haciaAccion =
        ajustes.funcion == Funcion::Duck ? objetivo < gananciaActualDb : objetivo > gananciaActualDb;
    if (haciaAccion)
        gananciaActualDb = coefAtaque * (gananciaActualDb - objetivo) + objetivo;
    else if (cuentaHold <= 0)
        gananciaActualDb = coefSoltar * (gananciaActualDb - objetivo) + objetivo;

    if (std::fabs (gananciaActualDb - objetivo) < kAjusteDb)
        gananciaActualDb = objetivo;

    return gananciaActualDb;
}

double Puerta::factor (double gananciaDb) noexcept
{
    return gananciaDb > kSilencioDb ? std::exp (gananciaDb * kNeperPorDb) : 0.0;
}
} // namespace ad
