// Drives the built module as hosts really do, seeded and bounded in time: every sample rate, random host blocks up to
// 8192 samples (beyond the prepared size too), the sidechain fed, automation before every block, Mode, Function and
// Lookahead switched every quarter second, bursts of bad samples, the state saved and restored from the message thread
// and from another thread, and the editor opened and closed, all while audio runs.
// VORKEL_ESTRES_SEGUNDOS sets the time per sample rate, VORKEL_ESTRES_SEMILLA the seed.
#include "engine/motor.h"
#include "host/anfitrion.h"
#include "host/asignaciones.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <thread>

using namespace anfitrion;

namespace
{
constexpr int kMayorBloque = 8192;
constexpr int kCanales = 4;           // stereo track, stereo sidechain
constexpr double kTonoDb = -20.0;     // dB, far over the default threshold
constexpr float kCota = 100.0f;       // no setting lifts a sane input this far
constexpr double kToleranciaDb = 0.5; // dB

double segundosPorFrecuencia()
{
    const char* s = std::getenv ("VORKEL_ESTRES_SEGUNDOS");
    return s != nullptr ? std::max (0.5, std::atof (s)) : 3.0;
}

juce::int64 semilla()
{
    const char* s = std::getenv ("VORKEL_ESTRES_SEMILLA");
    return s != nullptr ? std::atoll (s) : 20261213;
}

struct Cifras
{
    double fs = 0.0;
    int preparado = 0, bloques = 0, mayores = 0, mayorBloque = 0, rafagas = 0, recuperaciones = 0;
    int estadosMensajes = 0, estadosOtroHilo = 0, editores = 0, asignadas = 0, peorRecuperacionMs = 0;
    double muestras = 0.0, picoSalida = 0.0;
    bool noFinito = false, fueraDeCota = false, sinRecuperar = false;
    juce::String detalle; // the settings of the first burst the tone did not come back from
};

class Sesion
{
public:
    Sesion (juce::AudioPluginInstance& p, double fs, int preparado, juce::int64 s)
        : plugin (p)
        , azar (s)
        , entrada (kCanales, kMayorBloque)
    {
        cifras.fs = fs;
        cifras.preparado = preparado;
        for (auto* q : plugin.getParameters())
            porNombre.set (q->getName (100), q);
    }

    // The audio thread: runs until the time is up, then leaves the module in its final settings.
    void audio (double segundos)
    {
        const auto fin = juce::Time::getMillisecondCounterHiRes() + 1000.0 * segundos;
        juce::MidiBuffer midi;
        while (juce::Time::getMillisecondCounterHiRes() < fin)
        {
            if (cifras.muestras >= proximoCambio)
                cambiaEstructura();
            automatiza();
            // Random bursts, and one every 20 blocks so that a slow (sanitized) run still gets some.
            const bool rafaga = cifras.bloques % 20 == 5 || azar.nextInt (40) == 0;
            const int n = 1 + azar.nextInt (kMayorBloque);
            llena (n, rafaga);
            procesa (n, midi);
            if (rafaga)
            {
                ++cifras.rafagas;
                compruebaRecuperacion (midi);
            }
        }
        terminado = true;
    }

    // What a host does on its message thread meanwhile.
    void mensajes()
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        // The host's state calls from another thread wait for this loop: it runs until that thread is done too.
        while (!terminado || !otroTerminado)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            if (!comprobando && !terminado)
            {
                idaYVuelta (cifras.estadosMensajes);
                if (azar2.nextInt (20) == 0)
                {
                    if (editor == nullptr)
                    {
                        editor.reset (plugin.createEditorIfNeeded());
                        ++cifras.editores;
                    }
                    else
                        editor.reset();
                }
            }
        }
        editor.reset();
    }

    // A host that calls the state functions from a thread of its own.
    void otroHilo()
    {
        while (!terminado)
        {
            if (!comprobando)
                idaYVuelta (cifras.estadosOtroHilo);
            std::this_thread::sleep_for (std::chrono::milliseconds (7));
        }
        otroTerminado = true;
    }

    Cifras cifras;

private:
    juce::AudioProcessorParameter& p (const char* nombre) { return *porNombre[nombre]; }

    void idaYVuelta (int& cuenta)
    {
        ++enCurso;
        if (comprobando)
        {
            --enCurso;
            return;
        }
        juce::MemoryBlock mb;
        plugin.getStateInformation (mb);
        plugin.setStateInformation (mb.getData(), (int)mb.getSize());
        ++cuenta;
        --enCurso;
    }

    void cambiaEstructura()
    {
        p ("Mode").setValue (eleccion (azar.nextInt (4), 4));
        p ("Function").setValue (eleccion (azar.nextInt (3), 3));
        p ("Lookahead").setValue (eleccion (azar.nextInt (4), 4));
        proximoCambio += 0.25 * cifras.fs;
    }

    // 1 to 5 parameters before every block; Mode and Lookahead move only with the structure.
    void automatiza()
    {
        auto& lista = plugin.getParameters();
        for (int k = 1 + azar.nextInt (5); k > 0; --k)
        {
            auto* q = lista[azar.nextInt (lista.size())];
            if (q != &p ("Mode") && q != &p ("Lookahead"))
                q->setValue (azar.nextFloat());
        }
    }

    void llena (int n, bool rafaga)
    {
        for (int c = 0; c < kCanales; ++c)
            for (int i = 0; i < n; ++i)
            {
                const double t = (reloj + i) / cifras.fs;
                const double hz = c < 2 ? 110.0 * (c + 1) : 60.0 * (c + 1);
                entrada.setSample (c, i, (float)(0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * hz * t)));
            }
        if (rafaga)
        {
            const float malos[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min() };
            const int inicio = azar.nextInt (n);
            const int largo = std::min (n - inicio, 1 + azar.nextInt (300));
            for (int c = 0; c < kCanales; ++c)
                for (int i = inicio; i < inicio + largo; ++i)
                    entrada.setSample (c, i, malos[azar.nextInt (4)]);
        }
    }

    void procesa (int n, juce::MidiBuffer& midi)
    {
        juce::AudioBuffer<float> b (entrada.getArrayOfWritePointers(), kCanales, n);
        {
            asignaciones::Vigilancia v;
            plugin.processBlock (b, midi);
            cifras.asignadas += v.cuenta();
        }
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                const float x = b.getSample (c, i);
                cifras.noFinito |= !std::isfinite (x);
                cifras.fueraDeCota |= !(std::abs (x) <= kCota);
                if (std::isfinite (x))
                    cifras.picoSalida = std::max (cifras.picoSalida, (double)std::abs (x));
            }
        ++cifras.bloques;
        cifras.mayores += n > cifras.preparado ? 1 : 0;
        cifras.mayorBloque = std::max (cifras.mayorBloque, n);
        cifras.muestras += n;
        reloj += n;
    }

    // After a burst, with every parameter automated back to its default, a steady tone over the threshold comes
    // through.
    void compruebaRecuperacion (juce::MidiBuffer& midi)
    {
        comprobando = true;
        while (enCurso > 0)
            std::this_thread::yield();
        const int bloque = std::min (cifras.preparado, 512);
        const double amplitud = std::pow (10.0, kTonoDb / 20.0);
        int hecho = 0;
        bool recuperado = false;
        for (; hecho < (int)cifras.fs && !recuperado; hecho += bloque)
        {
            // Sent again before every block, even where the host's cache already shows the default: after an
            // earlier restore that cache may hold a value the module never got.
            for (auto* q : plugin.getParameters())
            {
                q->setValue (1.0f - q->getDefaultValue());
                q->setValue (q->getDefaultValue());
            }
            for (int c = 0; c < kCanales; ++c)
                for (int i = 0; i < bloque; ++i)
                    entrada.setSample (c, i,
                                       c < 2 ? (float)(amplitud * std::sin (2.0 * juce::MathConstants<double>::pi *
                                                                            1000.0 * (reloj + i) / cifras.fs))
                                             : 0.0f);
            procesa (bloque, midi);
            const double db = juce::Decibels::gainToDecibels ((double)entrada.getMagnitude (0, 0, bloque), -200.0);
            recuperado = std::abs (db - kTonoDb) <= kToleranciaDb;
        }
        cifras.peorRecuperacionMs = std::max (cifras.peorRecuperacionMs, (int)(1000.0 * hecho / cifras.fs));
        if (!recuperado && !cifras.sinRecuperar)
        {
            cifras.detalle << "last block " << juce::Decibels::gainToDecibels (entrada.getMagnitude (0, 0, bloque))
                           << " dB; not at default:";
            for (auto* q : plugin.getParameters())
                if (q->getValue() != q->getDefaultValue())
                    cifras.detalle << " " << q->getName (30) << "=" << q->getCurrentValueAsText();
        }
        cifras.sinRecuperar |= !recuperado;
        cifras.recuperaciones += recuperado ? 1 : 0;
        comprobando = false;
    }

    juce::AudioPluginInstance& plugin;
    juce::Random azar, azar2{ 99 };
    juce::AudioBuffer<float> entrada;
    juce::HashMap<juce::String, juce::AudioProcessorParameter*> porNombre;
    double proximoCambio = 0.0;
    juce::int64 reloj = 0;
    std::atomic<bool> terminado{ false }, otroTerminado{ false }, comprobando{ false };
    std::atomic<int> enCurso{ 0 };
};

int latenciaEsperada (double fs, int preparado, int modo, int look)
{
    ad::Motor m;
    m.prepara (fs, preparado);
    m.ajustes.modo = modo;
    m.ajustes.lookaheadMs = ad::Motor::kLookTablaMs[look];
    return m.lookSamples();
}
} // namespace

TEST (EstresHost, TheModuleSurvivesAHostsRoughestUse)
{
    const double rates[] = { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 };
    const auto s = semilla();
    juce::Random azar (s);
    std::vector<Cifras> tabla;
    for (const double fs : rates)
    {
        const int preparado = std::array<int, 4>{ 64, 256, 512, 1024 }[(size_t)azar.nextInt (4)];
        auto p = carga (fs, preparado);
        ASSERT_NE (p, nullptr);
        ASSERT_TRUE (!asignaciones::disponible() || asignaciones::buscaModulo());
        ASSERT_TRUE (ponBuses (*p, 2, 2));
        ponValor (*parametro (*p, "External Sidechain"), 1.0f);
        p->prepareToPlay (fs, preparado);

        Sesion sesion (*p, fs, preparado, azar.nextInt64());
        std::thread audio ([&] { sesion.audio (segundosPorFrecuencia()); });
        std::thread otro ([&] { sesion.otroHilo(); });
        sesion.mensajes();
        audio.join();
        otro.join();

        // The framework's hosting can leave its view of the settings apart from the module's when automation from
        // the audio thread meets a state call from another thread: the call resets that view from the controller,
        // and the automation still queued reaches the module afterwards, without coming back. One last round trip
        // from the message thread, with the other threads done, leaves both alike.
        {
            juce::MemoryBlock mb;
            p->getStateInformation (mb);
            p->setStateInformation (mb.getData(), (int)mb.getSize());
        }

        // A state call may land after the last block; the module takes the latency of what it loaded at the next
        // block, as a host's transport goes on.
        juce::AudioBuffer<float> silencio (4, preparado);
        silencio.clear();
        juce::MidiBuffer midi;
        p->processBlock (silencio, midi);

        // The host's latency, once its message loop has run, follows the settings the module ended with. The host's
        // own view of those settings may still be on its way through that loop, so the expectation is read again at
        // every turn.
        const auto indice = [&] (const char* nombre)
        { return juce::roundToInt (parametro (*p, nombre)->getValue() * 3.0f); };
        const auto esperada = [&] { return latenciaEsperada (fs, preparado, indice ("Mode"), indice ("Lookahead")); };
        for (int t = 0; t < 2000 && p->getLatencySamples() != esperada(); t += 10)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        const auto& c = sesion.cifras;
        EXPECT_EQ (p->getLatencySamples(), esperada()) << fs << " Hz";
        EXPECT_FALSE (c.noFinito) << fs << " Hz";
        EXPECT_FALSE (c.fueraDeCota) << fs << " Hz";
        EXPECT_FALSE (c.sinRecuperar) << fs << " Hz, " << c.detalle;
        EXPECT_EQ (c.asignadas, 0) << fs << " Hz";
        EXPECT_GT (c.mayores, 0) << fs << " Hz";
        EXPECT_GT (c.rafagas, 0) << fs << " Hz";
        EXPECT_GT (c.estadosMensajes + c.estadosOtroHilo, 0) << fs << " Hz";
        tabla.push_back (c);
        p->releaseResources();
    }

    std::cout << "seed " << s << (asignaciones::disponible() ? "" : " (allocations not counted: sanitizer)") << "\n"
              << "rate Hz | prepared | blocks | > prepared | largest | audio s | bursts | recovered | worst ms"
                 " | states msg/other | editors | peak out\n";
    int estados = 0;
    for (const auto& c : tabla)
    {
        std::cout << c.fs << " | " << c.preparado << " | " << c.bloques << " | " << c.mayores << " | " << c.mayorBloque
                  << " | " << juce::String (c.muestras / c.fs, 1) << " | " << c.rafagas << " | " << c.recuperaciones
                  << " | " << c.peorRecuperacionMs << " | " << c.estadosMensajes << "/" << c.estadosOtroHilo << " | "
                  << c.editores << " | " << juce::String (c.picoSalida, 3) << "\n";
        estados += c.estadosMensajes + c.estadosOtroHilo;
    }
    EXPECT_GE (estados, 200);
}
