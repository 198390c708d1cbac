/*
 * Holds the process-wide count whose change makes shared figures discard their kept answers.
 */
#include "platform/kernel/host_figures.h"

namespace kernel {
namespace {
std::atomic<unsigned> generation{0};
} // namespace

void ForgetHostFigures() { ++generation; }

unsigned HostFiguresGeneration() { return generation.load(); }

} // namespace kernel
