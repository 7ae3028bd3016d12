#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The plug-in as a DAW sees it: a VST3 module loaded through the framework's hosting, reached only through the
// host-side interfaces.
namespace render
{
std::unique_ptr<juce::AudioPluginInstance> cargaPlugin (const juce::File& bundle, double fs, int bloque,
                                                        juce::String& error);

// Main bus mono or stereo after the file, the "Sidechain" bus disabled (0 channels), mono or stereo.
juce::Result ponBuses (juce::AudioPluginInstance& p, int canales, int canalesSidechain);

juce::Result cargaEstado (juce::AudioPluginInstance& p, const juce::File& archivo);

// A factory preset by its English or Spanish name (any case), else a user preset file; bypass and delta stay.
juce::Result aplicaPreset (juce::AudioPluginInstance& p, const juce::String& nombre);

// nombre is the parameter's ID, or its name as the host shows it in any case; valor in plain units: the number
// itself, or the index (or text) of a choice or switch.
juce::Result ponParametro (juce::AudioPluginInstance& p, const juce::String& id, const juce::String& valor);

// Pumps the message loop until the latency the module reports has settled; returns it in samples.
int esperaLatencia (juce::AudioPluginInstance& p);

juce::String listaParametros (juce::AudioPluginInstance& p);
} // namespace render
