// Debian's static image libraries were compiled for executables: their error printers reach libc's stderr by a
// direct reference that a shared object cannot hold. They get a module-local stderr instead, pointed at libc's one
// when the module loads.
#include <dlfcn.h>

struct _IO_FILE;

extern "C" __attribute__ ((visibility ("hidden"))) _IO_FILE* stderrDelModulo __asm__("stderr");
_IO_FILE* stderrDelModulo = nullptr;

namespace
{
struct EnlaceStderr
{
    EnlaceStderr()
    {
        if (auto* s = dlsym (RTLD_DEFAULT, "stderr"))
            stderrDelModulo = *static_cast<_IO_FILE**> (s);
    }
} enlaceStderr;
} // namespace
