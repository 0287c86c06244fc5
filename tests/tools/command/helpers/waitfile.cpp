// Test helper: waitfile READY RELEASE writes its current folder into READY,
// then waits until the file RELEASE exists (at most two minutes, status 1).
#include <cstdio>
#include <ctime>

#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
    char folder[4096];
    if (!getcwd(folder, sizeof folder))
        return 2;
    // Written under another name and renamed, so READY is never seen half-written.
    char partial[4200];
    std::snprintf(partial, sizeof partial, "%s.partial", argv[1]);
    FILE *ready = std::fopen(partial, "w");
    if (!ready)
        return 2;
    std::fputs(folder, ready);
    std::fclose(ready);
    if (std::rename(partial, argv[1]) != 0)
        return 2;
    const timespec pause{0, 10 * 1000 * 1000};
    for (int i = 0; i < 12000; ++i) {
        if (access(argv[2], F_OK) == 0)
            return 0;
        nanosleep(&pause, nullptr);
    }
    return 1;
}
