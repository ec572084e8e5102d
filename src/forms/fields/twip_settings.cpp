// FMLoadTwipSettings.
#include "forms/fields/twip_settings.h"

#include "runtime/start/options.h"

// Keeps one shared settings record that FMLoadTwipSettings refills; counts of 0 or below fall back
// to defaults before halving, which rounds down (125 gives 62).
FMTwips &FMTwipSettings() {
  static FMTwips twips;
  return twips;
}

void FMLoadTwipSettings() {
  FMTwips &t = FMTwipSettings();
  t.perRow = CNFNumber(OPT_TWIPSPERROW);
  t.perColumn = CNFNumber(OPT_TWIPSPERCOL);
  if (t.perRow <= 0) t.perRow = 250;
  if (t.perColumn <= 0) t.perColumn = 100;
  t.halfRow = t.perRow / 2;
  t.halfColumn = t.perColumn / 2;
  t.dimensions = CNFYes(OPT_USE_TWIP_DIMENSIONS);
}
