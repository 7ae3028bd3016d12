#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace render
{
// One --set as typed; the plug-in decides later whether the ID or name and the value make sense.
struct Ajuste
{
    juce::String id, valor;
};

struct Opciones
{
    juce::File entrada, salida;
    juce::File plugin;
    std::vector<Ajuste> ajustes;
    juce::String preset;  // a factory preset's name or a preset file; none when empty
    juce::File estado;    // none when not given
    juce::File sidechain; // none when not given
    int bloque = 512;     // samples
    bool alinear = false;
    juce::File demo; // none when not given
    bool listar = false;
    bool ayuda = false;
};

// Reads the arguments after the program name. Files are only checked when they are opened.
juce::Result leeOpciones (const juce::StringArray& args, Opciones& op);

juce::String textoAyuda();

// The installed module when there is one, else the build tree's copy.
juce::File pluginPorDefecto();
} // namespace render
