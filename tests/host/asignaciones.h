#pragma once

// Counts the allocations that code inside the loaded module makes on the watching thread. The program that links
// asignaciones.cpp replaces the allocation functions; under a sanitizer, which owns them, nothing is counted.
namespace asignaciones
{
bool disponible();

// Finds the loaded module's address range; false while it is not loaded.
bool buscaModulo();

struct Vigilancia
{
    Vigilancia();
    ~Vigilancia();
    int cuenta() const;
};
} // namespace asignaciones
