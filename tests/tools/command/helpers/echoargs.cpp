// Test helper: prints the path it was started by, then each argument on a
// line of its own in brackets, so that tests see exactly what a program gets.
#include <cstdio>

int main(int argc, char *argv[])
{
    std::printf("program=%s\n", argv[0]);
    for (int i = 1; i < argc; ++i)
        std::printf("[%s]\n", argv[i]);
    return argc > 1 && argv[1][0] == '!' ? 3 : 0; // "!..." ends with status 3
}
