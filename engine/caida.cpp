#include "engine/caida.h"

#include "engine/bandas.h"

#include <algorithm>
#include <cmath>

namespace ad
{
namespace
{
    constexpr double kFsPorDefecto = 48000.0;      // Hz
    constexpr double kDecaeDb = 60.0;              // dB the common decay falls in one LENGTH
    constexpr double kLargoMinMs = 1.0;            // ms, shortest LENGTH taken
    constexpr double kReduccionSilencio = -119.95; // dB, a REDUCTION this deep means true silence
    constexpr double kGraciaCortaMs = 30.0;        // ms, grace at BLEED 100 % and for the weakest hits
    constexpr double kGraciaLargaMs = 230.0;       // ms, grace at BLEED 0
    constexpr double kSeguimientoSeg = 0.012;      // s, a hit's level is tracked this long
    constexpr double kPendienteSeg = 0.0005;       // s, a band gain needs at least this to move by one
    constexpr double kPicoSeg = 0.008;             // s, release of the band peak followers
    constexpr double kFuerteSangradoDb = 4.5;      // dB added to the strength margin at BLEED 0
    constexpr double kSinMargenDb = 1000.0;        // dB, a margin that makes every hit strong
    constexpr double kDebilDb = 6.0;               // dB under the strength mark where weak hits still reopen
    constexpr double kNunca = 1e12;                // samples, "long ago"
    constexpr int kPasosSinAncla = 1024;           // ratio steps between direct exponentials

    bool hayAvx2() noexcept
    {
        __builtin_cpu_init(); // a Caida may be built before the library's own initialiser has run
        return __builtin_cpu_supports ("avx2");
    }
} // namespace

Caida::Caida() noexcept { usaRegistrosAnchos (true); }

void Caida::usaRegistrosAnchos (bool si) noexcept { anchas = si && hayAvx2(); }

void Caida::prepara (double fsNueva)
{
    fs = (std::isfinite (fsNueva) && fsNueva > 0.0) ? fsNueva : kFsPorDefecto;
    for (int k = 0; k < 3; ++k)
        filtros[k].ajusta (Bandas::kCortes[k], fs);
    recalcula();
    reposo();
}

void Caida::configura (const MotorAjustes& ajustes, int modoNuevo) noexcept
{
    reduccion = ajustes.reduccion;
    sangrado = ajustes.sangrado;
    largo = ajustes.largo;
    suaves = ajustes.suaves;
    modo = modoNuevo;
    recalcula();
}

void Caida::recalcula() noexcept
{
    const double s = std::isfinite (sangrado) ? std::clamp (sangrado, 0.0, 1.0) : 0.0;
    const double largoMs = std::isfinite (largo) ? std::max (largo, kLargoMinMs) : kLargoMinMs;
    const ModoAjustes& fila = ajustesDe (modo);

    lineal = reduccion <= kReduccionSilencio ? 0.0 : std::pow (10.0, reduccion / 20.0);
    paso1 = kDecaeDb / (largoMs * 0.001 * fs);
    paso2 = 2.0 * paso1;
    graciaBase = kGraciaCortaMs * std::pow (kGraciaLargaMs / kGraciaCortaMs, 1.0 - s) * 0.001 * fs;
    graciaMin = kGraciaCortaMs * 0.001 * fs;
    profundidad = std::max (kExtraMinDb, -reduccion);
    caidaRef = fila.caidaRefDbS / fs;
    razonBanda = std::pow (10.0, -fila.caidaBanda / 20.0);
    ventanaBandaBase = fila.ventanaBandaMs * 0.001 * fs;
    seguimiento = kSeguimientoSeg * fs;
    margenFuerteEf = fila.margenFuerte > 0.0
                         ? (1.0 - s) * kFuerteSangradoDb + fila.margenFuerte + (suaves ? Golpe::kSuavesDb : 0.0)
                         : kSinMargenDb;
    margenCaida = fila.margenCaida;
    pendiente = 1.0 / (kPendienteSeg * fs);
    decaePico = std::exp (-1.0 / (kPicoSeg * fs));
    sangradoEf = s;
    razonComun = std::exp (-paso1 * kNeperPorDb);
    acumCalculado = 0.0; // the kept decay depends on the step
    caidaComun = 1.0;
    for (int k = 0; k < 4; ++k)
    {
        abanico[k] = fila.abanico[k];
        razonCierre[k] = std::exp (-abanico[k] * paso2 * sangradoEf * kNeperPorDb);
        extraCalculado[k] = 0.0; // the kept closings depend on the factors
        cierre[k] = 1.0;
    }

    ventanaBanda = ventanaBandaBase * factor;
    gracia = graciaMin + factor * (graciaBase - graciaMin);
}

void Caida::reposo() noexcept
{
    acumDb = kSueloDb;
    desdeGolpe = desdeFuerte = kNunca;
    refDb = golpeDb = kRefSueloDb;
    fuerte = false;
    primera = true;
    factor = 1.0;
    ventanaBanda = ventanaBandaBase;
    gracia = graciaBase;
    for (int k = 0; k < 4; ++k)
    {
        cuenta[k] = kNunca;
        pico[k] = picoGolpe[k] = 0.0;
        ganancia[k] = 1.0;
    }
    for (auto& f : filtros)
        f.limpia();
}

void Caida::decaeReposo (int n) noexcept
{
    if (n > 0)
        refDb = std::max (kRefSueloDb, refDb - n * caidaRef);
}

bool Caida::cerrada() const noexcept
{
    if (acumDb > kSueloDb)
        return false;
    for (int k = 1; k < 4; ++k)
        if (profundidad > (cuenta[k] - gracia) * paso2)
            return false;
    return true;
}

void Caida::paso (double muestra, bool golpe, double nivelDb, double umbralEf) noexcept
{
    filtra (&muestra, 1);
    decaeTrozo (1, &golpe, &nivelDb, umbralEf, nullptr);
}

Caida::Medida Caida::medida() noexcept
{
    return { { filtros[0], filtros[1], filtros[2] },   pico[1], pico[2], pico[3], decaePico,
             { nullptr, picos[1], picos[2], picos[3] } };
}

void Caida::guarda (const Medida& m) noexcept
{
    for (int k = 0; k < 3; ++k)
        filtros[k] = m.filtros[k];
    pico[1] = m.p1;
    pico[2] = m.p2;
    pico[3] = m.p3;
}

void Caida::filtra (const double* muestras, int n) noexcept
{
    Medida m = medida();
    for (int j = 0; j < n; ++j)
        m.paso (muestras[j], j);
    guarda (m);
}

inline void Caida::sigueObjetivo (int k, double objetivo) noexcept
{
    objetivos[k] = objetivo;
    const double d = objetivo - ganancia[k];
    if (primera || std::fabs (d) <= pendiente)
        ganancia[k] = objetivo;
    else
        ganancia[k] += d > 0.0 ? pendiente : -pendiente;
}

void Caida::decaeTrozo (int n, const bool* golpes, const double* nivelesDb, double umbralEf,
                        double* const* salida) noexcept
{
    if (n <= 0)
        return;
    for (int j = 0; j < n; ++j)
        decaeComun (j, golpes[j], nivelesDb[j], umbralEf);
    if (anchas)
        bandasAnchas (n, salida);
    else
        bandas (n, salida);
    primera = false;
}

void Caida::decaeComun (int j, bool golpe, double nivelDb, double umbralEf) noexcept
{
    trozoEvento[j] = kNinguno;
    if (golpe)
    {
        fuerte = false;
        acumDb = 0.0;
        desdeGolpe = 0.0;
        golpeDb = nivelDb;
    }
    else
    {
        if (nivelDb < umbralEf - margenCaida)
            acumDb = std::max (kSueloDb, acumDb - paso1);
        desdeGolpe += 1.0;
        desdeFuerte += 1.0;
    }

    if (desdeGolpe <= seguimiento)
    {
        golpeDb = std::max (golpeDb, nivelDb);
        if (!fuerte)
        {
            const double marca = refDb - margenFuerteEf;
            if (golpeDb >= marca)
            {
                fuerte = true;
                desdeFuerte = 0.0;
                trozoEvento[j] = kFuerte;
            }
            else if (golpeDb > marca - kDebilDb)
            {
                // A weak hit reopens the upper bands in proportion to how close it came to the mark.
                trozoEvento[j] = kDebil;
                trozoReabre[j] = gracia + (1.0 - (golpeDb - (marca - kDebilDb)) / kDebilDb) * profundidad / paso2;
            }
        }
        if (fuerte)
        {
            refDb = std::max (golpeDb, refDb);
            factor = std::clamp (1.0 - (refDb - golpeDb) / margenFuerteEf, 0.0, 1.0);
            ventanaBanda = ventanaBandaBase * factor;
            gracia = graciaMin + factor * (graciaBase - graciaMin);
        }
    }

    refDb = std::max (kRefSueloDb, refDb - caidaRef);

    // The exponentials only change while something closes; their last values are kept to spare the work. A
    // whole decay step is a constant ratio; the direct exponential anchors the product now and then, so that its
    // rounding cannot build up.
    if (acumDb != acumCalculado)
    {
        if (acumDb == acumCalculado - paso1 && pasosComun < kPasosSinAncla)
        {
            caidaComun *= razonComun;
            ++pasosComun;
        }
        else
        {
            caidaComun = std::exp (acumDb * kNeperPorDb);
            pasosComun = 0;
        }
        acumCalculado = acumDb;
    }
    // At the floor the decayed part is dropped, so that a REDUCTION of -120 dB ends in true silence.
    trozoG[j] = acumDb <= kSueloDb ? lineal : lineal + (1.0 - lineal) * caidaComun;
    trozoGracia[j] = gracia;
    trozoVentana[j] = ventanaBanda > desdeFuerte;
}

// Per sample of the piece: a hit's event on the upper bands, then band 0 follows the common decay alone, as does a
// band whose row does not close it on its own; the others close once they stop ringing. Each band's target goes
// straight to its slew.
void Caida::bandas (int n, double* const* salida) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        if (trozoEvento[j] == kFuerte)
            for (int k = 1; k < 4; ++k)
            {
                cuenta[k] = 0.0;
                picoGolpe[k] = picos[k][j];
            }
        else if (trozoEvento[j] == kDebil)
            for (int k = 1; k < 4; ++k)
                cuenta[k] = std::min (cuenta[k], trozoReabre[j]);

        const double g = trozoG[j];
        const double graciaAqui = trozoGracia[j];
        sigueObjetivo (0, g);
        for (int k = 1; k < 4; ++k)
        {
            if (abanico[k] <= 0.0)
            {
                sigueObjetivo (k, g);
                continue;
            }
            const double p = picos[k][j];
            picoGolpe[k] = std::max (picoGolpe[k], p);
            if (trozoVentana[j] && picoGolpe[k] > 0.0 && p >= picoGolpe[k] * razonBanda)
                cuenta[k] = 0.0;
            else
                cuenta[k] += 1.0;
            const double sinTope = std::max (0.0, cuenta[k] - graciaAqui) * paso2;
            const double extra = std::min (profundidad, sinTope) * sangradoEf;
            if (extra != extraCalculado[k])
            {
                // One more sample of a band that keeps closing, short of its depth, is a constant ratio too.
                const bool unPaso = cuenta[k] == cuentaCalculada[k] + 1.0 && graciaAqui == graciaCalculada[k] &&
                                    extraCalculado[k] > 0.0 && sinTope < profundidad && pasosCierre[k] < kPasosSinAncla;
                if (unPaso)
                {
                    cierre[k] *= razonCierre[k];
                    ++pasosCierre[k];
                }
                else
                {
                    cierre[k] = std::exp (-abanico[k] * extra * kNeperPorDb);
                    pasosCierre[k] = 0;
                }
                extraCalculado[k] = extra;
            }
            cuentaCalculada[k] = cuenta[k];
            graciaCalculada[k] = graciaAqui;
            sigueObjetivo (k, extra > 0.0 ? g * cierre[k] : g);
        }
        primera = false;
        if (salida != nullptr)
            for (int k = 0; k < 4; ++k)
                salida[k][j] = ganancia[k];
    }
}

// bandas() four lanes at a time, one per band, with the bands' state in registers through the piece: every lane
// does what the plain per-band formulas do, in the same order, so the gains are the same to the bit.
__attribute__ ((target ("avx2"))) void Caida::bandasAnchas (int n, double* const* salida) noexcept
{
    typedef double V __attribute__ ((vector_size (32)));
    typedef long long M __attribute__ ((vector_size (32))); // all ones where true
    // Macros rather than functions: a function taking or giving these registers by value would change the calling
    // convention wherever AVX is off.
#define VORKEL_LEE(v, p) __builtin_memcpy (&(v), (p), sizeof (V))
#define VORKEL_ESCRIBE(p, v) __builtin_memcpy ((p), &(v), sizeof (V))
    V pg, c, calculado, pasos, ci, razon, cc, gc, gan, obj, ab;
    VORKEL_LEE (pg, picoGolpe);
    VORKEL_LEE (c, cuenta);
    VORKEL_LEE (calculado, extraCalculado);
    VORKEL_LEE (pasos, pasosCierre);
    VORKEL_LEE (ci, cierre);
    VORKEL_LEE (razon, razonCierre);
    VORKEL_LEE (cc, cuentaCalculada);
    VORKEL_LEE (gc, graciaCalculada);
    VORKEL_LEE (gan, ganancia);
    VORKEL_LEE (obj, objetivos);
    VORKEL_LEE (ab, abanico);
    const V cero = {}, uno = cero + 1.0, hondo = cero + profundidad;
    const M altas = { 0, -1, -1, -1 };
    const M propia = (ab > 0.0) & altas;
    const double pico0 = pico[0];
    bool enPrimera = primera;

    for (int j = 0; j < n; ++j)
    {
        const V p = { pico0, picos[1][j], picos[2][j], picos[3][j] };
        if (trozoEvento[j] == kFuerte)
        {
            c = altas ? cero : c;
            pg = altas ? p : pg;
        }
        else if (trozoEvento[j] == kDebil)
        {
            const V reabre = cero + trozoReabre[j];
            const V menor = reabre < c ? reabre : c; // std::min (cuenta, reabre)
            c = altas ? menor : c;
        }
        const V comun = cero + trozoG[j], graciaV = cero + trozoGracia[j];

        // A band still ringing near its hit peak within the window stays open; the others count toward closing.
        const V mayorPico = pg < p ? p : pg; // std::max (pg, p)
        pg = propia ? mayorPico : pg;
        M suena = (pg > 0.0) & (p >= pg * razonBanda);
        if (!trozoVentana[j])
            suena = M{};
        c = propia ? (suena ? cero : c + uno) : c;
        const V sobre = c - graciaV;
        const V sinTope = (cero < sobre ? sobre : cero) * paso2;          // std::max (0, sobre)
        const V extra = (sinTope < hondo ? sinTope : hondo) * sangradoEf; // std::min (profundidad, sinTope)

        // One more sample of a band that keeps closing, short of its depth, is a constant ratio; any other change
        // takes the direct exponential.
        const M cambia = propia & (extra != calculado);
        const M unPaso = cambia & (c == cc + uno) & (graciaV == gc) & (calculado > 0.0) & (sinTope < hondo) &
                         (pasos < (double)kPasosSinAncla);
        ci = unPaso ? ci * razon : ci;
        pasos = unPaso ? pasos + uno : pasos;
        const M directo = cambia & ~unPaso;
        if (__builtin_ia32_movmskpd256 ((V)directo) != 0)
        {
            double cierres[4], cuantos[4];
            VORKEL_ESCRIBE (cierres, ci);
            VORKEL_ESCRIBE (cuantos, pasos);
            for (int k = 1; k < 4; ++k)
                if (directo[k] != 0)
                {
                    cierres[k] = std::exp (-abanico[k] * extra[k] * kNeperPorDb);
                    cuantos[k] = 0.0;
                }
            VORKEL_LEE (ci, cierres);
            VORKEL_LEE (pasos, cuantos);
        }
        calculado = cambia ? extra : calculado;
        cc = propia ? c : cc;
        gc = propia ? graciaV : gc;

        // The targets, and the gains one slew step toward them.
        obj = (propia & (extra > 0.0)) ? comun * ci : comun;
        const V d = obj - gan;
        const V distancia = (V)((M)d & (M{} + 0x7fffffffffffffffLL)); // std::fabs (d)
        M llega = distancia <= pendiente;
        if (enPrimera)
            llega = M{} - 1;
        enPrimera = false;
        const V paso = d > 0.0 ? cero + pendiente : cero - pendiente;
        gan = llega ? obj : gan + paso;
        if (salida != nullptr)
            for (int k = 0; k < 4; ++k)
                salida[k][j] = gan[k];
    }

    VORKEL_ESCRIBE (picoGolpe, pg);
    VORKEL_ESCRIBE (cuenta, c);
    VORKEL_ESCRIBE (extraCalculado, calculado);
    VORKEL_ESCRIBE (pasosCierre, pasos);
    VORKEL_ESCRIBE (cierre, ci);
    VORKEL_ESCRIBE (cuentaCalculada, cc);
    VORKEL_ESCRIBE (graciaCalculada, gc);
    VORKEL_ESCRIBE (objetivos, obj);
    VORKEL_ESCRIBE (ganancia, gan);
#undef VORKEL_LEE
#undef VORKEL_ESCRIBE
}

} // namespace ad
