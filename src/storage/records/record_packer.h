// The record packer: moves the fields of a fixed record image together so
// that only their used bytes are stored, and moves them back to their places
// when the record is read.
//
// A packing list (a structure in the tree pool) is an int16 count followed,
// per field in record order, by an int16 data offset (the field's state byte
// sits at offset - 1) and an int16 length (the data length of a fixed field,
// negative for a counted-text field, whose data are an int16 count and the
// text). The words of the list are in machine order, like every tree-pool
// structure; the count word of a counted field in the image is little-endian,
// like every value of a record image.
#pragma once
#include <cstdint>

constexpr int RC_MIN_STORED = 8;     // a packed record is stored with at least 8 bytes
constexpr uint8_t RC_FILLER = 2;     // fills the rest of a read buffer: reads as null
constexpr int RC_WORK_BUFFER = 1024; // records up to this size are transformed in a copy

// Number of fields of a packing list (0 for a negative count).
int RCPackCount(const uint8_t *packList);
// Field i of a packing list: its data offset and its length word.
void RCPackField(const uint8_t *packList, int i, int16_t *offset, int16_t *length);

// Packs the image of length bytes in place; *packedLength gets the bytes used
// by the packed record (its fixed head and the fields back to back). A counted
// field whose state byte is not 1 gets its count word set to 0 first. 0, or
// 6004 (raised, nothing changed) when the image does not hold the fields that
// the list describes.
int16_t RCPack(uint8_t *image, int32_t length, const uint8_t *packList, int32_t *packedLength);

// Unpacks a record of storedLength bytes in a buffer of room bytes in place:
// each field goes back to its place; fields whose place starts beyond the
// stored bytes keep what the buffer holds there. 0; 6004 (raised, buffer
// unchanged) when a field would not fit the room, runs past the stored bytes
// (other than into the filler of a short record) or the bytes cannot be a
// record of this list; 6003 (returned, not raised) when memory for the field
// entries of a list of more than 50 fields runs short.
int16_t RCUnpack(uint8_t *image, int32_t room, int32_t storedLength, const uint8_t *packList);
