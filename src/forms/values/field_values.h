// Field values and their variables: every field of the open display is
// bound to a variable (its record's variable id); the load reads the
// variables into the fields, the store writes the fields (or their
// defaults) into the variables.
#pragma once
#include <cstdint>

#include "forms/cache/form_buffer.h"
#include "forms/fields/field_table.h"

// Value markers (the byte before a field's value).
enum : uint8_t { FM_MARK_VALUE = 1, FM_MARK_DEFAULT = 2 };
// Store sources.
enum : int { FM_STORE_VALUES = 1, FM_STORE_DEFAULTS = 2 };

// Loads every loadable field of the live display from its variable; a
// variable without value gives the default text (marker 2).
void FMLoadFieldValues(FormBuffer *buffer);
// FMLoadFieldValues for a refresh (the form-open flag cleared).
void FMRefreshForm(FormBuffer *buffer);
// Stores count fields from first + 1 into their variables (source 2: their
// defaults, "0" for a numeric or date field without one, else a blank);
// the number of fields walked.
int FMStoreFieldValues(FormBuffer *buffer, int source, int selection, int first, int count);
// FMStoreFieldValues over the whole display; selection 0 also sets the
// event variables.
int FMStoreFormValues(FormBuffer *buffer, int source, int selection);
// Whether both fields are bound to the same variable; 3556 raised (with
// the second field's two names) for menu items bound incompatibly.
int FMSameFieldBinding(const FieldInstance *a, const FieldInstance *b);
// The text a store writes for a field (source 2: the default).
void FMStoreText(FieldInstance &field, int source, char *out, int room);
