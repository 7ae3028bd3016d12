#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// WAV files in and out of the tests that run a renderer or an outside host over files.
namespace wav
{
// bits 32 writes floats. False if the file could not be written whole.
inline bool escribe (const juce::AudioBuffer<float>& b, double fs, int bits, const juce::File& f)
{
    f.deleteFile();
    juce::WavAudioFormat formato;
    auto flujo = std::make_unique<juce::FileOutputStream> (f);
    std::unique_ptr<juce::AudioFormatWriter> w (
        formato.createWriterFor (flujo.get(), fs, (unsigned)b.getNumChannels(), bits, {}, 0));
    if (w == nullptr)
        return false;
    flujo.release(); // the writer owns it now
    return w->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
}

// The whole file, or an empty buffer if it cannot be read; fs gets its rate.
inline juce::AudioBuffer<float> lee (const juce::File& f, double* fs = nullptr)
{
    juce::AudioFormatManager formatos;
    formatos.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> r (formatos.createReaderFor (f));
    if (r == nullptr)
        return {};
    juce::AudioBuffer<float> b ((int)r->numChannels, (int)r->lengthInSamples);
    r->read (&b, 0, b.getNumSamples(), 0, true, true);
    if (fs != nullptr)
        *fs = r->sampleRate;
    return b;
}
} // namespace wav
