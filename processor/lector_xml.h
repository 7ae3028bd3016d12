#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A strict reader for the XML that the plug-in writes for its state and presets: an optional XML declaration, one
// element tree with attributes, whitespace between tags, the five predefined entities and numeric character
// references. Anything else (DTDs, processing instructions, comments, CDATA, text, other encodings, malformed or
// overlong UTF-8) is refused rather than guessed at, since the bytes come from hosts' projects and users' files.
namespace lectorXml
{
// Bounds on what is accepted, so that hostile input costs little time, memory and stack.
constexpr size_t kMaxTexto = 4 * 1024 * 1024; // bytes of text
constexpr int kMaxElementos = 256;            // elements in the whole document
constexpr int kMaxProfundidad = 8;            // levels of nesting, the root being level 1
constexpr int kMaxAtributos = 64;             // attributes on one element
constexpr size_t kMaxNombre = 64;             // bytes of a tag or attribute name (ASCII)
constexpr size_t kMaxValor = 1024;            // bytes of an attribute value once decoded (UTF-8)

struct Nodo
{
    std::string nombre;
    std::vector<std::pair<std::string, std::string>> atributos; // in document order, values decoded to UTF-8
    std::vector<Nodo> hijos;
};

// Reads the root element of the text. A zero byte ends the text, as in the framework's own reader, but every byte
// up to `bytes` must still be valid UTF-8. Returns nothing when the text is refused.
std::optional<Nodo> lee (const char* texto, size_t bytes);

// The leading decimal number of an attribute value, as the framework reads text (0 when there is none), but without
// its signed overflow on long digit runs: too large reads as infinity, too small as 0.
double numero (std::string_view valor);
} // namespace lectorXml
