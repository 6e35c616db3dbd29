// How many text object files' Code blocks run now (one reader can start another).
#include "store/textload.h"

namespace {
int g_textLoads = 0;
}

TextObjectsLoading::TextObjectsLoading() { ++g_textLoads; }
TextObjectsLoading::~TextObjectsLoading() { --g_textLoads; }
bool TextObjectsLoading::Active() { return g_textLoads > 0; }
