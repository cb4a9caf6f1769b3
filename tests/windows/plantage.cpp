// A Windows program that ends the way it is told to, for the test of the
// runner that starts Windows programs under Wine:
//   orvane_plantage <acces | fil | pile | code-nul | normal>
// It writes "depart" first, so that a run which fails before reaching its
// fault cannot pass for the fault.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <thread>

namespace
{
void ecrireParNul()
{
    volatile int* volatile adresse = nullptr;
    *adresse = 1;
}

// Deep enough for any stack; the test never passes a negative depth.
[[gnu::noinline]] int descendre (int profondeur)
{
    volatile char tampon[4096];
    tampon[0] = (char) profondeur;
    if (profondeur < 0)
        return 0;
    return descendre (profondeur + 1) + tampon[0];
}
} // namespace

int main (int argc, char** argv)
{
    const char* cas = argc > 1 ? argv[1] : "";
    std::puts ("depart");
    std::fflush (stdout);
    if (std::strcmp (cas, "acces") == 0)
        ecrireParNul();
    else if (std::strcmp (cas, "fil") == 0)
        std::thread (ecrireParNul).join();
    else if (std::strcmp (cas, "pile") == 0)
        std::thread ([] { std::printf ("%d\n", descendre (0)); }).join();
    else if (std::strcmp (cas, "code-nul") == 0)
        // An exception whose code ends in a zero byte: the code the process
        // ends with reads as 0 on the Unix side.
        RaiseException (0xE0000100, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    else if (std::strcmp (cas, "normal") != 0)
        return 2;
    std::puts ("fin");
    return 0;
}
