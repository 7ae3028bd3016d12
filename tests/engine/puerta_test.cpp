#include "engine/detector.h"
#include "engine/puerta.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

namespace
{
using ad::Detector;
using ad::Puerta;
using ad::PuertaAjustes;
namespace Funcion = ad::Funcion;

constexpr double kFs = 48000.0; // Hz
constexpr double kPi = 3.14159265358979323846;
constexpr double kUmbral = -40.0;     // dB
constexpr double kReduccion = -40.0;  // dB
constexpr double kPrecisionDb = 1e-9; // dB

using Senal = std::vector<double>;

int muestras (double segundos) { return static_cast<int> (std::lround (segundos * kFs)); }

double lineal (double db) { return std::pow (10.0, db / 20.0); }

// One-pole coefficient of a time constant in seconds.
double coef (double segundos) { return std::exp (-1.0 / (segundos * kFs)); }

// Detection magnitudes, as the engine hands them to the detector.
Senal tono (double hz, double db, double segundos)
{
    Senal s (static_cast<size_t> (muestras (segundos)));
    for (size_t n = 0; n < s.size(); ++n)
        s[n] = std::fabs (lineal (db) * std::sin (2.0 * kPi * hz * static_cast<double> (n) / kFs));
    return s;
}

Senal nivel (double db, double segundos) { return Senal (static_cast<size_t> (muestras (segundos)), lineal (db)); }

Senal silencio (double segundos) { return Senal (static_cast<size_t> (muestras (segundos)), 0.0); }

Senal une (std::initializer_list<Senal> partes)
{
    Senal s;
    for (const auto& p : partes)
        s.insert (s.end(), p.begin(), p.end());
    return s;
}

PuertaAjustes gate (double holdMs = 50.0, bool mantener = false, double tolerancia = 0.0)
{
    PuertaAjustes a;
    a.funcion = Funcion::Gate;
    a.umbral = kUmbral;
    a.reduccion = kReduccion;
    a.ratio = 100.0;
    a.ataque = 0.5;
    a.hold = holdMs;
    a.release = 120.0;
    a.mantener = mantener;
    a.tolerancia = tolerancia;
    return a;
}

Puerta puerta (const PuertaAjustes& a)
{
    Puerta p;
    p.set (a);
    p.prepara (kFs);
    return p;
}

struct Recorrido
{
    Senal nivelDb, gananciaDb;

    // First sample from `desde` on at which the level is over the threshold (`sobre`) or no longer over it.
    size_t primero (size_t desde, bool sobre) const
    {
        while (desde < nivelDb.size() && (nivelDb[desde] > kUmbral) != sobre)
            ++desde;
        return desde;
    }
    size_t primerBajo (size_t desde) const { return primero (desde, false); }
};

// Runs magnitudes through a PEAK detector and the gate, as the engine does in GENERAL mode.
Recorrido corre (const PuertaAjustes& a, const Senal& x)
{
    Detector d;
    d.set (ad::Peak, 20.0);
    d.prepara (kFs);
    Puerta p = puerta (a);
    Recorrido r;
    for (double v : x)
    {
        r.nivelDb.push_back (d.paso (v));
        r.gananciaDb.push_back (p.paso (r.nivelDb.back()));
    }
    return r;
}

// From `inicio` on the gain releases from fully open toward the closed gain with 120 ms.
void esperaReleaseDesdeAbierta (const Recorrido& r, size_t inicio)
{
    ASSERT_LT (inicio + static_cast<size_t> (muestras (0.12)), r.gananciaDb.size());
    EXPECT_EQ (r.gananciaDb[inicio - 1], 0.0);
    for (int j : { 0, 1, 10, muestras (0.12) })
        EXPECT_NEAR (r.gananciaDb[inicio + static_cast<size_t> (j)], kReduccion * (1.0 - std::pow (coef (0.12), j + 1)),
                     kPrecisionDb)
            << "sample " << j << " of the release";
}

TEST (Puerta, WithoutKeepTheHoldRunsFromTheOpening)
{
    // A 5 ms burst opens the gate at once; its 50 ms hold outlasts the burst and the detector's decay.
    const Recorrido r = corre (gate (50.0), une ({ tono (1000.0, kUmbral + 10.0, 0.005), silencio (0.3) }));
    const size_t apertura = r.primero (0, true);
    const size_t inicio = apertura + static_cast<size_t> (muestras (0.050));
    ASSERT_LT (r.primerBajo (apertura), inicio);
    esperaReleaseDesdeAbierta (r, inicio);
}

TEST (Puerta, WithoutKeepTheGainFallsAsSoonAsTheLevelDoesAfterALongTone)
{
    const Recorrido r = corre (gate (50.0), une ({ tono (1000.0, kUmbral + 10.0, 0.2), silencio (0.3) }));
    const size_t bajo = r.primerBajo (static_cast<size_t> (muestras (0.2)));
    EXPECT_EQ (r.gananciaDb[bajo - 1], 0.0);
    EXPECT_LT (r.gananciaDb[bajo], 0.0);
}

TEST (Puerta, KeepHoldsAfterTheSignalFalls)
{
    const Recorrido r = corre (gate (50.0, true), une ({ tono (1000.0, kUmbral + 10.0, 0.2), silencio (0.3) }));
    const size_t bajo = r.primerBajo (static_cast<size_t> (muestras (0.2)));
    // The last open sample loads the hold; the release starts exactly muestrasHold samples later.
    const size_t inicio = bajo - 1 + static_cast<size_t> (muestras (0.050));
    for (size_t n = bajo; n < inicio; ++n)
        ASSERT_EQ (r.gananciaDb[n], 0.0) << "sample " << n - bajo << " under the threshold";
    esperaReleaseDesdeAbierta (r, inicio);
}

TEST (Puerta, ToleranceKeepsAnOpenGateOpenButDoesNotOpenAClosedOne)
{
    const Senal desdeArriba = une ({ nivel (kUmbral + 10.0, 0.1), nivel (kUmbral - 3.0, 0.3) });
    const struct
    {
        const char* caso;
        double tolerancia; // dB
        Senal x;
        double minimo, maximo; // dB, the gain over the last 100 ms
    } casos[] = {
        { "open, then 3 dB under", 6.0, desdeArriba, 0.0, 0.0 },
        { "open, then 3 dB under, no tolerance", 0.0, desdeArriba, kReduccion, -20.0 },
        { "open, then 10 dB under", 6.0, une ({ desdeArriba, nivel (kUmbral - 10.0, 0.3) }), kReduccion, -20.0 },
        { "from silence to 3 dB under", 6.0, une ({ silencio (0.1), nivel (kUmbral - 3.0, 0.3) }), kReduccion,
          kReduccion },
    };
    for (const auto& c : casos)
    {
        const Recorrido r = corre (gate (10.0, false, c.tolerancia), c.x);
        for (size_t n = r.gananciaDb.size() - static_cast<size_t> (muestras (0.1)); n < r.gananciaDb.size(); ++n)
        {
            ASSERT_GE (r.gananciaDb[n], c.minimo) << c.caso;
            ASSERT_LE (r.gananciaDb[n], c.maximo) << c.caso;
        }
    }
}

TEST (Puerta, DuckAndBoostAttackThenHoldThenReleaseIgnoringTolerance)
{
    const struct
    {
        int funcion;
        double accionDb; // the gain while the level is well over the threshold
    } casos[] = { { Funcion::Duck, -20.0 }, { Funcion::Boost, 12.0 } };
    for (const auto& c : casos)
    {
        PuertaAjustes a = gate (50.0, true, 6.0);
        a.funcion = c.funcion;
        a.reduccion = -20.0;
        a.subida = 12.0;
        a.ratioSubir = 100.0;
        a.ataque = 5.0;
        const size_t fin = static_cast<size_t> (muestras (0.2));
        // After the loud part the level sits inside what would be GATE's tolerance band.
        const Recorrido r = corre (a, une ({ nivel (kUmbral + 10.0, 0.2), nivel (kUmbral - 3.0, 0.6) }));

        for (int n : { 0, 1, muestras (0.005), muestras (0.010) })
            EXPECT_NEAR (r.gananciaDb[static_cast<size_t> (n)], c.accionDb * (1.0 - std::pow (coef (0.005), n + 1)),
                         kPrecisionDb)
                << c.funcion << " attack sample " << n;
        EXPECT_EQ (r.gananciaDb[fin - 1], c.accionDb) << c.funcion;

        const size_t bajo = r.primerBajo (fin);
        const size_t inicio = bajo - 1 + static_cast<size_t> (muestras (0.050));
        for (size_t n = fin; n < inicio; ++n)
            ASSERT_EQ (r.gananciaDb[n], c.accionDb) << c.funcion << " sample " << n;
        for (int j : { 0, 1, muestras (0.12), muestras (0.3) })
            EXPECT_NEAR (r.gananciaDb[inicio + static_cast<size_t> (j)], c.accionDb * std::pow (coef (0.12), j + 1),
                         kPrecisionDb)
                << c.funcion << " release sample " << j;
    }
}

TEST (Puerta, GainSnapsToTheTargetWithinANanoDecibel)
{
    Puerta p = puerta (gate());
    // Opening from the closed gain: g[n] = reduccion * a^(n + 1) until it is within 1e-9 dB of 0.
    const double a = coef (0.0005);
    const int esperado = static_cast<int> (std::ceil (std::log (-kReduccion / 1e-9) / -std::log (a))) - 1;
    int n = 0;
    double anterior = p.gananciaDb();
    while (n < muestras (0.1) && p.paso (kUmbral + 10.0) != 0.0)
    {
        anterior = p.gananciaDb();
        ++n;
    }
    EXPECT_NEAR (n, esperado, 1);
    EXPECT_LT (anterior, -1e-9 * a);
}

TEST (Puerta, FactorIsTheLinearGainAndExactSilenceAtTheFloor)
{
    const struct
    {
        double db;
        double esperado;
    } casos[] = {
        { 0.0, 1.0 },
        { -20.0, 0.1 },
        { -6.0, std::pow (10.0, -6.0 / 20.0) },
        { 12.0, std::pow (10.0, 12.0 / 20.0) },
        { -119.9, std::pow (10.0, -119.9 / 20.0) },
        { -119.95, 0.0 },
        { -120.0, 0.0 },
        { -300.0, 0.0 },
        { -std::numeric_limits<double>::infinity(), 0.0 },
        { std::numeric_limits<double>::quiet_NaN(), 0.0 },
    };
    for (const auto& c : casos)
        EXPECT_NEAR (Puerta::factor (c.db), c.esperado, c.esperado * 1e-12) << c.db << " dB";
}

TEST (Puerta, FactorStepsFollowTheDirectExponentialOverLongGlides)
{
    // Glides of small steps run the stepped exponential for many samples between direct ones; every value must stay
    // the linear gain of its dB.
    const struct
    {
        double desdeDb, pasoDb;
        int pasos;
        bool alterna; // every other step goes back
    } casos[] = {
        { 0.0, -0.001, 20000, false },   // slow release, well inside one step
        { -80.0, 0.0004, 20000, false }, // slow attack
        { 0.0, -0.0868, 1400, false },   // just under the largest stepped move, down to the floor
        { -100.0, 0.0868, 1300, false }, // and back up past 0 dB
        { -10.0, 0.05, 5000, true },
        { -40.0, 0.5, 100, false }, // steps too large to chain: each one a direct exponential
    };
    for (const auto& c : casos)
    {
        Puerta::Factor f;
        double db = c.desdeDb, peor = 0.0;
        for (int n = 0; n < c.pasos; ++n)
        {
            db += (c.alterna && n % 2 == 1) ? -c.pasoDb : c.pasoDb;
            const double esperado = db > -119.95 ? std::pow (10.0, db / 20.0) : 0.0;
            peor = std::max (peor, std::fabs (f.de (db) - esperado) / std::max (esperado, 1e-300));
            if (esperado == 0.0)
            {
                ASSERT_EQ (f.de (db), 0.0) << db << " dB";
            }
        }
        EXPECT_LT (peor, 2e-14) << "from " << c.desdeDb << " dB in steps of " << c.pasoDb << " dB";
    }
}

TEST (Puerta, TimesOfAHundredthOfAMillisecondOrLessActAsTenMicroseconds)
{
    const struct
    {
        double ms;       // attack and release as set
        double segundos; // time constant in use
    } casos[] = { { 0.5, 5e-4 }, { 0.02, 2e-5 }, { 0.011, 1.1e-5 }, { 0.01, 1e-5 }, { 0.0, 1e-5 }, { -4.0, 1e-5 } };
    for (const auto& c : casos)
    {
        PuertaAjustes a = gate (0.0);
        a.ataque = a.release = c.ms;
        Puerta p = puerta (a);
        EXPECT_NEAR (p.paso (kUmbral + 10.0), kReduccion * coef (c.segundos), kPrecisionDb) << c.ms << " ms attack";
        for (int n = 0; n < muestras (0.1); ++n)
            p.paso (kUmbral + 10.0);
        ASSERT_EQ (p.gananciaDb(), 0.0);
        EXPECT_NEAR (p.paso (Detector::kSueloDb), kReduccion * (1.0 - coef (c.segundos)), kPrecisionDb)
            << c.ms << " ms release";
    }
}

TEST (Puerta, SetKeepsARunningGateButMovesAJustClosedOneToItsNewClosedGain)
{
    PuertaAjustes otra = gate();
    otra.reduccion = -60.0;
    otra.umbral = -50.0;
    const struct
    {
        const char* caso;
        int pasos;
        double nivelDb;
        double esperado; // dB, right after set()
    } casos[] = {
        { "just closed", 0, Detector::kSueloDb, otra.reduccion },
        { "one sample after closing", 1, Detector::kSueloDb, kReduccion },
        { "open", muestras (0.1), kUmbral + 10.0, 0.0 },
    };
    for (const auto& c : casos)
    {
        Puerta p = puerta (gate());
        for (int n = 0; n < c.pasos; ++n)
            p.paso (c.nivelDb);
        p.set (otra);
        EXPECT_EQ (p.gananciaDb(), c.esperado) << c.caso;

        p.cierra();
        EXPECT_EQ (p.gananciaDb(), otra.reduccion) << c.caso << ", closed again";
        p.set (gate());
        EXPECT_EQ (p.gananciaDb(), kReduccion) << c.caso << ", set after closing";
    }
}
} // namespace

// The gate reading the detector's linear measure, with the logarithm left out where it can decide without it,
// against the same gate fed the detector's dB: the same gain on every sample, for every function and detector,
// with and without knee, tolerance and slope, and with levels that cross every threshold and edge.
TEST (Puerta, ALevelGivenAsALinearMeasureGivesTheSameGainAsItsDecibels)
{
    struct Caso
    {
        int funcion, detector;
        double rodilla, tolerancia, ratio, reduccion;
    };
    const Caso casos[] = {
        { Funcion::Gate, ad::Peak, 0.0, 0.0, 100.0, -40.0 },      { Funcion::Gate, ad::Rms, 6.0, 4.0, 2.0, -120.0 },
        { Funcion::Gate, ad::Transient, 3.0, 0.0, 1.0, -20.0 },   { Funcion::Gate, ad::Peak, 12.0, 6.0, 1.5, 0.0 },
        { Funcion::Duck, ad::Peak, 0.0, 3.0, 4.0, -30.0 },        { Funcion::Duck, ad::Rms, 8.0, 0.0, 1.0, -120.0 },
        { Funcion::Boost, ad::Peak, 0.0, 0.0, 3.0, -40.0 },       { Funcion::Boost, ad::Rms, 10.0, 2.0, 1.0, -40.0 },
        { Funcion::Boost, ad::Transient, 4.0, 0.0, 20.0, -40.0 },
    };
    // Steps and ramps through the whole range, so that the level sits on each edge for a while.
    Senal senal;
    for (double db = -130.0; db <= 6.0; db += 0.37)
        for (const Senal& s : { nivel (db, 0.004), tono (300.0, db, 0.004) })
            senal.insert (senal.end(), s.begin(), s.end());
    senal = une ({ senal, silencio (0.1), tono (100.0, -38.0, 0.3), silencio (0.05) });

    for (const Caso& c : casos)
    {
        PuertaAjustes a = gate (5.0, false, c.tolerancia);
        a.funcion = c.funcion;
        a.rodilla = c.rodilla;
        a.ratio = a.ratioSubir = c.ratio;
        a.reduccion = c.reduccion;
        Detector enDb, lineal;
        Puerta porDb, porMedida;
        for (Detector* d : { &enDb, &lineal })
        {
            d->prepara (kFs);
            d->set (c.detector, 5.0);
        }
        porDb.prepara (kFs);
        porDb.set (a);
        porMedida.prepara (kFs);
        porMedida.set (a, lineal.midoCuadrados());

        int distintas = 0, conLogaritmo = 0;
        for (double x : senal)
        {
            const double esperada = porDb.paso (enDb.paso (x));
            const double antes = lineal.nivelMedido;
            Puerta::Medida<Detector> medida (lineal, lineal.mide (x));
            distintas += porMedida.pasoCon (medida) != esperada;
            conLogaritmo += lineal.nivelMedido != antes;
        }
        EXPECT_EQ (distintas, 0) << "function " << c.funcion << ", detector " << c.detector;
        // The point of the measure: samples on the curve's flat stretches need no logarithm.
        EXPECT_LT (conLogaritmo, (int)senal.size() * 9 / 10) << "function " << c.funcion << ", detector " << c.detector;
    }
}
