#pragma once

#include "engine/ajustes.h"
#include "engine/curva.h"

#include <cmath>

namespace ad
{
// Time behaviour of the GENERAL mode: moves a gain in dB toward the static curve's target with ATTACK, HOLD,
// RELEASE, KEEP and the TOLERANCE hysteresis. Audio thread only.
class Puerta
{
public:
    Puerta() noexcept;

    // Stores the rate, recomputes the coefficients from the stored settings, then closes.
    void prepara (double fsNueva) noexcept;

    // Copies the settings and recomputes the coefficients. A running gate keeps its gain, counters and flags;
    // one that has just been closed jumps to the closed gain of the new settings. cuadrados: the levels that
    // paso() will be given as a Medida are squared amplitudes (the RMS detector's measure).
    void set (const PuertaAjustes& nuevos, bool cuadrados = false) noexcept;

    // Closing reset: the gate starts closed, with no hold left.
    void cierra() noexcept;

    // A level in dB and, where known, the level as a linear measure, so that the gate can tell which side of
    // a threshold or of a flat stretch of the curve it lies on without the logarithm.
    struct Limite
    {
        double db = 0.0;                           // dB
        double medidaBaja = 0.0, medidaAlta = 0.0; // the measure of db, widened past any rounding of the dB
    };

    // A detector level known as a linear measure; Detector::aDb gives its dB when the gate needs them.
    template <class Detector>
    class Medida
    {
    public:
        Medida (Detector& d, double medida) noexcept
            : detector (d)
            , m (medida)
        {
        }
        double db() noexcept
        {
            if (!conocido)
            {
                dbs = detector.aDb (m);
                conocido = true;
            }
            return dbs;
        }
        bool sobre (const Limite& l) noexcept
        {
            if (!conocido && m > l.medidaAlta)
                return true;
            if (!conocido && m < l.medidaBaja)
                return false;
            return db() > l.db;
        }
        bool bajo (const Limite& l) noexcept
        {
            if (!conocido && m < l.medidaBaja)
                return true;
            if (!conocido && m > l.medidaAlta)
                return false;
            return db() < l.db;
        }

    private:
        Detector& detector;
        double m, dbs = 0.0;
        bool conocido = false;
    };

    // Detector level in dB in, gain in dB out.
    double paso (double nivelDb) noexcept;

    // The same step for a level given as a Medida: the same gain, with the logarithm taken only where the level
    // sits close to a threshold or on a sloped stretch of the curve.
    template <class Nivel>
    __attribute__ ((always_inline)) double pasoCon (Nivel& nivel) noexcept;

    double gananciaDb() const noexcept { return gananciaActualDb; }

    // Linear factor of a gain in dB; exactly 0 at or below -119.95 dB so the -120 dB floor is true silence.
    static double factor (double gananciaDb) noexcept;

    static constexpr double kAjusteDb = 1.0e-9; // dB: closer than this to the target is the target

    // factor() of a gain that mostly moves by small steps, as attack and release move it: a small step multiplies
    // the last factor by a short series for the exponential of the step; a large step, a step from or to the
    // floor, and every kCadena-th step take the full exponential, so that the rounding cannot build up.
    class Factor
    {
    public:
        double de (double gananciaDb) noexcept
        {
            if (gananciaDb == db)
                return valor;
            const double d = (gananciaDb - db) * kNeperPorDb;
            if (cadena < kCadena && valor > 0.0 && gananciaDb > kSilencioDb && std::fabs (d) < kPasoMaximo)
            {
                // exp (d) to within a unit of rounding: the next term, d^7 / 7!, is under 2e-18. Grouped by powers
                // of d squared, so that the terms are summed side by side rather than one after another.
                const double d2 = d * d;
                const double bajos = 1.0 + d, medios = 1.0 / 2 + d * (1.0 / 6), altos = 1.0 / 24 + d * (1.0 / 120);
                valor *= bajos + d2 * (medios + d2 * (altos + d2 * (1.0 / 720)));
                ++cadena;
            }
            else
            {
                valor = factor (gananciaDb);
                cadena = 0;
            }
            db = gananciaDb;
            return valor;
        }

    private:
        static constexpr double kPasoMaximo = 0.01; // nepers, about 0.087 dB
        static constexpr int kCadena = 64;          // small steps between full exponentials
        double db = 0.0, valor = 1.0;               // dB, and its factor
        int cadena = 0;
    };

private:
    static constexpr double kSilencioDb = -119.95; // dB: gains at or below this are exact silence

    // A threshold in force and the levels outside which its curve is flat, with the gain there.
    struct Tramo
    {
        Limite umbral, bajo, alto;
        double gananciaBaja = 0.0, gananciaAlta = 0.0; // dB
    };

    void recalcula() noexcept;
    void calculaTramos() noexcept;
    Limite limite (double db) const noexcept;
    double gananciaCerradaDb() const noexcept;

    double fs = 48000.0;           // Hz
    double gananciaActualDb = 0.0; // dB, state
    double coefAtaque = 0.0;
    double coefSoltar = 0.0;
    int cuentaHold = 0;          // samples of hold still to run, state
    int muestrasHold = 0;        // samples
    bool abierta = false;        // crossed the threshold upward and not yet under threshold - tolerance
    bool armada = false;         // in the open phase: the hold has been loaded since the gate last closed
    bool recienIniciada = false; // closed by the reset and no sample has run since
    PuertaAjustes ajustes;
    bool midoCuadrados = false;
    Tramo tramoUmbral, tramoBajo; // at the threshold, and at the threshold lowered by the tolerance
};

template <class Nivel>
inline double Puerta::pasoCon (Nivel& nivel) noexcept
{
    recienIniciada = false;

    // The hysteresis belongs to GATE only: DUCK and BOOST follow the threshold itself.
    const bool histeresis = ajustes.funcion == Funcion::Gate && ajustes.tolerancia > 0.0;

    bool caminoAbierto = false;
    if (nivel.sobre (tramoUmbral.umbral))
    {
        abierta = true;
        caminoAbierto = true;
    }
    else if (histeresis && abierta && !nivel.bajo (tramoBajo.umbral))
        caminoAbierto = true;
    else if (nivel.bajo (tramoBajo.umbral))
        abierta = false;
    const Tramo& t = caminoAbierto && histeresis ? tramoBajo : tramoUmbral;

    double objetivo;
    if (nivel.sobre (t.alto))
        objetivo = t.gananciaAlta;
    else if (nivel.bajo (t.bajo))
        objetivo = t.gananciaBaja;
    else
        objetivo = gananciaEstaticaDb (ajustes, nivel.db(), t.umbral.db);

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
} // namespace ad
