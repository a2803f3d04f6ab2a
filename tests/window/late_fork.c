/* Preloaded into pathwick-snapshot: its fork number PATHWICK_LATE_FORK (1 for
   the first) returns in the parent only once a signal is pending, as if the
   tool had lost the processor right after fork and a Ctrl-C had come then.
   The child goes on at once. The preload is taken out of the environment, so
   that the children do not get it. */
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int Late;  /* which fork is late; 0: none */
static int Forks; /* forks so far */

/* LD_PRELOAD less the entries that name this library. */
__attribute__((constructor)) static void TakeOutOfEnvironment(void)
{
    const char* Which = getenv("PATHWICK_LATE_FORK");
    Late = Which ? atoi(Which) : 0;
    unsetenv("PATHWICK_LATE_FORK");
    const char* Preload = getenv("LD_PRELOAD");
    if (!Preload)
        return;
    char Rest[4096] = "";
    char Copy[4096];
    strncpy(Copy, Preload, sizeof Copy - 1);
    Copy[sizeof Copy - 1] = '\0';
    for (char *Save = NULL, *Entry = strtok_r(Copy, " :", &Save); Entry; Entry = strtok_r(NULL, " :", &Save)) {
        if (strstr(Entry, "late_fork"))
            continue;
        if (Rest[0])
            strncat(Rest, ":", sizeof Rest - strlen(Rest) - 1);
        strncat(Rest, Entry, sizeof Rest - strlen(Rest) - 1);
    }
    if (Rest[0])
        setenv("LD_PRELOAD", Rest, 1);
    else
        unsetenv("LD_PRELOAD");
}

pid_t fork(void)
{
    pid_t (*RealFork)(void) = (pid_t(*)(void))dlsym(RTLD_NEXT, "fork");
    const pid_t Pid = RealFork();
    if (Pid <= 0 || ++Forks != Late)
        return Pid;
    /* A signal that is not blocked is handled in the sleep and may end the
       process here; a blocked one stays pending and ends the wait. */
    for (int Waited = 0; Waited < 60000; ++Waited) {
        sigset_t Pending;
        if (sigpending(&Pending) == 0 && (sigismember(&Pending, SIGINT) || sigismember(&Pending, SIGTERM)))
            break;
        const struct timespec Millisecond = {0, 1000000};
        nanosleep(&Millisecond, NULL);
    }
    return Pid;
}
