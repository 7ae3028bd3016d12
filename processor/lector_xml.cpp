/*
 * Reads a saved state's XML text strictly, within fixed bounds, into a tree of Nodo. lee refuses
 * null or oversize input, text that is not valid UTF-8 throughout, and text holding characters XML
 * forbids before its first zero byte; it then hands the text up to that byte to Lector. Lector
 * walks it once through an optional byte order mark and declaration and one root element whose
 * content is only whitespace and child elements, refusing at the first surprise or exceeded bound.
 * numero reads a number from an attribute value alike in every locale.
 */
#include "processor/lector_xml.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string>

namespace lectorXml
{
namespace
{
    // Highest Unicode code point; a numeric reference that accumulates past it is refused at once,
    // which also keeps the sum far from overflowing char32_t.
    constexpr char32_t kMaxCodigo = 0x10FFFF;

    // The characters XML allows, as raw text or as references; surrogates never get this far.
    bool caracterXml (char32_t c)
    {
        if (c < 0x20)
            return c == '\t' || c == '\n' || c == '\r';
        return c != 0xFFFE && c != 0xFFFF;
    }

    // Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. Returns the length of the sequence at
    // `p` and its code point, or 0 when it is malformed.
    size_t decodifica (const unsigned char* p, const unsigned char* fin, char32_t& c)
    {
        const auto b = p[0];
        if (b < 0x80)
        {
            c = b;
            return 1;
        }

        size_t n;
        unsigned char menor = 0x80, mayor = 0xBF; // the allowed range of the second byte
        // Lead bytes below C2 are continuations or overlong two-byte starts, and those above F4 go
        // past U+10FFFF, so both return 0.
        if (b >= 0xC2 && b <= 0xDF)
            n = 2;
        else if (b >= 0xE0 && b <= 0xEF)
        {
            n = 3;
            // Example: E0 80 80 would spell U+0000 in three bytes; with the second byte at least
            // A0, E0 starts no lower than U+0800. Likewise ED keeps to ED 9F BF, U+D7FF, below the
            // surrogates.
            if (b == 0xE0)
                menor = 0xA0; // overlong below
            else if (b == 0xED)
                mayor = 0x9F; // surrogates above
        }
        else if (b >= 0xF0 && b <= 0xF4)
        {
            n = 4;
            if (b == 0xF0)
                menor = 0x90; // overlong below
            else if (b == 0xF4)
                mayor = 0x8F; // beyond U+10FFFF above
        }
        else
            return 0;

        // The length is checked before p[1] is read, so a sequence cut off by the end of the
        // buffer is malformed rather than read past.
        if ((size_t)(fin - p) < n || p[1] < menor || p[1] > mayor)
            return 0;

        // The lead keeps its payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
        // Example: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = U+00E9.
        c = b & (0xFF >> (n + 1));
        for (size_t i = 1; i < n; ++i)
        {
            if ((p[i] & 0xC0) != 0x80)
                return 0;
            c = (c << 6) | (p[i] & 0x3F);
        }
        return n;
    }

    void codifica (char32_t c, std::string& destino)
    {
        if (c < 0x80)
            destino += (char)c;
        else if (c < 0x800)
        {
            destino += (char)(0xC0 | (c >> 6));
            destino += (char)(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            destino += (char)(0xE0 | (c >> 12));
            destino += (char)(0x80 | ((c >> 6) & 0x3F));
            destino += (char)(0x80 | (c & 0x3F));
        }
        else
        {
            destino += (char)(0xF0 | (c >> 18));
            destino += (char)(0x80 | ((c >> 12) & 0x3F));
            destino += (char)(0x80 | ((c >> 6) & 0x3F));
            destino += (char)(0x80 | (c & 0x3F));
        }
    }

    // Every byte is valid UTF-8; before the first zero byte, every character is one XML allows.
    bool textoValido (const unsigned char* p, const unsigned char* finTexto, const unsigned char* fin)
    {
        while (p < fin)
        {
            char32_t c;
            const auto n = decodifica (p, fin, c);
            // Bytes past the first zero are decoded but not checked as characters, so zero padding
            // after the document passes while a stray control before it fails.
            if (n == 0 || (p < finTexto && !caracterXml (c)))
                return false;
            p += n;
        }
        return true;
    }

    // Name characters are ASCII only: any byte of a multibyte UTF-8 sequence ends or refuses a
    // name.
    bool letraInicial (char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':'; }

    bool letraNombre (char c) { return letraInicial (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

    bool espacio (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // The text has been checked as a whole; this walks it once, refusing at the first surprise.
    class Lector
    {
    public:
        Lector (const char* inicio, const char* final)
            : p (inicio)
            , fin (final)
        {
        }

        std::optional<Nodo> documento()
        {
            if (sigue ("\xEF\xBB\xBF"))
                p += 3;
            // A declaration counts only when "<?xml" is followed by whitespace; any other
            // processing instruction reaches elemento and is refused there, since '?' cannot start
            // a name.
            if (sigue ("<?xml") && p + 5 < fin && espacio (p[5]))
            {
                p += 5;
                if (!declaracion())
                    return std::nullopt;
            }
            saltaEspacios();

            Nodo raiz;
            if (!elemento (raiz, 1))
                return std::nullopt;
            saltaEspacios();
            // Only whitespace may follow the root: a trailing comment or a second element refuses
            // the whole text.
            if (p != fin)
                return std::nullopt;
            return raiz;
        }

    private:
        bool sigue (const char* s) const
        {
            const auto n = std::strlen (s);
            return (size_t)(fin - p) >= n && std::memcmp (p, s, n) == 0;
        }

        bool saltaEspacios()
        {
            const auto antes = p;
            while (p < fin && espacio (*p))
                ++p;
            return p != antes;
        }

        bool nombre (std::string& destino)
        {
            if (p == fin || !letraInicial (*p))
                return false;
            const auto inicio = p;
            while (p < fin && letraNombre (*p))
                if ((size_t)(++p - inicio) > kMaxNombre)
                    return false;
            destino.assign (inicio, p);
            return true;
        }

        // After "&": one of the five predefined entities or a numeric reference, up to and including ";".
        bool referencia (std::string& destino)
        {
            static const struct
            {
                const char* nombre;
                char caracter;
            } kPredefinidas[] = {
                { "amp;", '&' }, { "lt;", '<' }, { "gt;", '>' }, { "quot;", '"' }, { "apos;", '\'' }
            };
            // The predefined entities are tried first; anything else after & must be a numeric
            // reference, so "&nbsp;" is refused.
            for (const auto& e : kPredefinidas)
                if (sigue (e.nombre))
                {
                    p += std::strlen (e.nombre);
                    destino += e.caracter;
                    return true;
                }

            if (p == fin || *p != '#')
                return false;
            ++p;
            // Only a lowercase x marks hex: "&#X41;" fails on X as a decimal digit.
            const bool hex = p < fin && *p == 'x';
            if (hex)
                ++p;

            char32_t c = 0;
            int cifras = 0;
            for (; p < fin && *p != ';'; ++p, ++cifras)
            {
                int cifra;
                if (*p >= '0' && *p <= '9')
                    cifra = *p - '0';
                else if (hex && *p >= 'a' && *p <= 'f')
                    cifra = *p - 'a' + 10;
                else if (hex && *p >= 'A' && *p <= 'F')
                    cifra = *p - 'A' + 10;
                else
                    return false;
                c = c * (hex ? 16 : 10) + (char32_t)cifra;
                // Checked after every digit, so leading zeros are harmless and "&#99999999;" stops
                // at its seventh digit, the first to pass U+10FFFF.
                if (c > kMaxCodigo)
                    return false;
            }
            // An unterminated reference, "&#;", a surrogate such as "&#xD800;", or a character XML
            // forbids such as "&#1;" is refused. Example: "&#233;" or "&#xE9;" appends C3 A9.
            if (p == fin || cifras == 0 || (c >= 0xD800 && c <= 0xDFFF) || !caracterXml (c))
                return false;
            ++p;
            codifica (c, destino);
            return true;
        }

        // name = "value" or name = 'value'
        bool atributo (std::string& nombreAtributo, std::string& valor)
        {
            if (!nombre (nombreAtributo))
                return false;
            saltaEspacios();
            if (p == fin || *p != '=')
                return false;
            ++p;
            saltaEspacios();
            if (p == fin || (*p != '"' && *p != '\''))
                return false;
            // Either quote may open the value; only the same one closes it, so the other may
            // appear raw inside.
            const char comilla = *p++;

            for (;;)
            {
                if (p == fin || *p == '<')
                    return false;
                if (*p == comilla)
                    break;
                if (*p == '&')
                {
                    ++p;
                    if (!referencia (valor))
                        return false;
                }
                else
                    valor += *p++;
                // Bytes are counted, not characters, after each step, so a reference adding up to
                // four bytes can push a value over kMaxValor and refuse it. Whitespace inside a
                // value is kept as written.
                if (valor.size() > kMaxValor)
                    return false;
            }
            ++p;
            return true;
        }

        // After "<?xml ": the version, encoding and standalone pseudo-attributes up to "?>". The text is read as
        // UTF-8 whatever it declares, so another encoding is refused.
        bool declaracion()
        {
            // The declaration is accepted only once a version attribute has been seen; the three
            // names may come in any order.
            bool version = false;
            for (;;)
            {
                saltaEspacios();
                if (sigue ("?>"))
                {
                    p += 2;
                    return version;
                }
                std::string n, v;
                if (!atributo (n, v))
                    return false;
                if (n == "version")
                    version = true;
                else if (n == "encoding")
                {
                    // Only UTF-8 in either case of its letters passes: "utf-8" does, "UTF8" and
                    // "ISO-8859-1" do not.
                    if (v.size() != 5 || (v[0] | 0x20) != 'u' || (v[1] | 0x20) != 't' || (v[2] | 0x20) != 'f' ||
                        v[3] != '-' || v[4] != '8')
                        return false;
                }
                else if (n != "standalone")
                    return false;
            }
        }

        // At "<" of an element of the given nesting level.
        bool elemento (Nodo& nodo, int nivel)
        {
            // The element count covers the whole document, not one parent, and is bumped before
            // any other check.
            if (nivel > kMaxProfundidad || ++elementos > kMaxElementos || p == fin || *p != '<')
                return false;
            ++p;
            if (!nombre (nodo.nombre))
                return false;

            for (;;)
            {
                const bool separado = saltaEspacios();
                if (sigue ("/>"))
                {
                    p += 2;
                    return true;
                }
                if (p < fin && *p == '>')
                {
                    ++p;
                    break;
                }
                // Each attribute needs whitespace before it, so <a x="1"y="2"> is refused; a
                // repeated name is kept, in the order written.
                if (!separado || (int)nodo.atributos.size() == kMaxAtributos)
                    return false;
                nodo.atributos.emplace_back();
                if (!atributo (nodo.atributos.back().first, nodo.atributos.back().second))
                    return false;
            }

            // Content: only child elements and whitespace, then the matching end tag.
            for (;;)
            {
                saltaEspacios();
                if (sigue ("</"))
                {
                    p += 2;
                    std::string cierre;
                    if (!nombre (cierre) || cierre != nodo.nombre)
                        return false;
                    saltaEspacios();
                    if (p == fin || *p != '>')
                        return false;
                    ++p;
                    return true;
                }
                // Comments, CDATA, declarations and processing instructions fail here, as does text.
                if (fin - p < 2 || *p != '<' || !letraInicial (p[1]))
                    return false;
                nodo.hijos.emplace_back();
                if (!elemento (nodo.hijos.back(), nivel + 1))
                    return false;
            }
        }

        const char* p;
        const char* const fin;
        int elementos = 0;
    };
} // namespace

std::optional<Nodo> lee (const char* texto, size_t bytes)
{
    if (texto == nullptr || bytes > kMaxTexto)
        return std::nullopt;

    const auto* u = reinterpret_cast<const unsigned char*> (texto);
    const auto* cero = std::memchr (texto, 0, bytes);
    // The text ends at the first zero byte: a buffer holding "<A/>" and then zero padding reads as
    // "<A/>".
    const auto* finTexto = cero != nullptr ? static_cast<const char*> (cero) : texto + bytes;
    if (!textoValido (u, reinterpret_cast<const unsigned char*> (finTexto), u + bytes))
        return std::nullopt;

    return Lector (texto, finTexto).documento();
}
} // namespace lectorXml

// Reads the longest leading number the grammar allows and ignores the rest: " 12abc" gives 12,
// "1e" gives 1, and text with no digits, such as "-" or "abc", gives 0.
double lectorXml::numero (std::string_view valor)
{
    size_t i = 0;
    const auto digitos = [&]
    {
        const size_t desde = i;
        while (i < valor.size() && valor[i] >= '0' && valor[i] <= '9')
            ++i;
        return i > desde;
    };
    while (i < valor.size() && (valor[i] == ' ' || valor[i] == '\t' || valor[i] == '\n' || valor[i] == '\r'))
        ++i;
    const size_t inicio = i;
    const bool negativo = i < valor.size() && valor[i] == '-';
    if (i < valor.size() && (valor[i] == '+' || valor[i] == '-'))
        ++i;
    // Compares three letters without case, so "Infinity" and "-INF" read as infinities, and "nan"
    // or "NaN" as a quiet NaN whatever its sign.
    const auto palabra = [&] (const char* p)
    {
        for (size_t k = 0; k < 3; ++k)
            if (i + k >= valor.size() || (valor[i + k] | 0x20) != p[k])
                return false;
        return true;
    };
    if (palabra ("nan"))
        return std::numeric_limits<double>::quiet_NaN();
    if (palabra ("inf"))
        return negativo ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    bool hay = digitos();
    if (i < valor.size() && valor[i] == '.')
    {
        ++i;
        hay = digitos() || hay;
    }
    if (!hay)
        return 0.0;
    if (const size_t antes = i; i < valor.size() && (valor[i] == 'e' || valor[i] == 'E'))
    {
        ++i;
        if (i < valor.size() && (valor[i] == '+' || valor[i] == '-'))
            ++i;
        if (!digitos())
            i = antes;
    }

    // Read in the C locale: a host may have set another decimal separator for the process.
    static const locale_t c = newlocale (LC_ALL_MASK, "C", (locale_t)0);
    // Only the matched prefix reaches strtod_l, so "0x1A" reads as 0 rather than as hex, and "1,5"
    // as 1 in any locale; a value beyond double range, such as "1e999", comes back as infinity.
    const std::string texto (valor.substr (inicio, i - inicio));
    return c != (locale_t)0 ? strtod_l (texto.c_str(), nullptr, c) : 0.0;
}
