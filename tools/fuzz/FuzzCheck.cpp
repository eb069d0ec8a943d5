/*
 * Defines the globals fail() reads, with defaults until a driver sets them.
 */
#include "FuzzCheck.h"

namespace Velto::Fuzz {
std::vector<uint8_t> *currentInput = nullptr;
const char *harnessName = "harness";
} // namespace Velto::Fuzz
