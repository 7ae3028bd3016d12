#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <dlfcn.h>

#include <X11/Xlib.h>

namespace
{
// With no window manager and no host, Xlib's default handler ends the process on the first error, and a bare
// X server lacks atoms that JUCE sets on every window. A host ignores such errors; so do the tests that open
// windows. JUCE loads Xlib at run time, so the handler is set through the same library.
void ignoraErroresDeX()
{
    using PonManejador = XErrorHandler (*) (XErrorHandler);
    if (void* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto pon = reinterpret_cast<PonManejador> (dlsym (x11, "XSetErrorHandler")))
            pon ([] (Display*, XErrorEvent*) { return 0; });
}
} // namespace

// The tests that open windows under Xvfb: a message manager as inside a host, and a quiet X.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    ignoraErroresDeX();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
