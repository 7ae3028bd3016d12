// The LV2 bundle, loaded through the framework's LV2 hosting, is the same plug-in as the VST3: same identity,
// parameters, latency, sidechain and sound.
#include "host/anfitrion.h"
#include "host/sanitizado.h"
#include "host/wav.h"

#include <gtest/gtest.h>

#include <set>

using namespace anfitrion;

namespace
{
constexpr int kBloque = 512;
constexpr double kFs = 48000.0;

// The LV2 parameter identifiers hosts store in sessions: the plug-in's URI and its parameter IDs, never to change.
const char* const kIds[] = { "modo",     "umbral",     "reduccion",  "sangrado", "largo",      "suaves",
                             "externo",  "funcion",    "ataque",     "hold",     "release",    "mantener",
                             "ratio",    "rodilla",    "tolerancia", "subida",   "ratioSubir", "detector",
                             "rmsMs",    "lookahead",  "detectar",   "procesar", "mezcla",     "faseHumedo",
                             "salida",   "delta",      "bypass",     "eqOn",     "eqGraves",   "eqGravesHz",
                             "eqAgudos", "eqAgudosHz", "eqC1",       "eqC1Hz",   "eqC1Db",     "eqC1Q",
                             "eqC2",     "eqC2Hz",     "eqC2Db",     "eqC2Q" };

// The LV2 host names the plug-in's own parameters by their URI, and adds one for the port of its enable switch.
juce::AudioProcessorParameter* porId (juce::AudioPluginInstance& lv2, const juce::String& id)
{
    for (auto* q : lv2.getParameters())
        if (auto* h = dynamic_cast<juce::HostedAudioProcessorParameter*> (q))
            if (h->getParameterID() == juce::String ("des:") + VORKEL_LV2_URI + ":" + id)
                return q;
    return nullptr;
}

int indiceDe (const juce::String& id)
{
    const auto* fin = std::end (kIds);
    return (int)(std::find_if (std::begin (kIds), fin, [&] (const char* k) { return id == k; }) - std::begin (kIds));
}

struct Par
{
    std::unique_ptr<juce::AudioPluginInstance> vst3 = carga (kFs, kBloque);
    std::unique_ptr<juce::AudioPluginInstance> lv2 = cargaLv2 (kFs, kBloque);

    bool listo() const { return vst3 != nullptr && lv2 != nullptr; }

    // The same parameter in both formats: by its ID in the LV2, by its place in the VST3. An LV2 host's normalised
    // value is linear in the plain value, so only choices, switches and the ends of a range mean the same in both.
    void pon (const juce::String& id, float normalizado)
    {
        const int i = indiceDe (id);
        ASSERT_LT (i, 40) << id;
        auto* q = porId (*lv2, id);
        ASSERT_NE (q, nullptr) << id;
        ponValor (*q, normalizado);
        ponValor (*vst3->getParameters()[i], normalizado);
    }
};

// Drum-like material: hits of a decaying tone over a quiet bed, each hit louder or softer than the one before, so
// that the default gate opens and closes many times; the sidechain plays its own hits at other times.
float pista (int i)
{
    const int golpe = i / 9000, t = i % 9000;
    const double nivel = std::pow (10.0, (-14.0 - 6.0 * (golpe % 3)) / 20.0) * std::exp (-t / 1500.0);
    return (float)(nivel * std::sin (0.057 * i) + 0.003 * std::sin (0.31 * i));
}

float sidechain (int i) { return (i / 7000) % 2 == 0 ? 0.5f * (float)std::sin (0.012 * i) : 0.0f; }

struct Render
{
    std::vector<float> salida;
    float picoAbierto = 0.0f, picoCerrado = 1.0f; // the loudest and quietest block after the first second
};

Render toca (juce::AudioPluginInstance& p, int bloques)
{
    Render r;
    juce::MidiBuffer midi;
    const int canales = juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    juce::AudioBuffer<float> b (canales, kBloque);
    for (int k = 0; k < bloques; ++k)
    {
        b.clear();
        for (int i = 0; i < kBloque; ++i)
        {
            const int t = k * kBloque + i;
            for (int c = 0; c < 2; ++c)
                b.setSample (c, i, pista (t));
            for (int c = 2; c < p.getTotalNumInputChannels(); ++c)
                b.setSample (c, i, sidechain (t));
        }
        p.processBlock (b, midi);
        for (int c = 0; c < 2; ++c)
            r.salida.insert (r.salida.end(), b.getReadPointer (c), b.getReadPointer (c) + kBloque);
        if (k * kBloque > (int)kFs)
        {
            r.picoAbierto = std::max (r.picoAbierto, b.getMagnitude (0, 0, kBloque));
            r.picoCerrado = std::min (r.picoCerrado, b.getMagnitude (0, 0, kBloque));
        }
    }
    return r;
}
} // namespace

TEST (Lv2, DescribesItselfToTheHost)
{
    ASSERT_TRUE (moduloLv2().getChildFile ("manifest.ttl").existsAsFile()) << moduloLv2().getFullPathName();
    auto d = descripcionLv2();
    ASSERT_NE (d, nullptr) << "no plug-in " << VORKEL_LV2_URI << " in " << moduloLv2().getFullPathName();
    EXPECT_EQ (d->name, "Vorkel");
    EXPECT_EQ (d->manufacturerName, "Quorvenhaldt");
    EXPECT_EQ (d->fileOrIdentifier, VORKEL_LV2_URI);
    EXPECT_FALSE (d->isInstrument);
}

TEST (Lv2, PublishesTheFortyParametersUnderTheirIds)
{
    Par par;
    ASSERT_TRUE (par.listo());
    ASSERT_EQ (par.lv2->getParameters().size(), 41);
    ASSERT_EQ (par.vst3->getParameters().size(), 40);
    for (int i = 0; i < 40; ++i)
    {
        const auto* q = porId (*par.lv2, kIds[i]);
        ASSERT_NE (q, nullptr) << kIds[i];
        EXPECT_EQ (q->getName (100), par.vst3->getParameters()[i]->getName (100)) << kIds[i];
        // LV2 carries the texts of choices and switches; a host prints other values as plain numbers.
        if (par.vst3->getParameters()[i]->isDiscrete())
        {
            EXPECT_EQ (q->getCurrentValueAsText(), par.vst3->getParameters()[i]->getCurrentValueAsText()) << kIds[i];
        }
    }
}

TEST (Lv2, OffersTheSidechainAsASecondOptionalStereoInput)
{
    auto p = cargaLv2();
    ASSERT_NE (p, nullptr);
    ASSERT_EQ (p->getBusCount (true), 2);
    ASSERT_EQ (p->getBusCount (false), 1);
    EXPECT_EQ (p->getBus (true, 1)->getName(), "Sidechain");
    EXPECT_FALSE (p->getBus (true, 1)->isEnabledByDefault());
    EXPECT_EQ (p->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (ponBuses (*p, 2, 2));
    EXPECT_EQ (p->getTotalNumInputChannels(), 4);
    EXPECT_TRUE (ponBuses (*p, 2, 0));
    EXPECT_EQ (p->getTotalNumInputChannels(), 2);
}

TEST (Lv2, ReportsTheSameLatencyAsTheVst3AsTheLookaheadChanges)
{
    Par par;
    ASSERT_TRUE (par.listo());
    for (auto* p : { par.vst3.get(), par.lv2.get() })
        p->prepareToPlay (kFs, kBloque);
    // Each module settles a new latency on its own message thread and an LV2 plug-in reports it on its next block:
    // both keep playing until they agree on a new value, or two seconds pass.
    std::set<int> vistas;
    int anterior = -1;
    for (int indice : { 1, 3, 0, 2 }) // the default (5 ms) first
    {
        par.pon ("lookahead", eleccion (indice, 4));
        for (int t = 0; t < 200; ++t)
        {
            toca (*par.lv2, 1);
            toca (*par.vst3, 1);
            const int l = par.lv2->getLatencySamples();
            if (l != anterior && l == par.vst3->getLatencySamples())
                break;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
        const int latencia = par.lv2->getLatencySamples();
        EXPECT_NE (latencia, anterior) << "lookahead choice " << indice;
        EXPECT_EQ (latencia, par.vst3->getLatencySamples()) << "lookahead choice " << indice;
        if (indice == 1)
        {
            EXPECT_EQ (latencia, 240);
        }
        vistas.insert (latencia);
        anterior = latencia;
    }
    EXPECT_EQ (vistas.size(), 4u);
}

// Both formats render the same material under the same settings, block by block, to within float rounding.
TEST (Lv2, SoundsLikeTheVst3)
{
    struct Caso
    {
        const char* nombre;
        int sidechain; // the sidechain bus: 0 off (its LV2 ports left unconnected), 2 stereo
        std::vector<std::pair<const char*, float>> valores;
        bool cierra; // the material must make the gate close somewhere
    } casos[] = {
        { "defaults", 0, {}, true },
        { "sidechain bus on, unused", 2, {}, true },
        { "external sidechain keys the gate", 2, { { "externo", 1.0f } }, true },
        { "threshold -30 dB, fastest release, no lookahead",
          0,
          { { "umbral", 0.625f }, { "release", 0.0f }, { "lookahead", 0.0f } },
          true },
        { "plug-in's own bypass", 0, { { "bypass", 1.0f } }, false },
    };
    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.nombre);
        Par par;
        ASSERT_TRUE (par.listo());
        for (auto* p : { par.vst3.get(), par.lv2.get() })
        {
            ASSERT_TRUE (ponBuses (*p, 2, c.sidechain));
            p->prepareToPlay (kFs, kBloque);
        }
        for (const auto& [nombre, valor] : c.valores)
            par.pon (nombre, valor);

        const auto a = toca (*par.vst3, 200);
        const auto b = toca (*par.lv2, 200);
        ASSERT_EQ (a.salida.size(), b.salida.size());
        float diferencia = 0.0f;
        for (size_t i = 0; i < a.salida.size(); ++i)
            diferencia = std::max (diferencia, std::abs (a.salida[i] - b.salida[i]));
        EXPECT_LE (diferencia, 1e-6f);
        EXPECT_GT (a.picoAbierto, 0.05f);
        EXPECT_EQ (a.picoCerrado < 1e-3f, c.cierra) << "quietest block " << a.picoCerrado;
    }
}

// What a command-line LV2 host sees in the bundle: the ports, their symbols, and the latency port.
TEST (Lv2, Lv2infoListsThePorts)
{
    const auto info =
        lineas ({ "env", "LV2_PATH=" + juce::File (VORKEL_LV2_DIR).getFullPathName(), "lv2info", VORKEL_LV2_URI });
    ASSERT_FALSE (info.isEmpty()) << "lv2info failed";
    EXPECT_EQ (info[0].trim(), VORKEL_LV2_URI);
    const auto texto = info.joinIntoString ("\n");
    EXPECT_EQ (texto.fromFirstOccurrenceOf ("Name:", false, false).upToFirstOccurrenceOf ("\n", false, false).trim(),
               "Vorkel");

    std::vector<juce::String> simbolos;
    for (const auto& l : info)
        if (l.trim().startsWith ("Symbol:"))
            simbolos.push_back (l.fromFirstOccurrenceOf ("Symbol:", false, false).trim());
    const std::vector<juce::String> esperados = { "audio_in_1",  "audio_in_2",   "audio_in_3", "audio_in_4",
                                                  "audio_out_1", "audio_out_2",  "in",         "out",
                                                  "latency",     "freeWheeling", "enabled" };
    EXPECT_EQ (simbolos, esperados);

    // The latency port is the ninth (index 8), after six audio ports and the two event ports.
    EXPECT_TRUE (texto.contains ("Has latency:       yes, reported by port 8"));
    // The sidechain's ports may be left unconnected; the main input's may not.
    for (const auto& [simbolo, opcional] : { std::pair{ "audio_in_1", false }, std::pair{ "audio_in_3", true } })
    {
        const auto puerto = texto.fromFirstOccurrenceOf (juce::String ("Symbol:      ") + simbolo, false, false)
                                .upToFirstOccurrenceOf ("Port ", false, false);
        EXPECT_EQ (puerto.contains ("connectionOptional"), opcional) << simbolo;
    }
}

namespace
{
// The material as a file's channels: the main pair, then the sidechain pair.
juce::AudioBuffer<float> material (int muestras)
{
    juce::AudioBuffer<float> b (4, muestras);
    for (int i = 0; i < muestras; ++i)
    {
        b.setSample (0, i, pista (i));
        b.setSample (1, i, pista (i));
        b.setSample (2, i, sidechain (i));
        b.setSample (3, i, sidechain (i));
    }
    return b;
}

float mayorDiferencia (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float d = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            d = std::max (d, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return d;
}
} // namespace

// A command-line LV2 host that knows only audio and control ports, offers no features, and runs one sample at a time
// renders what the VST3 renders in 512-sample blocks. Its control ports are the host's own switches: "enabled" 0 is
// the plug-in's Bypass.
TEST (Lv2, Lv2applyRendersWhatTheVst3Renders)
{
#ifdef VORKEL_SANITIZADO
    GTEST_SKIP() << "a program built without the sanitizer cannot load a module built with it";
#endif
    const int muestras = 200 * kBloque;
    const auto entrada = material (muestras);
    const juce::TemporaryFile wavEntrada (".wav"), wavSalida (".wav");
    ASSERT_TRUE (wav::escribe (entrada, kFs, 32, wavEntrada.getFile()));

    struct Caso
    {
        const char* nombre;
        juce::StringArray puertos; // lv2apply's -c pairs
        bool bypass;
    } casos[] = { { "defaults", {}, false }, { "host's enable switch off", { "enabled", "0" }, true } };
    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.nombre);
        juce::StringArray orden{ "env", "LV2_PATH=" + juce::File (VORKEL_LV2_DIR).getFullPathName(), "lv2apply" };
        for (int i = 0; i + 1 < c.puertos.size(); i += 2)
            orden.addArray ({ "-c", c.puertos[i], c.puertos[i + 1] });
        orden.addArray ({ "-i", wavEntrada.getFile().getFullPathName(), "-o", wavSalida.getFile().getFullPathName(),
                          VORKEL_LV2_URI });
        wavSalida.getFile().deleteFile();
        juce::ChildProcess lv2apply;
        ASSERT_TRUE (lv2apply.start (orden, juce::ChildProcess::wantStdErr | juce::ChildProcess::wantStdOut));
        const auto dicho = lv2apply.readAllProcessOutput();
        ASSERT_TRUE (lv2apply.waitForProcessToFinish (60000));
        ASSERT_EQ (lv2apply.getExitCode(), 0u) << dicho;
        const auto lv2 = wav::lee (wavSalida.getFile());
        ASSERT_EQ (lv2.getNumChannels(), 2);
        ASSERT_EQ (lv2.getNumSamples(), muestras);

        auto vst3 = carga (kFs, kBloque);
        ASSERT_NE (vst3, nullptr);
        ASSERT_TRUE (ponBuses (*vst3, 2, 2));
        vst3->prepareToPlay (kFs, kBloque);
        ponValor (*vst3->getParameters()[indiceDe ("bypass")], c.bypass ? 1.0f : 0.0f);
        juce::AudioBuffer<float> render (entrada);
        juce::MidiBuffer midi;
        for (int k = 0; k < muestras; k += kBloque)
        {
            juce::AudioBuffer<float> bloque (render.getArrayOfWritePointers(), 4, k, kBloque);
            vst3->processBlock (bloque, midi);
        }

        EXPECT_LE (mayorDiferencia (lv2, render), 1e-6f);
        // The renders are what they claim: the default gate takes out the quiet bed between hits, and Bypass gives
        // the input back, delayed by the latency.
        const int latencia = (int)std::lround (0.005 * kFs); // the default lookahead
        juce::AudioBuffer<float> retrasada (4, muestras);
        retrasada.clear();
        for (int canal = 0; canal < 2; ++canal)
            retrasada.copyFrom (canal, latencia, entrada, canal, 0, muestras - latencia);
        const float residuo = mayorDiferencia (render, retrasada);
        if (c.bypass)
            EXPECT_LE (residuo, 1e-6f);
        else
            EXPECT_GT (residuo, 2e-3f); // the bed between hits, 0.003 at most, is gated away
    }
}

// The same minimal host, driven directly: no features at all, the event ports left unconnected, and a block longer
// than any the plug-in prepares for. It must play that block as it plays the same samples in short blocks.
TEST (Lv2, AHostWithoutFeaturesMayRunBlocksOfAnyLength)
{
    const int muestras = 20000; // about five times the longest block the plug-in prepares for without a bound
    const auto entrada = material (muestras);
    auto renderiza = [&] (int bloque)
    {
        juce::AudioBuffer<float> salida (2, muestras);
        Lv2Minimo p (kFs);
        if (!p.lista())
            return juce::AudioBuffer<float>();
        for (int k = 0; k < muestras; k += bloque)
        {
            const float* entradas[4];
            for (int c = 0; c < 4; ++c)
                entradas[c] = entrada.getReadPointer (c, k);
            float* salidas[2] = { salida.getWritePointer (0, k), salida.getWritePointer (1, k) };
            p.toca (entradas, salidas, std::min (bloque, muestras - k));
        }
        EXPECT_EQ (p.latencia, std::lround (0.005 * kFs));
        return salida;
    };
    const auto cortos = renderiza (64);
    const auto largo = renderiza (muestras);
    ASSERT_EQ (cortos.getNumSamples(), muestras);
    ASSERT_EQ (largo.getNumSamples(), muestras);
    EXPECT_LE (mayorDiferencia (cortos, largo), 1e-6f);
    EXPECT_GT (largo.getMagnitude (0, muestras / 2, muestras / 2), 0.05f);
}
