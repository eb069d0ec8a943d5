// The main of a benchmark whose code needs a Qt event loop object (queued
// signals, threads with event loops, QCoro): one QCoreApplication, then the
// benchmarks asked for on the command line.
#include <QtCore/QCoreApplication>

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
