#pragma once

#include <dlfcn.h>

// With no window manager and no host, Xlib's default handler ends the process on the first error, and a bare
// X server lacks atoms that JUCE sets on every window. A host ignores such errors; so do the programs here that
// open windows. JUCE loads Xlib at run time, so the handler is set through the same library, declared here by its
// C signature to keep Xlib's macros out of the including code.
inline void ignoraErroresDeX()
{
    using Manejador = int (*) (void* display, void* evento);
    using PonManejador = Manejador (*) (Manejador);
    if (void* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto pon = reinterpret_cast<PonManejador> (dlsym (x11, "XSetErrorHandler")))
            pon ([] (void*, void*) { return 0; });
}
