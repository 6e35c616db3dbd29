// The editors' name prompt.
#include "developer/modalinput.h"

// Hands TInputDialog the caller's own buffer, whose length the array reference fixes at kTextSize.
TModalInput::TModalInput(TWindow* parent, const char* title, const char* prompt, char (&text)[kTextSize])
    : TInputDialog(parent, title, prompt, text, kTextSize) {}
