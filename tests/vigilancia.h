#pragma once

// Counts the allocations and mutex locks made on the current thread while a Vigilancia lives. Include it in exactly
// one source file of a test program: it replaces the global allocation functions and pthread_mutex_lock.
#include <dlfcn.h>
#include <pthread.h>

#include <cstdlib>
#include <new>

namespace
{
thread_local bool vigilando = false;
thread_local int asignaciones = 0;
thread_local int cerrojos = 0;

void* asigna (std::size_t n)
{
    if (vigilando)
        ++asignaciones;
    if (void* p = std::malloc (n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t n) { return asigna (n); }
void* operator new[] (std::size_t n) { return asigna (n); }
void* operator new (std::size_t n, const std::nothrow_t&) noexcept
{
    if (vigilando)
        ++asignaciones;
    return std::malloc (n == 0 ? 1 : n);
}
void* operator new[] (std::size_t n, const std::nothrow_t&) noexcept
{
    if (vigilando)
        ++asignaciones;
    return std::malloc (n == 0 ? 1 : n);
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

extern "C" int pthread_mutex_lock (pthread_mutex_t* m)
{
    using Real = int (*) (pthread_mutex_t*);
    static Real real = reinterpret_cast<Real> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (vigilando)
        ++cerrojos;
    return real (m);
}

namespace
{
struct Vigilancia
{
    Vigilancia()
    {
        asignaciones = cerrojos = 0;
        vigilando = true;
    }
    ~Vigilancia() { vigilando = false; }
};

} // namespace
