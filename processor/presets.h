#pragma once

#include "processor/presets_fabrica.h"

#include <juce_core/juce_core.h>

class VorkelAudioProcessor;

// User preset files: where they live, which are listed, and how a chosen name becomes a file.
namespace presets
{
const juce::String kExtension = ".vpreset";
constexpr juce::int64 kBytesMax = 64 * 1024; // a preset is a few KB; anything larger is not one of ours

// Quorvenhaldt/Vorkel/Presets under the user's documents folder. Not created here.
juce::File carpeta();

// The "*.vpreset" files directly in the folder (case-sensitive), sorted by full path in code-point order.
// A missing folder lists nothing and is not created.
juce::Array<juce::File> lista (const juce::File& carpeta);

// The file the save dialog starts at: the current preset name, else "Preset".
juce::File propuesto (const juce::File& carpeta, const juce::String& presetName);

// A chosen name that does not end in ".vpreset" has its extension (from the last dot) replaced.
juce::File conExtension (const juce::File& elegido);
} // namespace presets
