#pragma once

// Counts the allocations that code inside the loaded module makes on the watching thread. The program that links
// asignaciones.cpp replaces the allocation functions; under a sanitizer, which owns them, nothing is counted.
namespace asignaciones
{
bool disponible();

// Finds the address range of the loaded module whose path ends in the given file name; false while it is not loaded.
bool buscaModulo (const char* archivo = "/Vorkel.so");

struct Vigilancia
{
    Vigilancia();
    ~Vigilancia();
    int cuenta() const;
};
} // namespace asignaciones
