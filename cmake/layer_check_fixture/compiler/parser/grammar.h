// Fixture of the layer check: a compiler header.
#pragma once
