/* A Cortex-M program of the kind the benchmark flashes as its realistic image: it uses
 * what firmware commonly takes from newlib (formatted output and input with floating
 * point, the maths library, sorting, time formatting, the heap), so that its image holds
 * the code and constant tables such programs carry. It never runs: only its bytes matter. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

struct Reading {
    double value;
    long at;
};

static int byValue(const void* a, const void* b)
{
    const double x = ((const struct Reading*)a)->value, y = ((const struct Reading*)b)->value;
    return (x > y) - (x < y);
}

volatile int sink;

int main(void)
{
    char line[160];
    struct Reading* readings = malloc(64 * sizeof *readings);
    for (int i = 0; i < 64; ++i) {
        readings[i].value = sin(i * 0.1) * exp(i / 50.0) + pow(1.01, i) - log1p(i) + atan2(i, 3.0);
        readings[i].at = i * 1000L;
    }
    qsort(readings, 64, sizeof *readings, byValue);
    double sum = 0;
    for (int i = 0; i < 64; ++i) {
        snprintf(line, sizeof line, "%3d %12.6f %+.3e %ld\n", i, readings[i].value, cbrt(readings[i].value),
                 readings[i].at);
        sum += strtod(line + 4, NULL);
        float f;
        int n;
        if (sscanf(line, "%d %f", &n, &f) == 2)
            sum += f * n;
    }
    time_t now = (time_t)(sum * 1000.0);
    struct tm* parts = gmtime(&now);
    strftime(line, sizeof line, "%Y-%m-%dT%H:%M:%S %A %B", parts);
    sink = (int)strlen(line) + (int)mktime(parts) + (int)fmod(sum, 7.0) + (int)tgamma(4.5) + (int)erf(0.5);
    free(readings);
    for (;;)
        ;
}

/* What newlib asks of the system, here as a program without one provides it. */
void _exit(int code)
{
    (void)code;
    for (;;)
        ;
}
