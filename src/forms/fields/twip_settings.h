// The twip settings of the form run time: twips per row and per column
// (with their halves for rounding) and whether twip dimensions are used.
#pragma once

struct FMTwips {
  int perRow = 250, perColumn = 100;
  int halfRow = 125, halfColumn = 50;
  bool dimensions = false;
};
FMTwips &FMTwipSettings();
// Reads "twipsperrow", "twipspercol" and "use twip dimensions"; also the
// run-time hook called when the session changes one of them.
void FMLoadTwipSettings();
