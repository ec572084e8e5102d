// Explicit encoders and decoders of fixed-width integers and doubles at a
// byte address. Database files, code files and terminal descriptions are
// little-endian (LE); the client protocol is big-endian (BE). Every stored
// or sent layout goes through these, never through a struct copy.
#pragma once
#include <cstdint>

int16_t BYTGet16LE(const uint8_t *p);
uint16_t BYTGetU16LE(const uint8_t *p);
int32_t BYTGet32LE(const uint8_t *p);
uint32_t BYTGetU32LE(const uint8_t *p);
double BYTGetDoubleLE(const uint8_t *p);
void BYTPut16LE(uint8_t *p, uint16_t v);
void BYTPut32LE(uint8_t *p, uint32_t v);
void BYTPutDoubleLE(uint8_t *p, double v);
// A 4-byte IEEE single.
float BYTGetFloatLE(const uint8_t *p);
void BYTPutFloatLE(uint8_t *p, float v);

int16_t BYTGet16BE(const uint8_t *p);
uint16_t BYTGetU16BE(const uint8_t *p);
int32_t BYTGet32BE(const uint8_t *p);
uint32_t BYTGetU32BE(const uint8_t *p);
double BYTGetDoubleBE(const uint8_t *p);
void BYTPut16BE(uint8_t *p, uint16_t v);
void BYTPut32BE(uint8_t *p, uint32_t v);
void BYTPutDoubleBE(uint8_t *p, double v);
