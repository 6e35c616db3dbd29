// The drag-and-drop enumerations.
#include "oledragenums.h"

#include <cstdint>

#include "store/podefine.h"

// Declares two enumerations through PO_EnsureEnum, each as a table of names and values built from
// bits. In the drag modes the buttons are 1 for left, 2 for right and 16 for middle, and the keys
// add 4 for Shift, 8 for Control and 32 for Alt. So LeftMouse+Shift is 1 + 4 = 5, and the middle
// button with all three keys is 16 + 4 + 8 + 32 = 60.
void EnsureOleDragMode(const IInterObj& self) {
  PO_EnsureEnum(self, "OleDragMode",
                {{"No Drag", 0},
                 {"LeftMouse", 1},
                 {"RightMouse", 2},
                 {"MiddleMouse", 16},
                 {"LeftMouse+Shift", 5},
                 {"RightMouse+Shift", 6},
                 {"MiddleMouse+Shift", 20},
                 {"LeftMouse+Control", 9},
                 {"RightMouse+Control", 10},
                 {"MiddleMouse+Control", 24},
                 {"LeftMouse+Alt", 33},
                 {"RightMouse+Alt", 34},
                 {"MiddleMouse+Alt", 48},
                 {"LeftMouse+Shift+Control", 13},
                 {"RightMouse+Shift+Control", 14},
                 {"MiddleMouse+Shift+Control", 28},
                 {"LeftMouse+Shift+Alt", 37},
                 {"RightMouse+Shift+Alt", 38},
                 {"MiddleMouse+Shift+Alt", 52},
                 {"LeftMouse+Control+Alt", 41},
                 {"RightMouse+Control+Alt", 42},
                 {"MiddleMouse+Control+Alt", 56},
                 {"LeftMouse+Shift+Control+Alt", 45},
                 {"RightMouse+Shift+Control+Alt", 46},
                 {"MiddleMouse+Shift+Control+Alt", 60}});
}

// Copy is 1, Move 2 and Link 4, and Scroll adds the top bit, so Scroll+Link+Copy ends in 5. The
// casts keep that bit in a signed value, which makes the Scroll entries negative. MoreFiles is -1
// and has every bit set, so it must be compared whole, not tested by bits.
void EnsureOleDropEffect(const IInterObj& self) {
  PO_EnsureEnum(self, "OleDropEffect",
                {{"MoreFiles", -1},
                 {"None", 0},
                 {"Copy", 1},
                 {"Move", 2},
                 {"Copy+Move", 3},
                 {"Link", 4},
                 {"Link+Copy", 5},
                 {"Link+Move", 6},
                 {"Link+Copy+Move", 7},
                 {"Scroll", (int32_t)0x80000000u},
                 {"Scroll+Copy", (int32_t)0x80000001u},
                 {"Scroll+Move", (int32_t)0x80000002u},
                 {"Scroll+Copy+Move", (int32_t)0x80000003u},
                 {"Scroll+Link", (int32_t)0x80000004u},
                 {"Scroll+Link+Copy", (int32_t)0x80000005u},
                 {"Scroll+Link+Move", (int32_t)0x80000006u},
                 {"Scroll+Link+Copy+Move", (int32_t)0x80000007u}});
}
