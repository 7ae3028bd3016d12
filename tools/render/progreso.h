#pragma once

#include <juce_core/juce_core.h>

namespace render
{
// A one-line bar on standard error, redrawn in place; silent for short files.
class Progreso
{
public:
    Progreso (const juce::String& etiqueta, juce::int64 total, bool visible);
    ~Progreso();

    void avanza (juce::int64 hecho);

private:
    void dibuja (int porCiento) const;

    juce::String etiqueta;
    juce::int64 total;
    bool visible;
    int paso;        // % between drawings
    int ultimo = -1; // % last drawn
};
} // namespace render
