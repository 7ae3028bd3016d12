/*
 * Tests the VST3 build. The first test opens the bundle's shared library directly with dlopen and
 * queries its factory for vendor fields and class entries. The other tests load the plug-in
 * through the anfitrion helpers and check its scanned description, its parameter names and default
 * texts, its latency, its accepted bus layouts, and that default settings pass a loud tone
 * unchanged apart from the delay. Each test loads its own instance, so no state carries over
 * between tests.
 */
#include "host/anfitrion.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include <pluginterfaces/base/ipluginbase.h>
#pragma GCC diagnostic pop

#include <dlfcn.h>
#include <gtest/gtest.h>

using namespace anfitrion;

TEST (Vst3, FactoryNamesTheVendorWithoutWebOrMail)
{
    // The path is fixed to the x86_64 Linux binary inside the bundle, so this test depends on that
    // bundle layout and platform.
    const auto so = modulo().getChildFile ("Contents/x86_64-linux/Vorkel.so");
    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here and dlerror
    // reports it. RTLD_LOCAL keeps the module's symbols out of the global namespace.
    void* lib = dlopen (so.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (lib, nullptr) << dlerror();

    using Entrada = bool (*) (void*);
    using Fabrica = Steinberg::IPluginFactory* (*)();
    auto entrada = reinterpret_cast<Entrada> (dlsym (lib, "ModuleEntry"));
    auto fabrica = reinterpret_cast<Fabrica> (dlsym (lib, "GetPluginFactory"));
    ASSERT_NE (entrada, nullptr);
    ASSERT_NE (fabrica, nullptr);
    ASSERT_NE (dlsym (lib, "ModuleExit"), nullptr);
    // The module's entry point receives the library handle and must succeed before the factory is
    // created on the next steps.
    ASSERT_TRUE (entrada (lib));

    auto* f = fabrica();
    ASSERT_NE (f, nullptr);
    Steinberg::PFactoryInfo info;
    ASSERT_EQ (f->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Quorvenhaldt");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");

    // The class identifiers are derived from the manufacturer and plug-in codes.
    bool hayEfecto = false;
    for (int i = 0; i < f->countClasses(); ++i)
    {
        Steinberg::PClassInfo clase;
        ASSERT_EQ (f->getClassInfo (i, &clase), Steinberg::kResultOk);
        // Only entries in the audio effect category are checked; classes of any other category are
        // skipped.
        if (juce::String (clase.category) != "Audio Module Class")
            continue;
        hayEfecto = true;
        EXPECT_STREQ (clase.name, "Vorkel");
        // A class ID is 16 raw bytes with no terminator, so the string is built from that exact
        // range. find then looks for each four-character code anywhere within it.
        const std::string cid (clase.cid, clase.cid + 16);
        EXPECT_NE (cid.find ("Qorv"), std::string::npos);
        EXPECT_NE (cid.find ("Vrkl"), std::string::npos);
    }
    // This fails if no effect class was found, since the loop would otherwise have checked
    // nothing.
    EXPECT_TRUE (hayEfecto);
    f->release();
}

TEST (Vst3, DescribesItselfToTheHost)
{
    auto d = descripcion();
    ASSERT_NE (d, nullptr) << "the module at " << modulo().getFullPathName() << " did not scan";
    EXPECT_EQ (d->name, "Vorkel");
    EXPECT_EQ (d->manufacturerName, "Quorvenhaldt");
    EXPECT_EQ (d->category, "Fx|Dynamics");
    EXPECT_EQ (d->version, "1.0.0");
    EXPECT_FALSE (d->isInstrument);
}

TEST (Vst3, PublishesFortyParametersInOrderWithTheirDefaults)
{
    auto p = carga();
    ASSERT_NE (p, nullptr);

    const char* nombres[] = { "Mode",
                              "Threshold",
                              "Reduction",
                              "Bleed",
                              "Length",
                              "Soft Hits",
                              "External Sidechain",
                              "Function",
                              "Attack",
                              "Hold",
                              "Release",
                              "Keep",
                              "Ratio",
                              "Knee",
                              "Tolerance",
                              "Boost",
                              "Boost Ratio",
                              "Detector",
                              "RMS Window",
                              "Lookahead",
                              "Detect",
                              "Process",
                              "Mix",
                              "Wet Phase",
                              "Output",
                              "Delta",
                              "Bypass",
                              "Sidechain EQ",
                              "EQ Low Cut",
                              "EQ Low Cut Hz",
                              "EQ High Cut",
                              "EQ High Cut Hz",
                              "EQ Bell 1",
                              "EQ Bell 1 Hz",
                              "EQ Bell 1 dB",
                              "EQ Bell 1 Q",
                              "EQ Bell 2",
                              "EQ Bell 2 Hz",
                              "EQ Bell 2 dB",
                              "EQ Bell 2 Q" };

    const auto& lista = p->getParameters();
    // Names are compared by index, so the order of the list is part of what is tested, not only
    // its contents.
    ASSERT_EQ (lista.size(), 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ (lista[i]->getName (100), nombres[i]) << "index " << i;

    struct
    {
        const char* nombre;
        const char* texto;
    } porDefecto[] = { { "Mode", "GENERAL" },  { "Lookahead", "5 ms" },  { "Function", "GATE" },
                       { "Detector", "PEAK" }, { "Threshold", "-40.0" }, { "Attack", "0.50" },
                       { "Hold", "10" },       { "Detect", "ALL" } };
    // Defaults are compared as display text, so a change in formatting, such as decimal places,
    // fails as well as a change in value.
    for (const auto& c : porDefecto)
    {
        auto* q = parametro (*p, c.nombre);
        ASSERT_NE (q, nullptr) << c.nombre;
        EXPECT_EQ (q->getCurrentValueAsText(), c.texto) << c.nombre;
    }
}

TEST (Vst3, ReportsTheLookaheadAsLatency)
{
    auto p = carga();
    ASSERT_NE (p, nullptr);
    p->prepareToPlay (48000.0, 512);
    // The default 5 ms lookahead at 48 kHz is 0.005 × 48000 = 240 samples. The latency is awaited
    // before it is read, because it may not be reported immediately after prepareToPlay.
    esperaLatencia (*p, 240);
    EXPECT_EQ (p->getLatencySamples(), 240);
    p->releaseResources();
}

TEST (Vst3, HasNoTailNorMidiAndTakesDoubles)
{
    auto p = carga();
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p->acceptsMidi());
    EXPECT_TRUE (p->supportsDoublePrecisionProcessing());
}

TEST (Vst3, AcceptsMonoOrStereoMainAndAnOptionalSidechain)
{
    auto p = carga();
    ASSERT_NE (p, nullptr);

    using S = juce::AudioChannelSet;
    struct
    {
        S entrada, salida, sidechain;
        bool admitido;
    } casos[] = {
        { S::stereo(), S::stereo(), S::disabled(), true },
        { S::mono(), S::mono(), S::disabled(), true },
        { S::stereo(), S::stereo(), S::mono(), true },
        { S::stereo(), S::stereo(), S::stereo(), true },
        { S::mono(), S::stereo(), S::disabled(), false },
        { S::quadraphonic(), S::quadraphonic(), S::disabled(), false },
        { S::stereo(), S::stereo(), S::create5point1(), false },
    };
    for (const auto& c : casos)
    {
        juce::AudioProcessor::BusesLayout layout;
        // Input bus 0 is the main input and bus 1 is the sidechain; a disabled set stands for no
        // sidechain.
        layout.inputBuses = { c.entrada, c.sidechain };
        layout.outputBuses = { c.salida };
        EXPECT_EQ (p->checkBusesLayoutSupported (layout), c.admitido)
            << c.entrada.getDescription() << " / " << c.salida.getDescription() << " / "
            << c.sidechain.getDescription();
    }
}

TEST (Vst3, DefaultSettingsPassASignalOverTheThresholdDelayedByTheLatency)
{
    auto p = carga();
    ASSERT_NE (p, nullptr);
    constexpr int kBloque = 512;
    p->prepareToPlay (48000.0, kBloque);
    esperaLatencia (*p, 240);
    const int latencia = p->getLatencySamples();
    ASSERT_EQ (latencia, 240);

    // -20 dB is far over the default -40 dB threshold: the open gate passes it untouched.
    constexpr int kBloques = 20;
    std::vector<float> entrada (kBloques * kBloque), salida (entrada.size());
    for (size_t i = 0; i < entrada.size(); ++i)
        entrada[i] = seno ((int)i, 440.0, -20.0);

    // The buffer holds every input channel. Only channels 0 and 1 are filled after clear(), so any
    // sidechain channels stay silent.
    juce::AudioBuffer<float> buffer (p->getTotalNumInputChannels(), kBloque);
    juce::MidiBuffer midi;
    for (int b = 0; b < kBloques; ++b)
    {
        buffer.clear();
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, entrada.data() + b * kBloque, kBloque);
        p->processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), kBloque, salida.data() + b * kBloque);
    }

    double peorError = 0.0;
    // Comparison begins at twice the latency (480 samples), past the leading zeros of the delay.
    // For example, output sample 1000 is compared with input sample 760.
    for (size_t i = (size_t)(2 * latencia); i < salida.size(); ++i)
        peorError = std::max (peorError, (double)std::abs (salida[i] - entrada[i - (size_t)latencia]));
    // A -20 dB sine peaks near 0.1, so an error bound of 1e-4 is about a thousandth of the signal.
    EXPECT_LT (peorError, 1e-4);
    p->releaseResources();
}
