/* Preloaded into Ardour's headless session tool, which has no Lua call that
   tells whether the session holds unsaved changes: every call of
   ARDOUR::Session::set_dirty() (what marks it modified, and what asks to save
   on quitting) is written with its time to the file named by
   ORVANE_SONDE_SESSION, then handed to Ardour's own function. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

void _ZN6ARDOUR7Session9set_dirtyEv (void* session)
{
    static void (*origine) (void*) = NULL;
    const char* chemin = getenv ("ORVANE_SONDE_SESSION");

    if (origine == NULL)
        origine = (void (*) (void*)) dlsym (RTLD_NEXT, "_ZN6ARDOUR7Session9set_dirtyEv");

    if (chemin != NULL)
    {
        struct timespec t;
        clock_gettime (CLOCK_MONOTONIC, &t);
        FILE* f = fopen (chemin, "a");

        if (f != NULL)
        {
            fprintf (f, "set_dirty %lld\n", (long long) t.tv_sec * 1000 + t.tv_nsec / 1000000);
            fclose (f);
        }
    }

    if (origine != NULL)
        origine (session);
}
