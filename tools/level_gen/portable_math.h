// Trigonometry and distances of the level generator, computed the same to the last bit on every CPU.
//
// The C library promises no bits: its hypot already differs between x86-64 and arm64, and the others may
// with the next release. The generator's rejection sampling and rounded writes turn such a bit into
// another scene. These use only
// additions, multiplications, divisions and sqrt, which IEEE 754 rounds the same everywhere (the project
// builds with -ffp-contract=off, so nothing is fused). Accurate to a few units in the last place for the
// angles and lengths of a level, which is all the generator needs.
#pragma once

namespace level_gen::pmath {

double sin(double x);
double cos(double x);
// The angle of (x, y) from the x axis, in (-pi, pi]; 0 for (0, 0).
double atan2(double y, double x);
double hypot(double x, double y);

} // namespace level_gen::pmath
