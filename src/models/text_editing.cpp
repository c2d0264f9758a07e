/*
 * Defines the shared focus state; resetting assigns a freshly initialised one.
 */
#include "models/text_editing.h"

namespace sq {

TTextEditingState TextEditingState;

void ResetTextEditingState() { TextEditingState = {}; }

}  // namespace sq
