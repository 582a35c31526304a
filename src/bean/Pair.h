#pragma once

// Two values of their own types, both set when made.
template<typename A, typename B>
struct Pair {
    A first;
    B second;
};
