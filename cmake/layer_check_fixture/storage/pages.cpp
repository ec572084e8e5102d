// Fixture of the layer check: storage includes its own header, a lower
// layer's, a system header and a generated one, and one compiler header,
// which the check refuses.
#include "pages.h"

#include <vector>

#include "errors.h"
#include "generated_table.h"
#include "parser/grammar.h"
