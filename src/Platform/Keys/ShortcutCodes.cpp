/*
 * Converts between stored shortcut codes and X keysyms by searching one table in either direction,
 * so the two stay inverse: 36 gives 0xff0d, and 0xff0d gives 36. The search stops at the first
 * match, and a new key needs just one new row and a larger array size.
 */
#include "Platform/Keys/ShortcutCodes.h"

#include <array>
#include <utility>

namespace Velto::Platform::Keys {

namespace {

// Portable code and the keysym of the key's unshifted symbol.
constexpr std::array<std::pair<int, quint32>, 77> table{{
    {0, 'a'},      {1, 's'},      {2, 'd'},      {3, 'f'},      {4, 'h'},      {5, 'g'},      {6, 'z'},
    {7, 'x'},      {8, 'c'},      {9, 'v'},      {11, 'b'},     {12, 'q'},     {13, 'w'},     {14, 'e'},
    {15, 'r'},     {16, 'y'},     {17, 't'},     {18, '1'},     {19, '2'},     {20, '3'},     {21, '4'},
    {22, '6'},     {23, '5'},     {24, '='},     {25, '9'},     {26, '7'},     {27, '-'},     {28, '8'},
    {29, '0'},     {30, ']'},     {31, 'o'},     {32, 'u'},     {33, '['},     {34, 'i'},     {35, 'p'},
    {36, 0xff0d},  {37, 'l'},     {38, 'j'},     {39, '\''},    {40, 'k'},     {41, ';'},     {42, '\\'},
    {43, ','},     {44, '/'},     {45, 'n'},     {46, 'm'},     {47, '.'},     {48, 0xff09},  {49, ' '},
    {50, '`'},     {51, 0xff08},  {53, 0xff1b},  {96, 0xffc2},  {97, 0xffc3},  {98, 0xffc4},  {99, 0xffc0},
    {100, 0xffc5}, {101, 0xffc6}, {103, 0xffc8}, {109, 0xffc7}, {111, 0xffc9}, {115, 0xff50}, {116, 0xff55},
    {117, 0xffff}, {118, 0xffc1}, {119, 0xff57}, {120, 0xffbf}, {121, 0xff56}, {122, 0xffbe}, {123, 0xff51},
    {124, 0xff53}, {125, 0xff54}, {126, 0xff52}, {76, 0xff8d},  {105, 0xffca}, {107, 0xffcb}, {113, 0xffcc},
}};

} // namespace

quint32 keysymOfShortcutCode(int code)
{
    for (const auto &[c, sym] : table)
        if (c == code)
            return sym;
    return 0;
}

// Letters are folded to the table's lower case: 'Q' (0x51) plus 0x20 is 'q' (0x71), which gives
// 12. Other shifted symbols are not folded, so '!' gives -1.
int shortcutCodeOfKeysym(quint32 keysym)
{
    // Letters come upper case with Shift held in the first column of some maps.
    if (keysym >= 'A' && keysym <= 'Z')
        keysym += 'a' - 'A';
    for (const auto &[c, sym] : table)
        if (sym == keysym)
            return c;
    // Not 0, which is the code of the letter A.
    return -1;
}

} // namespace Velto::Platform::Keys
