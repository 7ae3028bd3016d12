/*
 * Replaces the C allocation functions for the whole program, unless built for a sanitizer, and
 * forwards each call to glibc's own function. An allocation is counted only while a Vigilancia is
 * alive on the same thread and the code that called the function lies inside the one module range
 * that buscaModulo records. Call buscaModulo before watching: the range starts empty, so nothing
 * matches.
 */
#include "host/asignaciones.h"
#include "host/sanitizado.h"

#include <link.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace
{
// Atomic because buscaModulo writes the range and every thread's allocation calls read it. While
// both ends are zero, no address is in range.
std::atomic<std::uintptr_t> inicioModulo{ 0 }, finModulo{ 0 };
// The flag and the count are per thread, so allocations made on any other thread are never
// counted.
thread_local bool vigilando = false;
thread_local int contadas = 0;
} // namespace

#ifndef VORKEL_SANITIZADO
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
void cuenta (void* llamador)
{
    const auto a = reinterpret_cast<std::uintptr_t> (llamador);
    if (vigilando && a >= inicioModulo.load() && a < finModulo.load())
        ++contadas;
}
} // namespace

extern "C"
{
    void* malloc (size_t n)
    {
        // __builtin_return_address(0) is the code that called malloc, so only allocations made
        // directly from inside the module's range count.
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
#endif

namespace asignaciones
{
bool disponible()
{
#ifdef VORKEL_SANITIZADO
    return false;
#else
    return true;
#endif
}

bool buscaModulo (const char* archivo)
{
    return dl_iterate_phdr (
               [] (dl_phdr_info* info, size_t, void* buscado)
               {
                   const auto* nombre = static_cast<const char*> (buscado);
                   const auto n = info->dlpi_name == nullptr ? 0 : std::strlen (info->dlpi_name);
                   const auto m = std::strlen (nombre);
                   // Matches by suffix. For "/Vorkel.so" (m = 10) and a name "/a/Vorkel.so" (n =
                   // 12), the comparison starts at offset 2. Names shorter than the suffix are
                   // skipped.
                   if (n < m || std::strcmp (info->dlpi_name + n - m, nombre) != 0)
                       return 0;
                   std::uintptr_t inicio = UINTPTR_MAX, fin = 0;
                   // The range runs from the lowest loaded segment to the end of the highest, with
                   // any gaps between them included.
                   for (int i = 0; i < info->dlpi_phnum; ++i)
                       if (info->dlpi_phdr[i].p_type == PT_LOAD)
                       {
                           const auto a = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
                           inicio = std::min<std::uintptr_t> (inicio, a);
                           fin = std::max<std::uintptr_t> (fin, a + info->dlpi_phdr[i].p_memsz);
                       }
                   inicioModulo = inicio;
                   finModulo = fin;
                   // Returning 1 stops the walk, and dl_iterate_phdr hands that value back, so the
                   // first matching module sets the range.
                   return 1;
               },
               const_cast<char*> (archivo)) == 1;
}

Vigilancia::Vigilancia()
{
    contadas = 0;
    vigilando = true;
}

Vigilancia::~Vigilancia() { vigilando = false; }

int Vigilancia::cuenta() const { return contadas; }
} // namespace asignaciones
