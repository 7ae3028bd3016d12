#pragma once

#include "render/medidor.h"
#include "render/opciones.h"

namespace render
{
// Renders op.entrada through the plug-in into op.salida and fills the summary. On failure nothing is left at
// op.salida that was not there before.
juce::Result renderiza (const Opciones& op, Resumen& resumen);

// Prints the plug-in's parameters.
juce::Result lista (const juce::File& plugin);
} // namespace render
