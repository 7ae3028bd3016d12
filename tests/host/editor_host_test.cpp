// The editor as a host shows it: the built module's view embedded in a host window, read from the screen and
// clicked through the X server, while audio runs.
#include "host/anfitrion.h"
#include "vigilancia.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <thread>

using namespace anfitrion;

namespace
{
constexpr int kBloque = 512;
const juce::Colour kLila{ 0xffc6b2f2 }; // what comes out, in the wave view

// Design coordinates of the editor at scale 1.
const juce::Rectangle<int> kEnvolvente{ 24, 112, 570, 234 }; // the wave view's envelope area
const juce::Point<int> kBotonAvanzado{ 767, 489 };
const juce::Point<int> kBotonEscuchar{ 836, 665 }; // in the advanced panel

void espera (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

// The X server as a user meets it: the pixels on the screen and a real pointer.
struct Pantalla
{
    Pantalla()
        : x (XOpenDisplay (nullptr))
    {
    }
    ~Pantalla()
    {
        if (x != nullptr)
            XCloseDisplay (x);
    }

    int cuenta (juce::Rectangle<int> zona, juce::Colour color, int tolerancia = 8) const
    {
        XImage* img = XGetImage (x, DefaultRootWindow (x), zona.getX(), zona.getY(), (unsigned)zona.getWidth(),
                                 (unsigned)zona.getHeight(), AllPlanes, ZPixmap);
        if (img == nullptr)
            return -1;
        int n = 0;
        for (int j = 0; j < zona.getHeight(); ++j)
            for (int i = 0; i < zona.getWidth(); ++i)
            {
                const auto v = XGetPixel (img, i, j);
                const int r = (int)((v >> 16) & 0xff), g = (int)((v >> 8) & 0xff), b = (int)(v & 0xff);
                n += std::abs (r - color.getRed()) <= tolerancia && std::abs (g - color.getGreen()) <= tolerancia &&
                     std::abs (b - color.getBlue()) <= tolerancia;
            }
        XDestroyImage (img);
        return n;
    }

    void clic (juce::Point<int> donde) const
    {
        XTestFakeMotionEvent (x, -1, donde.x, donde.y, CurrentTime);
        XTestFakeButtonEvent (x, 1, True, CurrentTime);
        XTestFakeButtonEvent (x, 1, False, CurrentTime);
        XFlush (x);
        espera (300);
    }

    Display* x;
};

// One instance in a host, its editor on a window of the host's at a given place.
struct Sesion
{
    explicit Sesion (juce::Point<int> lugar = { 0, 0 })
        : p (carga())
        , donde (lugar)
    {
        if (p != nullptr)
            p->prepareToPlay (48000.0, kBloque);
    }

    ~Sesion() { cierra(); }

    void abre()
    {
        editor.reset (p->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (donde);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        espera (500);
    }

    void cierra() { editor.reset(); }

    // A point of the design on the screen.
    juce::Point<int> enPantalla (juce::Point<int> diseno) const
    {
        const float s = (float)editor->getWidth() / 900.0f;
        return editor->getScreenPosition() + (diseno.toFloat() * s).roundToInt();
    }

    juce::Rectangle<int> enPantalla (juce::Rectangle<int> diseno) const
    {
        const float s = (float)editor->getWidth() / 900.0f;
        return (diseno.toFloat() * s).getSmallestIntegerContainer() + editor->getScreenPosition();
    }

    // One block of a tone on both channels; returns the output's peak in dB.
    double toca (double db)
    {
        juce::AudioBuffer<float> b (std::max (2, p->getTotalNumInputChannels()), kBloque);
        b.clear();
        for (int i = 0; i < kBloque; ++i)
            for (int c = 0; c < 2; ++c)
                b.setSample (c, i, seno (pos + i, 440.0, db));
        pos += kBloque;
        juce::MidiBuffer midi;
        p->processBlock (b, midi);
        return juce::Decibels::gainToDecibels (b.getMagnitude (0, 0, kBloque), -200.0f);
    }

    std::unique_ptr<juce::AudioPluginInstance> p;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Point<int> donde;
    int pos = 0;
};

// Plays bursts into the sessions from an audio thread of its own, block by block in real time, until stopped.
struct Reproduccion
{
    explicit Reproduccion (std::vector<Sesion*> s)
        : sesiones (std::move (s))
        , hilo (
              [this]
              {
                  for (int k = 0; !parar; ++k)
                  {
                      for (auto* sesion : sesiones)
                          sesion->toca (k % 40 < 20 ? -6.0 : -70.0);
                      std::this_thread::sleep_for (std::chrono::microseconds (10667)); // 512 samples at 48 kHz
                  }
              })
    {
    }
    ~Reproduccion()
    {
        parar = true;
        hilo.join();
    }

    std::vector<Sesion*> sesiones;
    std::atomic<bool> parar{ false };
    std::thread hilo;
};
} // namespace

TEST (EditorHost, OpensWhileAudioRunsAndShowsTheColumns)
{
    Pantalla pantalla;
    ASSERT_NE (pantalla.x, nullptr);
    Sesion s;
    ASSERT_NE (s.p, nullptr);
    s.abre();
    EXPECT_EQ (s.editor->getWidth(), 900);
    EXPECT_EQ (s.editor->getHeight(), 540);
    // Before any audio there is no lilac in the envelope; the columns bring it within a second.
    EXPECT_LT (pantalla.cuenta (s.enPantalla (kEnvolvente), kLila), 20);

    Reproduccion audio ({ &s });
    int lila = 0;
    for (int t = 0; t < 20 && lila < 500; ++t)
    {
        espera (100);
        lila = pantalla.cuenta (s.enPantalla (kEnvolvente), kLila);
    }
    EXPECT_GT (lila, 500);
}

TEST (EditorHost, TwoInstancesShowTheirEditorsAtOnce)
{
    Pantalla pantalla;
    Sesion a ({ 0, 0 }), b ({ 0, 600 });
    ASSERT_NE (a.p, nullptr);
    ASSERT_NE (b.p, nullptr);
    Reproduccion audio ({ &a, &b });
    a.abre();
    b.abre();
    espera (1000);
    EXPECT_GT (pantalla.cuenta (a.enPantalla (kEnvolvente), kLila), 500);
    EXPECT_GT (pantalla.cuenta (b.enPantalla (kEnvolvente), kLila), 500);
}

TEST (EditorHost, ReopensWithThePanelAndTheScaleItWasLeftWith)
{
    Pantalla pantalla;
    Sesion s;
    ASSERT_NE (s.p, nullptr);
    s.abre();
    pantalla.clic (s.enPantalla (kBotonAvanzado));
    EXPECT_EQ (s.editor->getHeight(), 800);

    // The host makes the window larger, keeping its shape.
    s.editor->setSize (1350, 1200);
    espera (300);
    s.cierra();
    espera (200);

    s.abre();
    EXPECT_EQ (s.editor->getWidth(), 1350);
    EXPECT_EQ (s.editor->getHeight(), 1200);

    // The state the host saves carries both for the next session.
    juce::MemoryBlock estado;
    s.p->getStateInformation (estado);
    Sesion otra ({ 0, 0 });
    ASSERT_NE (otra.p, nullptr);
    otra.p->setStateInformation (estado.getData(), (int)estado.getSize());
    s.cierra();
    otra.abre();
    EXPECT_EQ (otra.editor->getWidth(), 1350);
    EXPECT_EQ (otra.editor->getHeight(), 1200);
}

TEST (EditorHost, ClosingTheEditorSwitchesListenOff)
{
    Pantalla pantalla;
    Sesion s;
    ASSERT_NE (s.p, nullptr);
    constexpr double kTonoDb = -60.0; // under the default threshold: the gate takes it down 40 dB
    for (int i = 0; i < 40; ++i)
        s.toca (kTonoDb);
    const double cerrada = s.toca (kTonoDb);
    ASSERT_LT (cerrada, kTonoDb - 30.0);

    s.abre();
    pantalla.clic (s.enPantalla (kBotonAvanzado));
    pantalla.clic (s.enPantalla (kBotonEscuchar));
    // LISTEN plays what the detector hears: here the track itself, ungated.
    for (int i = 0; i < 40; ++i)
        s.toca (kTonoDb);
    EXPECT_NEAR (s.toca (kTonoDb), kTonoDb, 1.0);

    s.cierra();
    for (int i = 0; i < 40; ++i)
        s.toca (kTonoDb);
    EXPECT_LT (s.toca (kTonoDb), kTonoDb - 30.0);
}

// The framework's wrappers on both sides of the module allocate and lock a little in every block, editor or not;
// the plug-in's own callback must add nothing to that while its editor refreshes and the user changes settings.
TEST (EditorHost, TheOpenEditorAddsNoAllocationNorLockToTheAudioThread)
{
    for (const float modo : { 3.0f, 0.0f }) // GENERAL, KICK
    {
        Sesion s;
        ASSERT_NE (s.p, nullptr);
        ponValor (*parametro (*s.p, "Mode"), modo / 3.0f);

        // Allocations and locks in 150 blocks played in real time, after a few to warm up.
        const auto mide = [&s]
        {
            std::atomic<bool> hecho{ false };
            std::pair<int, int> cuenta{ 0, 0 };
            std::thread audio (
                [&]
                {
                    juce::AudioBuffer<float> b (std::max (2, s.p->getTotalNumInputChannels()), kBloque);
                    juce::MidiBuffer midi;
                    for (int k = -10; k < 150; ++k)
                    {
                        for (int i = 0; i < kBloque; ++i)
                            for (int c = 0; c < 2; ++c)
                                b.setSample (c, i, seno (s.pos + i, 440.0, (k + 40) % 40 < 20 ? -6.0 : -70.0));
                        s.pos += kBloque;
                        Vigilancia v;
                        s.p->processBlock (b, midi);
                        if (k >= 0)
                        {
                            cuenta.first += asignaciones;
                            cuenta.second += cerrojos;
                        }
                        std::this_thread::sleep_for (std::chrono::microseconds (10667));
                    }
                    hecho = true;
                });
            for (int t = 0; !hecho; ++t)
            {
                espera (20);
                if (t == 20)
                    ponValor (*parametro (*s.p, "Threshold"), 0.75f);
            }
            audio.join();
            return cuenta;
        };

        const auto sinEditor = mide();
        s.abre();
        const auto conEditor = mide();
        EXPECT_EQ (conEditor.first, sinEditor.first) << "allocations, mode " << modo;
        EXPECT_EQ (conEditor.second, sinEditor.second) << "locks, mode " << modo;
        s.cierra();
    }
}
