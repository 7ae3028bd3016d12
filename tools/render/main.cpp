/*
 * Entry point of vorkel-render: the arguments are parsed into Opciones and exactly one action
 * runs, checked in the order help, parameter list, demo, single render. Any failure, from parsing
 * or from the chosen action, is printed with the tool's prefix and gives exit status 1.
 */
#include "render/demo.h"
#include "render/opciones.h"
#include "render/render.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
// Returns 1 so callers can pass its result straight out of main as the exit status.
int falla (const juce::String& mensaje)
{
    std::cerr << "vorkel-render: error: " << mensaje << std::endl;
    return 1;
}
} // namespace

int main (int argc, char* argv[])
{
    // Hosting a VST3 needs a message manager: parameter, latency and state calls go through the message thread.
    juce::ScopedJuceInitialiser_GUI iniciaJuce;

    // argv[0] is skipped, and each argument is decoded as UTF-8 before parsing.
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    render::Opciones op;
    auto r = render::leeOpciones (args, op);
    if (r.failed())
        return falla (r.getErrorMessage() + "\nTry 'vorkel-render --help'.");

    // Help is answered before any plug-in is touched, whatever else the arguments ask for.
    if (op.ayuda)
    {
        std::cout << render::textoAyuda();
        return 0;
    }
    if (op.listar)
        r = render::lista (op.plugin);
    else if (op.demo != juce::File())
        r = render::demo (op.demo, op.plugin);
    else
    {
        render::Resumen resumen;
        // The summary is printed only on success; a failed render prints just the error.
        r = render::renderiza (op, resumen);
        if (r.wasOk())
            std::cout << render::textoResumen (resumen);
    }
    return r.failed() ? falla (r.getErrorMessage()) : 0;
}
