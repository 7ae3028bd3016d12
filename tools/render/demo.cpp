/*
 * Generates two demonstration sources, writes them as 24-bit WAV files into a folder, then renders
 * each one through the plug-in with a fixed set of parameter values. Before each render it prints
 * a description and the equivalent command line, and after it the render summary. escribeWav
 * writes to a hidden temporary file that replaces the target only once all samples are written and
 * flushed. demo stops at the first failure and returns that Result; the renders read the sources
 * it has just written, so the sources must come first.
 */
#include "render/demo.h"

#include "render/material.h"
#include "render/render.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace render
{
namespace
{
    constexpr double kFsBateria = 48000.0; // Hz
    constexpr double kFsVoz = 44100.0;     // Hz: the tool takes any rate
    constexpr int kBits = 24;

    // One demonstration render: source and output names relative to the folder, the text printed
    // before it, and the parameter values it applies.
    struct Toma
    {
        const char* fuente;
        const char* destino;
        const char* que;
        std::vector<Ajuste> ajustes;
    };

    // Every failure returns the same message naming the target, and the target is touched only by
    // the final overwrite.
    juce::Result escribeWav (const juce::AudioBuffer<float>& b, double fs, const juce::File& f)
    {
        juce::TemporaryFile temporal (f, juce::TemporaryFile::useHiddenFile);
        auto flujo = std::make_unique<juce::FileOutputStream> (temporal.getFile());
        if (flujo->failedToOpen())
            return juce::Result::fail ("cannot write " + f.getFullPathName());
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> w (
            wav.createWriterFor (flujo.get(), fs, (unsigned)b.getNumChannels(), kBits, {}, 0));
        if (w == nullptr)
            return juce::Result::fail ("cannot write " + f.getFullPathName());
        flujo.release(); // the writer owns it now
        const bool bien = w->writeFromAudioSampleBuffer (b, 0, b.getNumSamples()) && w->flush();
        // Destroying the writer also destroys the stream it owns, closing the temporary file
        // before it replaces the target.
        w.reset();
        if (!bien || !temporal.overwriteTargetFileWithTemporary())
            return juce::Result::fail ("cannot write " + f.getFullPathName());
        return juce::Result::ok();
    }

    // Builds the command line shown to the user only; the --set flags follow the order of ajustes,
    // and --align matches op.alinear below.
    juce::String comando (const Toma& t)
    {
        juce::String c = "vorkel-render --align";
        for (const auto& a : t.ajustes)
            c << " --set " << a.id << "=" << a.valor;
        return c << " " << t.fuente << " " << t.destino;
    }
} // namespace

juce::Result demo (const juce::File& carpeta, const juce::File& plugin)
{
    // A path that already exists as a file does not pass the isDirectory check, so the sources are
    // never written beside it.
    if (!carpeta.createDirectory() || !carpeta.isDirectory())
        return juce::Result::fail ("cannot create the folder " + carpeta.getFullPathName());

    // The voice source is written only when the drums succeeded, and either failure returns before
    // any render starts.
    auto r = escribeWav (bucleBateria (kFsBateria), kFsBateria, carpeta.getChildFile ("drums.wav"));
    if (r.wasOk())
        r = escribeWav (vozConRuido (kFsVoz), kFsVoz, carpeta.getChildFile ("voice.wav"));
    if (r.failed())
        return r;
    std::cout << "Sources written to " << carpeta.getFullPathName() << ": drums.wav, voice.wav\n\n";

    const Toma tomas[] = {
        { "drums.wav",
          "drums-kick.wav",
          "Drum loop in KICK mode: every hit opens the gate, which then closes band by band.",
          { { "modo", "0" }, { "umbral", "-30" }, { "largo", "300" }, { "sangrado", "50" }, { "reduccion", "-60" } } },
        { "voice.wav",
          "voice-gate.wav",
          "Noisy voice through a GENERAL gate that removes the hiss and hum between syllables.",
          { { "modo", "3" },
            { "funcion", "0" },
            { "detector", "2" },
            { "umbral", "-36" },
            { "ataque", "1" },
            { "hold", "20" },
            { "release", "60" },
            { "reduccion", "-40" } } },
    };

    for (const auto& t : tomas)
    {
        Opciones op;
        op.entrada = carpeta.getChildFile (t.fuente);
        op.salida = carpeta.getChildFile (t.destino);
        op.plugin = plugin;
        op.ajustes = t.ajustes;
        // The renders run with the latency removed, so each output lines up sample by sample with
        // its source.
        op.alinear = true;

        std::cout << t.que << "\n  " << comando (t) << "\n" << std::flush;
        Resumen resumen;
        // renderiza fills resumen; the loop returns at the first failed render, leaving later
        // outputs unwritten.
        r = renderiza (op, resumen);
        if (r.failed())
            return r;
        std::cout << textoResumen (resumen) << "\n";
    }
    return juce::Result::ok();
}
} // namespace render
