// Fixture of the layer check: storage includes its own header, a lower
// layer's, a system header and a generated one, all in the one form; then a
// lower layer's header by its bare name and a compiler header, which the
// check refuses.
#include "storage/pages.h"

#include <vector>

#include "generated_table.h"
#include "runtime/errors.h"
#include "errors.h"
#include "compiler/parser/grammar.h"
