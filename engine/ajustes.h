#pragma once

// The engine's settings record and the enumerations it stores as ints.
// The order of every enumeration follows the matching parameter's choice list.

#include <cmath>

namespace ad
{
constexpr double kNeperPorDb = 0.11512925464970229; // ln 10 / 20: dB to natural exponent
constexpr double kDbPorNeper = 8.685889638065036;   // 20 / ln 10: natural logarithm to dB

// 20 log10(x) for x > 0, through the natural logarithm: the C library's log is much cheaper than its log10, and
// the two agree to a few units in the last place.
inline double decibelios (double x) noexcept { return kDbPorNeper * std::log (x); }

// An envelope with attack, hold and release: it attacks only on a strictly greater sample, which also reloads the
// hold; it releases once the hold has run out.
inline void sigueEnvolvente (double x, double& env, int& cuenta, double coefAtaque, double coefSoltar,
                             int muestrasHold) noexcept
{
    if (x > env)
    {
        env = x + (env - x) * coefAtaque;
        cuenta = muestrasHold;
    }
    else if (cuenta > 0)
        --cuenta;
    else
        env = x + (env - x) * coefSoltar;
}

namespace Funcion
{
    enum : int
    {
        Gate = 0,
        Duck = 1,
        Boost = 2
    };
}

namespace Ruta
{
    enum : int
    {
        All = 0,
        L = 1,
        R = 2,
        Mid = 3,
        Side = 4
    };
}

enum TipoDetector : int
{
    Peak = 0,
    Transient = 1,
    Rms = 2
};

enum Modo : int
{
    Kick = 0,
    Snare = 1,
    Toms = 2,
    General = 3
};

inline bool esModoBateria (int modo) noexcept { return modo != General; }

// What the static curve reads.
struct Curva
{
    int funcion = Funcion::Gate;
    double umbral = -40.0;    // dB, as set by the user
    double tolerancia = 0.0;  // dB, gate hysteresis
    double reduccion = -40.0; // dB, <= 0: deepest gain of GATE and DUCK
    double ratio = 100.0;     // >= 1
    double rodilla = 0.0;     // dB, knee width
    double subida = 12.0;     // dB, highest gain of BOOST
    double ratioSubir = 3.0;  // >= 1
};

// What the gate reads: the curve, then its times.
struct PuertaAjustes : Curva
{
    double ataque = 0.5;    // ms
    double hold = 10.0;     // ms
    double release = 120.0; // ms
    bool mantener = false;  // KEEP
};

// Everything the engine needs from the parameters; a reference serves as either of the records above.
struct MotorAjustes : PuertaAjustes
{
    int detector = Peak;
    double rmsMs = 20.0; // ms
    int lookaheadMs = 5; // 0, 5, 10 or 100
    bool externo = false;
    int detectar = Ruta::All;
    int procesar = Ruta::All;

    bool eqOn = false, eqGraves = false, eqAgudos = false;
    double eqGravesHz = 80.0, eqAgudosHz = 12000.0;
    bool eqC1 = false, eqC2 = false;
    double eqC1Hz = 500.0, eqC1Db = 0.0, eqC1Q = 1.0;
    double eqC2Hz = 3000.0, eqC2Db = 0.0, eqC2Q = 1.0;

    bool escuchar = false;
    double mezcla = 1.0; // 0 ... 1
    bool faseHumedo = false;
    double salidaDb = 0.0;
    bool delta = false, bypass = false;

    int modo = General;
    double sangrado = 0.0; // 0 ... 1
    double largo = 320.0;  // ms
    bool suaves = false;
};
} // namespace ad
