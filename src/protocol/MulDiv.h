#pragma once
// Progress arithmetic shared by the acquisition cycle and the device operations.

// a * b / c rounded to the nearest whole number, halves away from zero.
inline int MulDiv(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : -((-product + half) / c));
}
