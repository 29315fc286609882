// BB_ASSERT: programmer mistakes, checked in debug builds only.
#pragma once

#include <cstdio>
#include <cstdlib>

#ifndef NDEBUG
// The do/while makes the macro one statement that takes a semicolon, so it also works in an if
// without braces before an else.
#define BB_ASSERT(cond, msg)                                                                                 \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            std::fprintf(stderr, "%s:%d: assertion failed: %s: %s\n", __FILE__, __LINE__, #cond, msg);       \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)
#else
// The condition is not evaluated here, so it must not contain work the program needs.
#define BB_ASSERT(cond, msg) ((void)0)
#endif
