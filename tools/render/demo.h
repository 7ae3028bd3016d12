#pragma once

#include <juce_core/juce_core.h>

namespace render
{
// Writes the generated sources into carpeta, renders each through the plug-in and prints the summaries.
juce::Result demo (const juce::File& carpeta, const juce::File& plugin);
} // namespace render
