// Fixture of the layer check: a storage header.
#pragma once
#include "runtime/errors.h"
