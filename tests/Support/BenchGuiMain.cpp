// The main of a benchmark that draws (images, painters, Qt Quick scenes):
// one QGuiApplication, then the benchmarks asked for on the command line.
#include <QtGui/QGuiApplication>

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
