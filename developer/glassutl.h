// What the glass's sources share inside ovdev.
#pragma once

#include "utils/xexception.h"

// The glass's assertions name its own source.
#define GLASS_ASSERT(cond) ((cond) ? (void)0 : utilsAssert(#cond, "glassutl", __LINE__))
// The same, naming the condition as the text given.
#define GLASS_ASSERT_AS(cond, text) ((cond) ? (void)0 : utilsAssert(text, "glassutl", __LINE__))
