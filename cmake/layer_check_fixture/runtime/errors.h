// Fixture of the layer check: a run-time header.
#pragma once
