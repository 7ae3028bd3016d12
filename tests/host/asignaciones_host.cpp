// The audio path allocates nothing as a host sees it, framework wrapper included: every allocation made by code
// inside the module's own mapped range is counted around each processBlock of the hosted instance. The allocation
// functions are replaced for the whole program, so this test is a program of its own (and runs without ASan).
#include "host/anfitrion.h"

#include <gtest/gtest.h>
#include <link.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

namespace
{
std::atomic<std::uintptr_t> inicioModulo{ 0 }, finModulo{ 0 };
thread_local bool vigilando = false;
thread_local int asignaciones = 0;

void cuenta (void* llamador)
{
    const auto a = reinterpret_cast<std::uintptr_t> (llamador);
    if (vigilando && a >= inicioModulo.load() && a < finModulo.load())
        ++asignaciones;
}
} // namespace

extern "C"
{
    void* malloc (size_t n)
    {
        cuenta (__builtin_return_address (0));
        return __libc_malloc (n);
    }
    void* calloc (size_t n, size_t t)
    {
        cuenta (__builtin_return_address (0));
        return __libc_calloc (n, t);
    }
    void* realloc (void* p, size_t n)
    {
        cuenta (__builtin_return_address (0));
        return __libc_realloc (p, n);
    }
    void* memalign (size_t a, size_t n)
    {
        cuenta (__builtin_return_address (0));
        return __libc_memalign (a, n);
    }
    void* aligned_alloc (size_t a, size_t n)
    {
        cuenta (__builtin_return_address (0));
        return __libc_memalign (a, n);
    }
    int posix_memalign (void** r, size_t a, size_t n)
    {
        cuenta (__builtin_return_address (0));
        *r = __libc_memalign (a, n);
        return *r != nullptr ? 0 : ENOMEM;
    }
    void free (void* p) { __libc_free (p); }
}

using namespace anfitrion;

namespace
{
// The address range of the loaded module's segments.
bool buscaModulo()
{
    return dl_iterate_phdr (
               [] (dl_phdr_info* info, size_t, void*)
               {
                   if (info->dlpi_name == nullptr || std::strstr (info->dlpi_name, "Vorkel.so") == nullptr)
                       return 0;
                   std::uintptr_t inicio = UINTPTR_MAX, fin = 0;
                   for (int i = 0; i < info->dlpi_phnum; ++i)
                       if (info->dlpi_phdr[i].p_type == PT_LOAD)
                       {
                           const auto a = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
                           inicio = std::min<std::uintptr_t> (inicio, a);
                           fin = std::max<std::uintptr_t> (fin, a + info->dlpi_phdr[i].p_memsz);
                       }
                   inicioModulo = inicio;
                   finModulo = fin;
                   return 1;
               },
               nullptr) == 1;
}

struct Caso
{
    int canales;
    int sidechain; // 0 off, 1 mono, 2 stereo
    bool dobles;
};

template <typename T>
int toca (juce::AudioPluginInstance& p, int bloques, juce::Random& azar)
{
    const int canales = std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    juce::AudioBuffer<T> b (canales, 512);
    juce::MidiBuffer midi;
    auto& params = p.getParameters();
    int total = 0;
    for (int k = 0; k < bloques; ++k)
    {
        // The host automates 1 to 5 parameters before every block; only Mode stays put.
        for (int n = 1 + azar.nextInt (5); n > 0; --n)
            params[1 + azar.nextInt (params.size() - 1)]->setValue (azar.nextFloat());
        for (int c = 0; c < canales; ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (c, i, (T)(0.4 * std::sin (0.01 * (i + 512 * k) * (c + 1))));
        asignaciones = 0;
        vigilando = true;
        p.processBlock (b, midi);
        vigilando = false;
        total += asignaciones;
        // The editor's timers and the module's asynchronous updates run between blocks, as in a host.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    return total;
}
} // namespace

TEST (AsignacionesHost, TheCountersSeeTheModulesAllocations)
{
    // Guards the test below against counting nothing: with the module's whole range watched, loading and preparing
    // an instance allocates inside it.
    auto p = carga();
    ASSERT_NE (p, nullptr);
    ASSERT_TRUE (buscaModulo());
    asignaciones = 0;
    vigilando = true;
    p->prepareToPlay (44100.0, 256);
    std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditorIfNeeded());
    vigilando = false;
    EXPECT_GT (asignaciones, 0);
}

TEST (AsignacionesHost, ProcessBlockAllocatesNothingInTheModule)
{
    const Caso casos[] = { { 2, 0, false }, { 2, 1, false }, { 2, 2, true },  { 1, 0, true },
                           { 1, 1, false }, { 1, 2, false }, { 2, 2, false }, { 1, 0, false } };
    juce::Random azar (3);
    for (const auto& c : casos)
        for (int modo = 0; modo < 4; ++modo)
        {
            auto p = carga();
            ASSERT_NE (p, nullptr);
            ASSERT_TRUE (buscaModulo());
            ASSERT_TRUE (ponBuses (*p, c.canales, c.sidechain));
            p->setProcessingPrecision (c.dobles ? juce::AudioProcessor::doublePrecision
                                                : juce::AudioProcessor::singlePrecision);
            ponValor (*parametro (*p, "Mode"), eleccion (modo, 4));
            ponValor (*parametro (*p, "External Sidechain"), c.sidechain > 0 ? 1.0f : 0.0f);
            p->prepareToPlay (48000.0, 512);
            std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            editor->setVisible (true);

            const int n = c.dobles ? toca<double> (*p, 40, azar) : toca<float> (*p, 40, azar);
            EXPECT_EQ (n, 0) << "mode " << modo << ", " << c.canales << " ch, sidechain " << c.sidechain
                             << (c.dobles ? ", double" : ", float");
            editor.reset();
            p->releaseResources();
        }
}
