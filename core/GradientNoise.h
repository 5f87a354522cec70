// Lattice gradient noise in one, two and three dimensions with a period of
// 512 cells. The tables are global and shared by every user; each
// FractalNoise construction rebuilds them (initNoise) from the program's
// generator, which it reseeds. Before any construction they are all zero and
// the noise is 0 everywhere.
#pragma once

constexpr int NOISE_SIZE = 512;
constexpr int NOISE_MASK = NOISE_SIZE - 1;
// Entries NOISE_SIZE onwards repeat the first ones, so two chained lookups
// (an entry plus a lattice offset) stay inside the table.
constexpr int NOISE_TABLE_SIZE = NOISE_SIZE + NOISE_SIZE + 2;

extern int noisePermutation[NOISE_TABLE_SIZE];
extern float noiseGradient1[NOISE_TABLE_SIZE];
extern float noiseGradient2[NOISE_TABLE_SIZE][2];
extern float noiseGradient3[NOISE_TABLE_SIZE][3];

// Reseeds the program's generator with 548485 and rebuilds the tables; the
// generator goes on from where this leaves it.
void initNoise();

// A repeatable pseudo-random integer 0..511 for any i.
int getPermutation(int i);

// Roughly -1..1, 0 at every lattice point.
float noise1(float x);
float noise2(float x, float y);
float noise3(float x, float y, float z);
