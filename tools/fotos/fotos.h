#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

// Pictures of the real editor in chosen states, fed the demonstration material as a host would play it.
namespace fotos
{
struct Estado
{
    const char* archivo;                                // PNG name
    bool ingles;                                        // interface language
    bool bateria;                                       // the drum loop, else the noisy voice
    double segundos;                                    // s of material played before the picture
    bool avanzado;                                      // the advanced panel open
    std::vector<std::pair<const char*, float>> ajustes; // parameter ID and plain value
};

// The states the README shows.
const std::vector<Estado>& estados();

// The editor at scale 1 after playing the material through the processor.
juce::Image dibuja (const Estado& e);
} // namespace fotos
