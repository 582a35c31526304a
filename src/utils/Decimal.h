#pragma once

// Money arithmetic on doubles: each result is the plain double result written with exactly two
// decimals (the exact binary value rounded, an exact half away from zero) and read back.
class Decimal {
public:
    static double add(double a, double b);
    static double sub(double a, double b);
    static double multiple(double a, double x);
    // The rounding step on its own.
    static double round2(double v);
};
